#include "platform/host/qt/DBusMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusMetaType>
#include <QMenu>
#include <QTimer>

DBusMenu::DBusMenu(QObject* object, QMenu& menu, std::function<void()> refresh)
    : QDBusAbstractAdaptor(object), menu_(&menu), refresh_(std::move(refresh)) {
    registerTypes();
}

void DBusMenu::registerTypes() {
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<QList<DBusMenuItem>>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
}

QString DBusMenu::label(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == u'&' && i + 1 < caption.size()) {
            ++i;
            if (caption.at(i) == u'&') {
                out += u'&';
            } else {
                out += u'_';
                out += caption.at(i) == u'_' ? QStringLiteral("__") : QString(caption.at(i));
            }
        } else if (c == u'_') {
            out += QStringLiteral("__");
        } else {
            out += c;
        }
    }
    return out;
}

QAction* DBusMenu::actionOf(int id) const {
    if (!menu_ || id < 1) return nullptr;
    const QList<QAction*> actions = menu_->actions();
    return id <= actions.size() ? actions.at(id - 1) : nullptr;
}

QVariantMap DBusMenu::propertiesOf(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction* action = actionOf(id)) {
        if (action->isSeparator()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), label(action->text()));
            if (action->isCheckable()) {
                const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
                all.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
                all.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
            }
        }
        if (!action->isEnabled()) all.insert(QStringLiteral("enabled"), false);
        if (!action->isVisible()) all.insert(QStringLiteral("visible"), false);
    }
    if (names.isEmpty()) return all;
    QVariantMap asked;
    for (const QString& name : names) {
        if (all.contains(name)) asked.insert(name, all.value(name));
    }
    return asked;
}

void DBusMenu::refresh() {
    refreshed_ = true;
    if (refresh_) refresh_();
    ++revision_;
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DBusMenuLayoutItem& layout) {
    // A host may ask for the layout before it ever shows the menu.
    if (!refreshed_) refresh();
    layout.id = parentId;
    layout.properties = propertiesOf(parentId, propertyNames);
    if (parentId == 0 && recursionDepth != 0 && menu_) {
        for (int id = 1; id <= menu_->actions().size(); ++id) {
            DBusMenuLayoutItem child;
            child.id = id;
            child.properties = propertiesOf(id, propertyNames);
            layout.children << QVariant::fromValue(child);
        }
    }
    return revision_;
}

QList<DBusMenuItem> DBusMenu::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    QList<DBusMenuItem> items;
    for (int id : ids) {
        if (id == 0 || actionOf(id)) items << DBusMenuItem{id, propertiesOf(id, propertyNames)};
    }
    return items;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    return QDBusVariant(propertiesOf(id, {name}).value(name));
}

bool DBusMenu::clicked(int id, const QString& eventId) {
    QAction* action = actionOf(id);
    if (!action) return false;
    if (eventId != QLatin1String("clicked") || action->isSeparator() || !action->isEnabled()) return true;
    // After the reply: the command may run a while, with loops of its own.
    QTimer::singleShot(0, action, [action] { action->trigger(); });
    return true;
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) { clicked(id, eventId); }

QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> errors;
    for (const DBusMenuEvent& event : events) {
        if (!clicked(event.id, event.eventId)) errors << event.id;
    }
    return errors;
}

bool DBusMenu::AboutToShow(int id) {
    if (id != 0) return false;
    refresh();
    emit LayoutUpdated(revision_, 0);
    return true;
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updates;
    for (int id : ids) {
        if (id == 0) {
            if (AboutToShow(0)) updates << 0;
        } else if (!actionOf(id)) {
            idErrors << id;
        }
    }
    return updates;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& child : item.children) argument << QDBusVariant(child);
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children << child.variant();
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument << item.id << item.keys;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument >> item.id >> item.keys;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}
