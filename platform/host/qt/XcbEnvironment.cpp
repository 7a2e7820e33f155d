#include "platform/host/qt/XcbEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
// No MIT-SHM backing store. With it, each repaint of a region that the last
// flush still covers first waits for the server to finish that flush (a round
// trip through Qt's reader thread): the status line, repainted twice a second
// in the same place, paid that every pass. Without it the few kilobytes of a
// repainted label go over the socket, and nothing waits.
constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM";
}  // namespace

XcbEnvironment::XcbEnvironment() {
    if (qEnvironmentVariableIsSet(kNoSharedMemory)) return;
    qputenv(kNoSharedMemory, QByteArrayLiteral("1"));
    set_ = true;
}

XcbEnvironment::~XcbEnvironment() {
    if (set_) qunsetenv(kNoSharedMemory);
}
