#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

// systemd-logind on the system bus, as the services address it.
namespace logind {
inline const QString kService = QStringLiteral("org.freedesktop.login1");
inline const QString kPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// Whether a failed call means there is no logind to ask (no bus, or nobody
// owns its name), as opposed to logind answering no.
inline bool absent(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::ServiceUnknown:
        return true;
    default:
        return false;
    }
}

// Whether logind is running: the system bus is up and its name is owned.
inline bool present()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

// A property of the session object at `session`, waited for; invalid when
// it cannot be read.
inline QVariant sessionProperty(const QString& session, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, session, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kSession, name});
    const QDBusMessage reply = QDBusConnection::systemBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}
}  // namespace logind
