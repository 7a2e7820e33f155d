#pragma once

#include <functional>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QDBusVariant>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QMenu;

// One item of the com.canonical.dbusmenu layout: (ia{sv}av), its children
// being items again, each in a variant.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QVariantList children;
};
// An item's properties: (ia{sv}).
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
// An item's properties that were removed: (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList keys;
};
// One of a group of events: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)

// The object a DBusMenu is attached to (and registered as): it gives the
// menu's calls their context, so that a call can be answered with an error,
// or answered before a signal goes out.
class DBusMenuObject : public QObject, public QDBusContext {
    Q_OBJECT
public:
    explicit DBusMenuObject(QObject* parent) : QObject(parent) {}
};

// A QMenu served as a com.canonical.dbusmenu menu, for a StatusNotifier host
// to show: item 0 is the menu, the others its entries in order. An entry's id
// stays with it while the menu is rebuilt: it is kept by the action's
// objectName (else its text; separators by their order), so an id from an
// older layout reaches the same entry, or none. Before the host shows the
// menu (AboutToShow of item 0) the menu is refreshed, as a QMenu is before it
// opens; the host's "clicked" triggers the entry's action, as a click in the
// QMenu does.
//
// As hosts expect: every call is answered, an unknown id or property name
// with an error; AboutToShow says whether the layout changed since the host
// last read it and, if so, announces the new revision (LayoutUpdated) after
// its own reply, never before; and a change of the QMenu at any other time
// is announced by itself: new properties of the same entries (a mark moved)
// with ItemsPropertiesUpdated, other entries with LayoutUpdated.
class DBusMenu : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    DBusMenu(DBusMenuObject* object, QMenu& menu, std::function<void()> refresh);

    // Registers the types above with QtDBus; once is enough, more is harmless.
    static void registerTypes();
    // A Qt caption ("&&" a literal ampersand, "&x" a mnemonic) as a dbusmenu
    // label ("_x" a mnemonic, "__" a literal underscore).
    static QString label(const QString& caption);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayoutItem& layout);
    QList<DBusMenuItem> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const QList<DBusMenuItem>& updatedProps, const QList<DBusMenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Layout = QList<DBusMenuItem>;  // the entries' ids and properties, in order

    // The menu's entries now, each with its id (a new entry gets a new one).
    QList<std::pair<int, QAction*>> entries();
    QAction* actionOf(int id);
    bool known(int id);
    QVariantMap propertiesOf(int id, QAction* action) const;
    static QVariantMap only(const QVariantMap& all, const QStringList& names);
    Layout layoutNow();
    // Refreshes the menu as before it opens; a change is a new revision.
    void refresh();
    // Refreshes the menu the first time anything of it is asked.
    void ensureBuilt();
    // A host's click: false for an unknown id.
    bool clicked(int id, const QString& eventId);
    // Takes a new revision when the layout differs from the current one's; true then.
    bool takeRevision();
    // The QMenu changed outside AboutToShow: the change is announced.
    void menuChanged();
    // Answers the call being served now with `reply`, then announces the
    // current revision.
    void replyThenAnnounce(const QVariantList& reply);
    // Answers the call being served now with an error.
    void refuse(const QString& name, const QString& why);

    QPointer<QMenu> menu_;
    std::function<void()> refresh_;
    DBusMenuObject* context_;
    QHash<QString, int> ids_;  // by entry key; an id is never given to another key
    int nextId_ = 1;
    Layout layout_;            // what revision_ stands for
    uint revision_ = 1;
    uint read_ = 0;            // the revision a host last read (GetLayout)
    bool built_ = false;
    bool refreshing_ = false;  // inside AboutToShow's refresh
    bool changeDue_ = false;   // a change of the QMenu waits to be looked at
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);
