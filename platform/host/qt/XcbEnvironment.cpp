#include "platform/host/qt/XcbEnvironment.h"

#include <QtGlobal>

namespace {

struct Option {
    const char* name;
    const char* value;
};

// No MIT-SHM backing store. With it, each repaint of a region that the last
// flush still covers first waits for the server to finish that flush (a round
// trip through Qt's reader thread): the status line, repainted twice a second
// in the same place, paid that every pass. Without it the few kilobytes of a
// repainted label go over the socket, and nothing waits.
constexpr Option kOptions[] = {
    {"QT_XCB_NO_MITSHM", "1"},
};

}  // namespace

XcbEnvironment::XcbEnvironment() {
    for (const Option& option : kOptions) {
        if (qEnvironmentVariableIsSet(option.name)) continue;
        qputenv(option.name, option.value);
        set_.emplace_back(option.name);
    }
}

XcbEnvironment::~XcbEnvironment() {
    for (const QByteArray& name : set_) qunsetenv(name.constData());
}
