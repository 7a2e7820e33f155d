#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

#include "platform/host/linux/Bus.h"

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

// Whether logind is running: the system bus has answered and logind's name
// is owned, asked within the bus's bound.
inline bool present(const Bus& system)
{
    return system.hasOwner(kService);
}

// The call that reads a property of the session object at `session`.
inline QDBusMessage sessionPropertyGet(const QString& session, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, session, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kSession, name});
    return get;
}

// The value a property's Get answered; invalid when it failed.
inline QVariant propertyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// A property of the session object at `session`, waited for within the
// bus's bound; invalid when it cannot be read.
inline QVariant sessionProperty(const Bus& system, const QString& session, const QString& name)
{
    return propertyValue(system.call(sessionPropertyGet(session, name)));
}
}  // namespace logind
