#include "platform/host/qt/QtMenus.h"

#include <functional>

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "platform/framework/Application.h"
#include "platform/framework/MenuItem.h"
#include "platform/host/qt/UserEvent.h"

namespace {

const char* const kShortcutTag = "slumbrixMenuShortcut";

// A command's key as the window's shortcut acts on it.
void pressKeys(const std::string& keys) {
    if (Application::hasCurrent()) userEvent([&] { Application::current().pressShortcut(keys); });
}

// The menu items show their keys, and the window's shortcuts act on them.
// While the keyboard is on the menu bar (a menu closed on Escape leaves it
// there), Qt takes an item's key as its own too, finds two shortcuts for one
// key and acts on neither: the key reaches only one of them, as ambiguous.
// So an item that gets its key acts as the window's shortcut would.
class ItemKeys : public QObject {
public:
    ItemKeys(QAction& action, std::string keys) : QObject(&action), keys_(std::move(keys)) {
        action.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        pressKeys(keys_);
        return true;
    }

private:
    std::string keys_;
};

MenuBar* modelBar() {
    return Application::hasCurrent() ? Application::current().menuBar() : nullptr;
}

// Shows the enabled states of a menu's entries as the model holds them now.
void showEnabledStates(QMenu& menu) {
    MenuBar* bar = modelBar();
    if (!bar) return;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        if (const MenuItem* item = bar->find(action->objectName().toStdString())) action->setEnabled(item->Enabled());
    }
}

void addItems(QMenu& menu, const MenuItem& parent) {
    for (const auto& child : parent.children()) {
        const MenuItem& item = *child;
        if (item.isSeparator()) {
            menu.addSeparator()->setObjectName(QString::fromStdString(item.Name()));
            continue;
        }
        const QString name = QString::fromStdString(item.Name());
        if (!item.children().empty()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.Text()));
            sub->setObjectName(name);
            sub->menuAction()->setObjectName(name);
            addItems(*sub, item);
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.Text()));
        action->setObjectName(name);
        action->setEnabled(item.Enabled());
        // The key is shown here and acts through the window's own shortcuts.
        action->setShortcut(keySequenceOf(item.KeyboardShortcut()));
        action->setShortcutContext(Qt::WidgetShortcut);
        if (!item.KeyboardShortcut().empty()) new ItemKeys(*action, item.KeyboardShortcut());
        action->setMenuRole(QAction::NoRole);
        QObject::connect(action, &QAction::triggered, action, [itemName = item.Name()] {
            if (Application::hasCurrent()) userEvent([&] { Application::current().chooseMenuItem(itemName); });
        });
    }
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
        if (!Application::hasCurrent()) return;
        userEvent([] { Application::current().prepareMenus(); });
        showEnabledStates(menu);
    });
}

void forEachShortcut(const MenuItem& parent, const std::function<void(const std::string&)>& visit) {
    for (const auto& child : parent.children()) {
        if (!child->KeyboardShortcut().empty() && !child->isSeparator()) visit(child->KeyboardShortcut());
        forEachShortcut(*child, visit);
    }
}

}  // namespace

QKeySequence keySequenceOf(const std::string& shortcut) {
    static const std::string kCommand = "Cmd+";
    if (shortcut.empty()) return {};
    std::string keys = shortcut;
    if (keys.rfind(kCommand, 0) == 0) keys = "Ctrl+" + keys.substr(kCommand.size());
    return QKeySequence(QString::fromStdString(keys), QKeySequence::PortableText);
}

void renderMenuBar(QMenuBar& bar) {
    bar.clear();
    const MenuBar* model = modelBar();
    if (!model) return;
    for (const auto& top : model->children()) {
        QMenu* menu = bar.addMenu(QString::fromStdString(top->Text()));
        menu->setObjectName(QString::fromStdString(top->Name()));
        menu->menuAction()->setObjectName(QString::fromStdString(top->Name()));
        menu->menuAction()->setEnabled(top->Enabled());
        addItems(*menu, *top);
    }
}

void installMenuShortcuts(QWidget& window) {
    for (QShortcut* old : window.findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old->property(kShortcutTag).toBool()) delete old;
    }
    const MenuBar* model = modelBar();
    if (!model) return;
    forEachShortcut(*model, [&window](const std::string& keys) {
        auto* shortcut = new QShortcut(keySequenceOf(keys), &window);
        shortcut->setProperty(kShortcutTag, true);
        shortcut->setObjectName(QString::fromStdString(keys));
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [keys] { pressKeys(keys); });
        QObject::connect(shortcut, &QShortcut::activatedAmbiguously, shortcut, [keys] { pressKeys(keys); });
    });
}
