/*
 * Serves a QMenu as a com.canonical.dbusmenu adaptor on a DBusMenuObject, whose QDBusContext lets
 * slots send errors or reply early. entries gives each action a stable id from ids_, and
 * propertiesOf turns an action into protocol properties. layoutNow snapshots these, and
 * takeRevision raises revision_ when a snapshot differs from layout_. read_ is the revision a host
 * last fetched, which AboutToShow and menuChanged compare against to decide what to announce.
 * Nothing is built until a host first asks, and the event filter folds changes to the QMenu into
 * one deferred menuChanged.
 */
#include "platform/host/qt/DBusMenu.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QEvent>
#include <QMenu>
#include <QTimer>

namespace {
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// The properties the protocol defines, with the value an item has that does
// not list one.
const QVariantMap& protocolDefaults() {
    // GetProperty falls back to these, because propertiesOf leaves most default values out of its
    // maps.
    static const QVariantMap defaults = {
        {QStringLiteral("type"), QStringLiteral("standard")},
        {QStringLiteral("label"), QString()},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("visible"), true},
        {QStringLiteral("icon-name"), QString()},
        {QStringLiteral("icon-data"), QByteArray()},
        {QStringLiteral("shortcut"), QVariant::fromValue(QList<QStringList>())},
        {QStringLiteral("toggle-type"), QString()},
        {QStringLiteral("toggle-state"), -1},
        {QStringLiteral("children-display"), QString()},
        {QStringLiteral("disposition"), QStringLiteral("normal")},
        {QStringLiteral("accessible-desc"), QString()},
    };
    return defaults;
}
}  // namespace

DBusMenu::DBusMenu(DBusMenuObject* object, QMenu& menu, std::function<void()> refresh)
    : QDBusAbstractAdaptor(object), menu_(&menu), refresh_(std::move(refresh)), context_(object) {
    // Registered before any call can arrive, because QtDBus needs these structs' marshalling to
    // read and write the slots' arguments.
    registerTypes();
    // The filter sees the menu's ActionAdded, ActionRemoved and ActionChanged events, which lead
    // to menuChanged.
    menu.installEventFilter(this);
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

// Examples: "Save &As" becomes "Save _As", "A&&B" becomes "A&B", "snake_case" becomes
// "snake__case" and "&_x" becomes "___x". A lone "&" at the end is kept as it is, since no
// character follows it.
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

// Example: with no objectNames, the entries Pause, separator, Quit, separator get the keys
// "Pause", "-", "Quit" and "-#2" and the ids 1 to 4. A rebuild with the same keys gets the same
// ids back, and nextId_ only grows, so a dropped key's id is never reused.
QList<std::pair<int, QAction*>> DBusMenu::entries() {
    QList<std::pair<int, QAction*>> out;
    if (!menu_) return out;
    QHash<QString, int> seen;
    for (QAction* action : menu_->actions()) {
        QString key = action->objectName();
        if (key.isEmpty()) key = action->isSeparator() ? QStringLiteral("-") : action->text();
        // Counting per key keeps duplicates apart: the second entry with a key becomes "key#2",
        // the third "key#3", in menu order.
        if (const int n = ++seen[key]; n > 1) key += QStringLiteral("#%1").arg(n);
        auto id = ids_.find(key);
        if (id == ids_.end()) id = ids_.insert(key, nextId_++);
        out.append({*id, action});
    }
    return out;
}

QAction* DBusMenu::actionOf(int id) {
    if (id < 1) return nullptr;
    // Building first means even a host's first call sees a refreshed menu. The entries() call
    // below may also hand ids to actions added since the last layout.
    ensureBuilt();
    for (const auto& [entry, action] : entries()) {
        if (entry == id) return action;
    }
    return nullptr;
}

bool DBusMenu::known(int id) { return id == 0 || actionOf(id) != nullptr; }

QVariantMap DBusMenu::propertiesOf(int id, QAction* action) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (action) {
        if (action->isSeparator()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), label(action->text()));
            // Only a choice has a toggle: a host draws a box or circle beside each one that has.
            if (action->isCheckable()) {
                // A checkable action in an exclusive QActionGroup shows as a radio item; any other
                // checkable one shows as a checkmark.
                const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
                all.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
                all.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
            }
        }
        // Written only when false, since the protocol default is true.
        if (!action->isEnabled()) all.insert(QStringLiteral("enabled"), false);
        if (!action->isVisible()) all.insert(QStringLiteral("visible"), false);
    }
    return all;
}

QVariantMap DBusMenu::only(const QVariantMap& all, const QStringList& names) {
    // An empty list means every property, as the protocol has it. A requested name the item lacks
    // is left out, not filled with its default.
    if (names.isEmpty()) return all;
    QVariantMap asked;
    for (const QString& name : names) {
        if (all.contains(name)) asked.insert(name, all.value(name));
    }
    return asked;
}

DBusMenu::Layout DBusMenu::layoutNow() {
    Layout layout;
    // The root, id 0, is not part of the layout; only entries are.
    for (const auto& [id, action] : entries()) layout.append({id, propertiesOf(id, action)});
    return layout;
}

void DBusMenu::refresh() {
    // Makes the event filter ignore the changes made by refresh_, since the revision is taken
    // right after.
    refreshing_ = true;
    if (refresh_) refresh_();
    refreshing_ = false;
    // On the first refresh layout_ is simply set and revision_ stays 1, so the first layout a host
    // reads is revision 1.
    if (built_) {
        takeRevision();
    } else {
        built_ = true;
        layout_ = layoutNow();
    }
}

void DBusMenu::ensureBuilt() {
    if (!built_) refresh();
}

bool DBusMenu::takeRevision() {
    Layout now = layoutNow();
    // Any difference counts, whether in order, in ids or in any property.
    const bool changed = now.size() != layout_.size() ||
                         !std::equal(now.begin(), now.end(), layout_.begin(), [](const auto& a, const auto& b) {
                             return a.id == b.id && a.properties == b.properties;
                         });
    if (!changed) return false;
    layout_ = std::move(now);
    ++revision_;
    return true;
}

bool DBusMenu::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // changeDue_ stays set while one single-shot is queued, so a burst of events gives just one
    // menuChanged.
    if (watched == menu_ && !refreshing_ && !changeDue_ &&
        (type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged)) {
        // Once the change is whole (a rebuild changes many actions).
        changeDue_ = true;
        // With `this` as context, Qt drops the queued call if the adaptor is destroyed first.
        QTimer::singleShot(0, this, [this] {
            changeDue_ = false;
            menuChanged();
        });
    }
    return QDBusAbstractAdaptor::eventFilter(watched, event);
}

void DBusMenu::menuChanged() {
    // A menu no host has asked for yet has nothing to announce.
    if (!built_) return;
    const Layout before = layout_;
    // Taken before the revision changes. If the host was current, the property update brings it
    // fully up to date, so read_ can follow. If it was already behind, read_ stays behind, and the
    // next AboutToShow still reports an update.
    const bool hostCurrent = read_ == revision_;
    if (!takeRevision()) return;
    // The four-iterator std::equal also compares lengths, so an added or removed entry counts as
    // other entries.
    const bool sameEntries = std::equal(before.begin(), before.end(), layout_.begin(), layout_.end(),
                                        [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!sameEntries) {
        emit LayoutUpdated(revision_, 0);
        return;
    }
    // The same entries with other properties (a mark moved): a host takes
    // them into the menu it shows, where a new layout would make some hosts
    // (LXQt) close an open menu.
    QList<DBusMenuItem> updated;
    QList<DBusMenuItemKeys> removed;
    for (qsizetype i = 0; i < layout_.size(); ++i) {
        const QVariantMap& was = before.at(i).properties;
        const QVariantMap& now = layout_.at(i).properties;
        if (was == now) continue;
        // Example: a checkmark going from toggle-state 0 to 1 gives {id, {toggle-state: 1}}. An
        // entry that becomes disabled gains "enabled": false, and when it is enabled again that
        // key goes in removed, so the host falls back to the default true.
        DBusMenuItem changed{layout_.at(i).id, {}};
        for (auto it = now.begin(); it != now.end(); ++it)
            if (was.value(it.key()) != it.value()) changed.properties.insert(it.key(), it.value());
        DBusMenuItemKeys gone{layout_.at(i).id, {}};
        for (auto it = was.begin(); it != was.end(); ++it)
            if (!now.contains(it.key())) gone.keys << it.key();
        if (!changed.properties.isEmpty()) updated << changed;
        if (!gone.keys.isEmpty()) removed << gone;
    }
    if (hostCurrent) read_ = revision_;  // the host has all of it now
    emit ItemsPropertiesUpdated(updated, removed);
}

void DBusMenu::replyThenAnnounce(const QVariantList& reply) {
    // A host that hears of the new layout before the answer to its own call
    // may take the menu it is opening for a stale one and close it.
    context_->setDelayedReply(true);
    QDBusMessage answer = context_->message().createReply(reply);
    context_->connection().send(answer);
    emit LayoutUpdated(revision_, 0);
}

void DBusMenu::refuse(const QString& name, const QString& why) { context_->sendErrorReply(name, why); }

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DBusMenuLayoutItem& layout) {
    ensureBuilt();
    takeRevision();  // a change not looked at yet is served as a revision of its own
    QAction* parent = actionOf(parentId);
    if (parentId != 0 && !parent) {
        refuse(kInvalidArgs, QStringLiteral("no menu item with id %1").arg(parentId));
        return 0;
    }
    layout.id = parentId;
    layout.properties = only(propertiesOf(parentId, parent), propertyNames);
    // Only the root has children. Any nonzero recursionDepth, -1 included, lists every entry, and
    // each entry is sent without children of its own.
    if (parentId == 0 && recursionDepth != 0) {
        for (const auto& [id, action] : entries()) {
            DBusMenuLayoutItem child;
            child.id = id;
            child.properties = only(propertiesOf(id, action), propertyNames);
            layout.children << QVariant::fromValue(child);
        }
    }
    // Only a read of the whole menu counts as the host having a revision.
    if (parentId == 0) read_ = revision_;
    return revision_;
}

QList<DBusMenuItem> DBusMenu::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    QList<DBusMenuItem> items;
    for (int id : ids) {
        QAction* action = actionOf(id);
        // Unknown ids are dropped from the answer without an error.
        if (id == 0 || action) items << DBusMenuItem{id, only(propertiesOf(id, action), propertyNames)};
    }
    return items;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    QAction* action = actionOf(id);
    if (id != 0 && !action) {
        refuse(kInvalidArgs, QStringLiteral("no menu item with id %1").arg(id));
        // The host gets the error reply; this value only fills the signature, since sendErrorReply
        // stands in for the normal reply.
        return QDBusVariant(QVariant(0));
    }
    const QVariantMap all = propertiesOf(id, action);
    if (all.contains(name)) return QDBusVariant(all.value(name));
    // Example: "enabled" of an enabled action is absent from `all` and answers with the default
    // true.
    if (protocolDefaults().contains(name)) return QDBusVariant(protocolDefaults().value(name));
    refuse(kInvalidArgs, QStringLiteral("menu items have no property \"%1\"").arg(name));
    return QDBusVariant(QVariant(0));
}

bool DBusMenu::clicked(int id, const QString& eventId) {
    QAction* action = actionOf(id);
    if (id != 0 && !action) return false;
    // The root, separators, disabled entries and events other than "clicked" (such as "hovered")
    // are accepted and then ignored.
    if (!action || eventId != QLatin1String("clicked") || action->isSeparator() || !action->isEnabled()) return true;
    // After the reply: the command may run a while, with loops of its own.
    QTimer::singleShot(0, action, [action] { action->trigger(); });
    return true;
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!clicked(id, eventId)) refuse(kInvalidArgs, QStringLiteral("no menu item with id %1").arg(id));
}

QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> errors;
    for (const DBusMenuEvent& event : events) {
        if (!clicked(event.id, event.eventId)) errors << event.id;
    }
    // Refused only when every event named an unknown id; a partial failure is reported only in the
    // returned list.
    if (!events.isEmpty() && errors.size() == events.size())
        refuse(kInvalidArgs, QStringLiteral("none of the menu items is known"));
    return errors;
}

bool DBusMenu::AboutToShow(int id) {
    if (!known(id)) {
        refuse(kInvalidArgs, QStringLiteral("no menu item with id %1").arg(id));
        return false;
    }
    // Entries have no submenus here, so showing one never needs an update.
    if (id != 0) return false;
    refresh();
    // True after a refresh that changed the layout, and also when an earlier announced revision
    // has not been fetched yet.
    const bool update = read_ != revision_;
    if (update) replyThenAnnounce({true});
    return update;
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updates;
    // The root is refreshed at most once, even if it is listed twice.
    bool shown = false;
    for (int id : ids) {
        if (!known(id)) {
            idErrors << id;
        } else if (id == 0 && !shown) {
            shown = true;
            refresh();
            if (read_ != revision_) updates << 0;
        }
    }
    // With updates, both out-arguments go in the early reply; with none, QtDBus replies normally
    // from the return value and idErrors.
    if (!ids.isEmpty() && idErrors.size() == ids.size()) {
        refuse(kInvalidArgs, QStringLiteral("none of the menu items is known"));
    } else if (!updates.isEmpty()) {
        replyThenAnnounce({QVariant::fromValue(updates), QVariant::fromValue(idErrors)});
    }
    return updates;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // Children go out as an av array, each wrapped in a QDBusVariant, which keeps the (ia{sv}av)
    // signature even when there are none.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& child : item.children) argument << QDBusVariant(child);
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // Cleared first so that decoding into a used item replaces its children instead of adding to
    // them.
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
