/*
 * Takes two sleep locks at once, one from logind on the system bus and one from the GNOME session
 * manager on the session bus, and keeps what comes back in a Hold shared with the replies still
 * pending. pending counts calls not yet answered and closed tells late replies to give up what
 * they bring. Close drops the logind descriptor, sends Uninhibit for any cookie, and destroys the
 * wait context so a call not yet sent never goes.
 */
#include "platform/host/linux/IdleInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <chrono>
#include <optional>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/Logind.h"
#include "platform/host/linux/Notice.h"

namespace {
const QString kWhy = QStringLiteral("Keeping the computer awake");
const QString kGnomeSession = QStringLiteral("org.gnome.SessionManager");
const QString kGnomeSessionPath = QStringLiteral("/org/gnome/SessionManager");
constexpr uint kGnomeInhibitSuspend = 4;

QDBusMessage gnomeCall(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kGnomeSession, kGnomeSessionPath, kGnomeSession, method);
    // No activation of the session manager, so where it is not running the call simply fails.
    call.setAutoStartService(false);
    return call;
}

// How long a hold's calls are waited for, by our own clock: as long as
// libdbus's own default wait, since a hold is worth having however late.
constexpr std::chrono::seconds kHoldBound{25};
}  // namespace

struct IdleInhibitor::Hold {
    bool closed = false;
    int pending = 0;
    std::optional<QDBusUnixFileDescriptor> logindLock;
    std::optional<uint> gnomeCookie;
    std::optional<QDBusConnection> session;  // where the cookie was given

    void releaseGnome()
    {
        if (!gnomeCookie)
            return;
        QDBusMessage uninhibit = gnomeCall(QStringLiteral("Uninhibit"));
        uninhibit << *gnomeCookie;
        // Sent with no reply awaited, on the connection that gave the cookie.
        session->send(uninhibit);
        gnomeCookie.reset();
    }
};

IdleInhibitor::IdleInhibitor(Buses& buses, std::shared_ptr<OnceNotice> notice)
    : hold_(std::make_shared<Hold>()), waiting_(std::make_unique<QObject>())
{
    // Counted before the bus is even waited for, so IsRunning holds from construction until this
    // reply.
    ++hold_->pending;
    // The replies have no context: one that comes after Close still ends what it holds.
    Bus& system = buses.system;
    // Runs only while waiting_ lives, so a Close before the system bus answers sends no Inhibit.
    system.whenAnswered(waiting_.get(), [&system, hold = hold_, notice](QDBusConnection) {
        QDBusMessage inhibit = QDBusMessage::createMethodCall(logind::kService, logind::kPath, logind::kManager,
                                                              QStringLiteral("Inhibit"));
        inhibit << QStringLiteral("idle") << QStringLiteral("Slumbrix") << kWhy << QStringLiteral("block");
        system.callAsync(
            inhibit, nullptr,
            [hold, notice](const QDBusMessage& reply) {
                --hold->pending;
                // A failure still lowers pending; once both calls fail with nothing held,
                // IsRunning turns false.
                if (reply.type() != QDBusMessage::ReplyMessage)
                    notice->say("cannot keep the computer awake through logind (" +
                                reply.errorMessage().toStdString() + ")");
                else if (!hold->closed)
                    hold->logindLock = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
                // else: closed meanwhile; dropping the descriptor ends the lock
            },
            kHoldBound);
    });

    ++hold_->pending;
    Bus& sessionBus = buses.session;
    sessionBus.whenAnswered(waiting_.get(), [&sessionBus, hold = hold_](QDBusConnection session) {
        QDBusMessage gnome = gnomeCall(QStringLiteral("Inhibit"));
        gnome << QStringLiteral("Slumbrix") << uint(0) << kWhy << kGnomeInhibitSuspend;
        sessionBus.callAsync(
            gnome, nullptr,
            [hold, session](const QDBusMessage& reply) {
                --hold->pending;
                if (reply.type() != QDBusMessage::ReplyMessage)
                    return;
                hold->gnomeCookie = reply.arguments().value(0).toUInt();
                hold->session = session;
                // A cookie that comes after Close is handed back at once.
                if (hold->closed)
                    hold->releaseGnome();
            },
            kHoldBound);
    });
}

IdleInhibitor::~IdleInhibitor()
{
    Close();
}

bool IdleInhibitor::IsRunning() const
{
    // pending 0 with neither lock nor cookie means both calls have failed.
    return !hold_->closed && (hold_->pending > 0 || hold_->logindLock || hold_->gnomeCookie);
}

void IdleInhibitor::Close()
{
    hold_->closed = true;
    // Destroying the context ends any wait for a bus that has not yet answered.
    waiting_.reset();  // nothing to ask once closed
    hold_->logindLock.reset();
    hold_->releaseGnome();
}
