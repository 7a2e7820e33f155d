#include "platform/host/linux/IdleInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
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
    call.setAutoStartService(false);
    return call;
}

// Calls `done` with the reply once it has come, on the UI thread; the watcher
// needs no owner, so a run may end before its replies come. A call that has
// failed at once (no bus) is done at once: no watcher would report it.
template <typename Done>
void onReply(const QDBusPendingCall& call, Done done)
{
    if (call.isFinished()) {
        done(call);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [done](QDBusPendingCallWatcher* w) {
        done(*w);
        w->deleteLater();
    });
}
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
        session->send(uninhibit);
        gnomeCookie.reset();
    }
};

IdleInhibitor::IdleInhibitor(Buses& buses, std::shared_ptr<OnceNotice> notice)
    : hold_(std::make_shared<Hold>()), waiting_(std::make_unique<QObject>())
{
    ++hold_->pending;
    buses.system.whenAnswered(waiting_.get(), [hold = hold_, notice](QDBusConnection system) {
        QDBusMessage inhibit = QDBusMessage::createMethodCall(logind::kService, logind::kPath, logind::kManager,
                                                              QStringLiteral("Inhibit"));
        inhibit << QStringLiteral("idle") << QStringLiteral("Slumbrix") << kWhy << QStringLiteral("block");
        onReply(system.asyncCall(inhibit), [hold, notice](const QDBusPendingCall& c) {
            --hold->pending;
            QDBusPendingReply<QDBusUnixFileDescriptor> reply = c;
            if (!reply.isValid())
                notice->say("cannot keep the computer awake through logind (" + reply.error().message().toStdString() +
                            ")");
            else if (!hold->closed)
                hold->logindLock = reply.value();
            // else: closed meanwhile; dropping the descriptor ends the lock
        });
    });

    ++hold_->pending;
    buses.session.whenAnswered(waiting_.get(), [hold = hold_](QDBusConnection session) {
        QDBusMessage gnome = gnomeCall(QStringLiteral("Inhibit"));
        gnome << QStringLiteral("Slumbrix") << uint(0) << kWhy << kGnomeInhibitSuspend;
        onReply(session.asyncCall(gnome), [hold, session](const QDBusPendingCall& c) {
            --hold->pending;
            QDBusPendingReply<uint> reply = c;
            if (!reply.isValid())
                return;
            hold->gnomeCookie = reply.value();
            hold->session = session;
            if (hold->closed)
                hold->releaseGnome();
        });
    });
}

IdleInhibitor::~IdleInhibitor()
{
    Close();
}

bool IdleInhibitor::IsRunning() const
{
    return !hold_->closed && (hold_->pending > 0 || hold_->logindLock || hold_->gnomeCookie);
}

void IdleInhibitor::Close()
{
    hold_->closed = true;
    waiting_.reset();  // nothing to ask once closed
    hold_->logindLock.reset();
    hold_->releaseGnome();
}
