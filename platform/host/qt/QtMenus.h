#pragma once

#include <string>

#include <QKeySequence>

class QMenuBar;
class QWidget;

// The application's menu bar as a Qt menu bar. Each menu asks the
// application to prepare its items before it opens and then shows their
// enabled states; a chosen entry goes to Application::chooseMenuItem by Name.
// Does nothing without a current application or menu bar.
void renderMenuBar(QMenuBar& bar);

// Keyboard shortcuts of the menu bar's items, acting while `window` is active,
// whatever the items' enabled state shown last: Application::pressShortcut
// prepares the menus and decides. Replaces the shortcuts made before.
void installMenuShortcuts(QWidget& window);

// "Cmd+Q" as Qt's key sequence: the command key is Ctrl here.
QKeySequence keySequenceOf(const std::string& shortcut);
