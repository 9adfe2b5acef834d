#pragma once
// The program's one menu bar with its three menus, File, View and Help.
//
// A single instance (Menu::Instance()) holds the menus and items; every
// window that shows a menu bar shows these very menus (NewMenuBar), so hiding
// or disabling an item does it for every window.  Windows and the
// application bind handlers to items by item name; a chosen item goes to the
// handler of the window in front, then, when that one does not handle it
// (returns false), to the application's.  A shortcut works in every window
// of the program while a window that shows the bar or has bound handlers is
// on screen (such a window carries the items).
//
// Item states are decided anew whenever the menus are about to be shown or a
// shortcut is about to be matched: an item is enabled when the window in
// front or the application has a handler for it (automatic enabling); then
// the application's and the front window's enablers may enable or disable
// items themselves.  The quit item is always enabled.  A menu opened from a
// window's menu bar is that window's: while it is open, and for the item
// chosen in it, that window is the one in front, whether or not the window
// system has made it the active window (after a pop-up closes it may not
// have yet).
//
// Shortcut texts are written as in the menus' tables ("Cmd+O",
// "Cmd+Shift+P", "Cmd+Option-A"); Cmd stands for Ctrl and Option for Alt.
#include "platform/RuntimeException.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

LUMIVANE_EXCEPTION_CLASS(IllegalCastException, RuntimeException);

// An item of the menu bar; its objectName is the item's name.
class MenuItem : public QAction {
  Q_OBJECT
public:
  explicit MenuItem(QObject* parent = nullptr) : QAction(parent) {}

  // The shortcut text; setting it sets the keys it stands for (an empty text
  // sets none).
  QString KeyboardShortcut() const { return m_sKeyboardShortcut; }
  void SetKeyboardShortcut(const QString& text);

  // Automatic enabling (see above); true for every item of the bar.
  bool AutoEnable = true;

private:
  QString m_sKeyboardShortcut;
};

// The item class of About.
class AppleMenuItem : public MenuItem {
  Q_OBJECT
public:
  using MenuItem::MenuItem;
};

// The item class of Quit: when no handler takes it, the program closes its
// windows and quits (unless a window refuses to close).
class QuitMenuItem : public MenuItem {
  Q_OBJECT
public:
  using MenuItem::MenuItem;
};

// The keys a shortcut text stands for: "Cmd" is Ctrl, "Option" Alt, "Shift"
// Shift; the parts are joined by "+" or "-", the key last.  An empty text
// gives no keys.
QKeySequence ShortcutKeys(const QString& text);

namespace Menu {

class Menu : public QObject {
  Q_OBJECT
public:
  // Builds File, View and Help, in that order.  Needs the QApplication.
  Menu();
  ~Menu() override;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // The menus of the bar in order.
  const std::vector<QMenu*>& Menus() const { return m_aMenus; }
  // The menu of the bar with that name, or nullptr.
  QMenu* Child(const QString& name) const;
  // The menu or item with that name anywhere in the bar (a menu as its
  // menuAction()), or nullptr.
  QAction* FindItem(const QString& name) const;

  // A menu bar widget for a window, showing the shared menus.
  QMenuBar* NewMenuBar(QWidget* parent) const;

  // A menu handler: returns true when it handled the item.
  using Handler = std::function<bool()>;
  // Binds the handler of the window (nullptr: of the application) to the
  // item of that name, replacing an earlier one.  A window's handlers go when
  // the window is destroyed.  A name the bar does not hold is never reached.
  void Bind(QWidget* window, const QString& name, Handler handler);
  // The window's (nullptr: the application's) enabling step, run each time
  // the item states are decided.
  void BindEnableMenuItems(QWidget* window, std::function<void()> enabler);
  // Drops every handler and enabler of the window (nullptr: the application).
  void Unbind(QWidget* window);

  // Runs the item: the front window's handler, then the application's, then
  // the item's own default (Quit only).  True when a handler took it.
  bool Dispatch(const QString& name);
  // Decides the item states now (see above).
  void EnableMenuItems();
  // The window in front: the window whose menu bar shows the open menu (or
  // showed the menu whose item runs), otherwise the active window of the
  // program.
  QWidget* FrontWindow() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Bindings {
    QHash<QString, Handler> handlers;
    std::function<void()> enabler;
  };

  void UntitledMenu4();  // File
  void UntitledMenu1();  // View
  void HelpMenu();       // Help
  QMenu* AddMenu(const QString& name, const QString& caption);
  MenuItem* AddItem(const QString& menuName, MenuItem* item, const QString& name,
                    const QString& caption, const QString& shortcut);
  Bindings* BindingsOf(QWidget* window, bool create);
  bool Handles(QWidget* window, const QString& name) const;
  void pMenuAboutToShow(QMenu* menu);
  void pMenuAboutToHide();

  std::vector<QMenu*> m_aMenus;
  std::vector<MenuItem*> m_aItems;
  Bindings m_clAppBindings;
  QHash<QObject*, Bindings> m_clWindowBindings;
  // The window whose menu bar opened the menu shown last; kept until the
  // item chosen in it has run.
  QPointer<QWidget> m_pMenuWindow;
};

// The single menu bar of the program, made on first use and kept until the
// QApplication ends.  Throws NilObjectException when there is no QApplication.
Menu& Instance();

} // namespace Menu

// Typed access to six items of the bar by name.  Each throws
// NilObjectException when there is no application, returns nullptr when the
// bar holds no such item and throws IllegalCastException when the item found
// is of another class.
QAction* HelpMenu();  // the Help menu itself
AppleMenuItem* AppleAbout();
MenuItem* FilePrint();
MenuItem* FilePageSetup();
MenuItem* FileClose();
MenuItem* FileOpen();
