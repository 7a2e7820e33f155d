#include "platform/host/qt/SingleInstance.h"

#include <QDBusMessage>
#include <chrono>

#include "platform/host/linux/Bus.h"
#include "platform/host/linux/Notice.h"

namespace {
// How long a second start waits for the first one's answer before it ends:
// the first one answers from its event loop in milliseconds, also during a
// lock wait; a second start has no window of its own to hold up.
constexpr std::chrono::milliseconds kHandOver{1000};
// RequestName's flag and answers.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

QDBusMessage showCall()
{
    return QDBusMessage::createMethodCall(SingleInstance::kName, SingleInstance::kPath, SingleInstance::kInterface,
                                          QStringLiteral("Show"));
}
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

SingleInstance::SingleInstance(Bus& session) : bus_(session) {}

SingleInstance::~SingleInstance() {
    if (!owned_) return;
    owned_->unregisterObject(kPath);
    QDBusMessage release = Bus::daemonCall(QStringLiteral("ReleaseName"));
    release << QString::fromLatin1(kName);
    bus_.call(release);
}

bool SingleInstance::claim() {
    const auto bus = bus_.answerAtStart();
    if (!bus) {
        bus_.whenAnswered(&lateClaims_, [this](QDBusConnection later) { claimLate(later); });
        return true;
    }
    if (claimOn(*bus) != Claim::Taken) return true;
    bus_.call(showCall(), kHandOver);
    return false;
}

SingleInstance::Claim SingleInstance::claimOn(QDBusConnection bus) {
    if (!bus.isConnected()) {
        OnceNotice().say("no session bus for the single-instance name: another Slumbrix may run beside this one");
        return Claim::Alone;
    }
    // The object is there before the name, so a later start that finds the
    // name can always call it.
    server_ = std::make_unique<ShowServer>(onShow_);
    bus.registerObject(kPath, server_.get(), QDBusConnection::ExportScriptableSlots);
    QDBusMessage request = Bus::daemonCall(QStringLiteral("RequestName"));
    request << QString::fromLatin1(kName) << kDoNotQueue;
    const QDBusMessage reply = bus_.call(request);
    const uint answer = reply.arguments().value(0).toUInt();
    if (reply.type() == QDBusMessage::ReplyMessage && (answer == kPrimaryOwner || answer == kAlreadyOwner)) {
        owned_ = std::make_unique<QDBusConnection>(bus);
        return Claim::Owner;
    }
    // Kept, unregistered, until this goes: the end of an object that was
    // registered waits for Qt's D-Bus thread.
    bus.unregisterObject(kPath);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        OnceNotice().say("cannot own " + std::string(kName) + " on the session bus (" +
                         reply.errorMessage().toStdString() + "): another Slumbrix may run beside this one");
        return Claim::Alone;
    }
    return Claim::Taken;  // another Slumbrix owns the name
}

void SingleInstance::claimLate(QDBusConnection bus) {
    if (claimOn(bus) != Claim::Taken) return;
    OnceNotice().say("the session bus answered late and another Slumbrix runs: this one hands over to it and ends");
    bus_.callAsync(showCall(), &lateClaims_, [this](const QDBusMessage&) {
        if (onHandOver_) onHandOver_();
    }, kHandOver);
}

#include "SingleInstance.moc"
