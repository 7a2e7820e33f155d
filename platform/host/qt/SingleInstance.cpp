#include "platform/host/qt/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>

#include "platform/host/linux/Notice.h"

namespace {
// How long a second start waits for the first one's answer.
constexpr int kHandOverMilliseconds = 3000;
}  // namespace

// The object the first Slumbrix serves on the bus: Show() brings its main
// window forward.
class ShowServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.slumbrix.Slumbrix")
public:
    explicit ShowServer(std::function<void()>& onShow) : onShow_(onShow) {}
public Q_SLOTS:
    Q_SCRIPTABLE void Show() {
        if (onShow_) onShow_();
    }

private:
    std::function<void()>& onShow_;
};

SingleInstance::SingleInstance(QDBusConnection bus) : bus_(std::move(bus)) {}

SingleInstance::~SingleInstance() {
    if (!owner_) return;
    bus_.unregisterObject(kPath);
    bus_.unregisterService(kName);
}

bool SingleInstance::claim() {
    if (!bus_.isConnected() || !bus_.interface()) {
        OnceNotice().say("no session bus for the single-instance name: another Slumbrix may run beside this one");
        return true;
    }
    // The object is there before the name, so a later start that finds the
    // name can always call it.
    server_ = std::make_unique<ShowServer>(onShow_);
    bus_.registerObject(kPath, server_.get(), QDBusConnection::ExportScriptableSlots);
    const auto claimed = bus_.interface()->registerService(kName, QDBusConnectionInterface::DontQueueService,
                                                           QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
        owner_ = true;
        return true;
    }
    bus_.unregisterObject(kPath);
    server_.reset();
    if (!claimed.isValid()) {
        OnceNotice().say("cannot own " + std::string(kName) + " on the session bus (" +
                         claimed.error().message().toStdString() + "): another Slumbrix may run beside this one");
        return true;
    }
    // Another Slumbrix owns the name.
    const QDBusMessage show = QDBusMessage::createMethodCall(kName, kPath, kInterface, QStringLiteral("Show"));
    bus_.call(show, QDBus::Block, kHandOverMilliseconds);
    return false;
}

#include "SingleInstance.moc"
