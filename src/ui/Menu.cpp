/*
 * Builds the shared File, View and Help menus once and routes each chosen item by name to window
 * or application handlers. AddMenu keeps each QMenu in m_aMenus, and AddItem attaches items to a
 * menu found by name and wires their triggered signal to Dispatch. Bind and BindEnableMenuItems
 * store handlers in m_clAppBindings or in per-window Bindings that BindingsOf creates on demand.
 * Opening a menu records m_pMenuWindow so that FrontWindow names the window whose bar opened it.
 * EnableMenuItems runs before each menu shows and before each shortcut match, through the
 * application-wide event filter. Instance creates the single Menu lazily and frees it with a Qt
 * post routine.
 */
#include "ui/Menu.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

void MenuItem::SetKeyboardShortcut(const QString& text) {
  // The text is kept exactly as given, so KeyboardShortcut returns it unchanged even when it
  // parses to no keys.
  m_sKeyboardShortcut = text;
  setShortcut(ShortcutKeys(text));
}

QKeySequence ShortcutKeys(const QString& text) {
  // Both "+" and "-" separate parts, and empty parts are dropped: "Cmd+Option-A" splits into
  // "Cmd", "Option" and "A".
  const QStringList parts = text.split(QRegularExpression(QStringLiteral("[+-]")), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  Qt::KeyboardModifiers modifiers;
  // Every part but the last must be a known modifier word; any other word makes the whole text
  // give no shortcut.
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    const QString p = parts[i].trimmed();
    if (p.compare(QLatin1String("Cmd"), Qt::CaseInsensitive) == 0)
      modifiers |= Qt::ControlModifier;
    else if (p.compare(QLatin1String("Option"), Qt::CaseInsensitive) == 0)
      modifiers |= Qt::AltModifier;
    else if (p.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
      modifiers |= Qt::ShiftModifier;
    else
      return {};
  }
  const QKeySequence key(parts.last().trimmed());
  if (key.isEmpty()) return {};
  // Only the key code of the first key in the parsed sequence is kept and combined with the
  // gathered modifiers: "Cmd+Shift+P" gives Ctrl+Shift+P.
  return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

namespace Menu {

Menu::Menu() {
  if (!QApplication::instance()) throw NilObjectException("There is no application object.");
  UntitledMenu4();
  UntitledMenu1();
  HelpMenu();
  // A filter on the application object sees the ShortcutOverride events of every widget, which
  // eventFilter uses to refresh the item states.
  qApp->installEventFilter(this);
}

Menu::~Menu() {
  // The menus have no parent, so they are deleted here; the items are children of this object and
  // go with it.
  if (qApp) qApp->removeEventFilter(this);
  for (QMenu* menu : m_aMenus) delete menu;
}

// Both the menu and its menuAction carry the name, and the menu is owned through m_aMenus rather
// than by a parent.
QMenu* Menu::AddMenu(const QString& name, const QString& caption) {
  auto* menu = new QMenu;
  menu->setObjectName(name);
  menu->setTitle(caption);
  menu->menuAction()->setObjectName(name);
  menu->menuAction()->setVisible(true);
  menu->menuAction()->setEnabled(true);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { pMenuAboutToShow(menu); });
  connect(menu, &QMenu::aboutToHide, this, &Menu::pMenuAboutToHide);
  m_aMenus.push_back(menu);
  return menu;
}

MenuItem* Menu::AddItem(const QString& menuName, MenuItem* item, const QString& name,
                        const QString& caption, const QString& shortcut) {
  QMenu* menu = Child(menuName);
  // AddMenu must already have registered the menu name, or item creation throws.
  if (!menu) throw NilObjectException("No menu " + menuName.toStdString());
  // Reparenting makes the Menu own the item, whatever created it.
  item->setParent(this);
  item->setObjectName(name);
  item->AutoEnable = true;
  item->setVisible(true);
  // Separators get no text, no shortcut and no triggered connection, and EnableMenuItems skips
  // them.
  if (caption == QLatin1String("-")) {
    // A plain separator line: a separator with a text would show it as a
    // section title.
    item->setSeparator(true);
  } else {
    item->setText(caption);
    item->SetKeyboardShortcut(shortcut);
    // Like the one menu bar of the Mac, shortcuts reach every window.
    item->setShortcutContext(Qt::ApplicationShortcut);
    // The name is captured by value, so handlers are found by the item's name at the moment it is
    // chosen.
    connect(item, &QAction::triggered, this, [this, name] { Dispatch(name); });
  }
  menu->addAction(item);
  m_aItems.push_back(item);
  return item;
}

void Menu::UntitledMenu4() {
  const QString m = QStringLiteral("UntitledMenu4");
  AddMenu(m, QStringLiteral("&File"));
  AddItem(m, new MenuItem, QStringLiteral("FileOpen"), QStringLiteral("&Open CIF..."), QStringLiteral("Cmd+O"));
  AddItem(m, new MenuItem, QStringLiteral("FileSave"), QStringLiteral("&Save Image..."), QStringLiteral("Cmd+S"));
  AddItem(m, new MenuItem, QStringLiteral("FileClose"), QStringLiteral("&Close"), QStringLiteral("Cmd+W"));
  AddItem(m, new MenuItem, QStringLiteral("UntitledMenu6"), QStringLiteral("-"), QString());
  AddItem(m, new MenuItem, QStringLiteral("FilePageSetup"), QStringLiteral("P&age Setup..."),
          QStringLiteral("Cmd+Shift+P"));
  AddItem(m, new MenuItem, QStringLiteral("FilePrint"), QStringLiteral("&Print..."), QStringLiteral("Cmd+P"));
  AddItem(m, new MenuItem, QStringLiteral("UntitledMenu5"), QStringLiteral("-"), QString());
  // Its class alone gives Quit the default quit path in Dispatch and keeps it always enabled.
  AddItem(m, new QuitMenuItem, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QStringLiteral("Cmd+Q"));
}

void Menu::UntitledMenu1() {
  const QString m = QStringLiteral("UntitledMenu1");
  AddMenu(m, QStringLiteral("&View"));
  AddItem(m, new MenuItem, QStringLiteral("ViewAxisA"), QStringLiteral("View along &A axis"),
          QStringLiteral("Cmd+Option-A"));
  AddItem(m, new MenuItem, QStringLiteral("ViewAxisB"), QStringLiteral("View along &B axis"),
          QStringLiteral("Cmd+Option-B"));
  AddItem(m, new MenuItem, QStringLiteral("ViewAxisC"), QStringLiteral("View along &C axis"),
          QStringLiteral("Cmd+Option-C"));
  AddItem(m, new MenuItem, QStringLiteral("UntitledMenu3"), QStringLiteral("-"), QString());
  AddItem(m, new MenuItem, QStringLiteral("ViewProjection"), QStringLiteral("View &Projection"),
          QStringLiteral("Cmd+Option-P"));
  AddItem(m, new MenuItem, QStringLiteral("ViewGridVisible"), QStringLiteral("&Draw Unit Cell"),
          QStringLiteral("Cmd+Option-G"));
  AddItem(m, new MenuItem, QStringLiteral("ViewCoordAxis"), QStringLiteral("&Draw Axis"), QString());
  AddItem(m, new MenuItem, QStringLiteral("ViewSurface"), QStringLiteral("&Draw Surface"), QString());
  AddItem(m, new MenuItem, QStringLiteral("UntitledMenu2"), QStringLiteral("-"), QString());
  AddItem(m, new MenuItem, QStringLiteral("ViewBrowser"), QStringLiteral("Atom Browser"), QString());
  AddItem(m, new MenuItem, QStringLiteral("ViewSymmetry"), QStringLiteral("Symmetry"), QString());
  AddItem(m, new MenuItem, QStringLiteral("UntitledSeparator"), QStringLiteral("-"), QString());
  AddItem(m, new MenuItem, QStringLiteral("ViewViewOption"), QStringLiteral("&View Options..."), QString());
}

void Menu::HelpMenu() {
  const QString m = QStringLiteral("HelpMenu");
  AddMenu(m, QStringLiteral("&Help"));
  AddItem(m, new AppleMenuItem, QStringLiteral("AppleAbout"), QStringLiteral("&About..."), QString());
}

QMenu* Menu::Child(const QString& name) const {
  for (QMenu* menu : m_aMenus)
    if (menu->objectName() == name) return menu;
  return nullptr;
}

// Within each menu, the menu's own name is tested before its items; the first match wins.
QAction* Menu::FindItem(const QString& name) const {
  for (QMenu* menu : m_aMenus) {
    if (menu->objectName() == name) return menu->menuAction();
    for (QAction* action : menu->actions())
      if (action->objectName() == name) return action;
  }
  return nullptr;
}

QMenuBar* Menu::NewMenuBar(QWidget* parent) const {
  auto* bar = new QMenuBar(parent);
  // The same QMenu objects go into every bar, so their state is shared by all windows.
  for (QMenu* menu : m_aMenus) bar->addMenu(menu);
  return bar;
}

Menu::Bindings* Menu::BindingsOf(QWidget* window, bool create) {
  // A null window means the application, whose bindings always exist.
  if (!window) return &m_clAppBindings;
  auto it = m_clWindowBindings.find(window);
  if (it != m_clWindowBindings.end()) return &it.value();
  // Lookups from Dispatch and EnableMenuItems pass false, so they never attach items to a window.
  if (!create) return nullptr;
  // The entry is keyed by QObject* because by the time destroyed is emitted, the QWidget part is
  // gone.
  connect(window, &QObject::destroyed, this, [this](QObject* gone) { m_clWindowBindings.remove(gone); });
  // The window carries the items as well, so that their shortcuts work while
  // it is shown, whether it shows a menu bar or not.
  for (MenuItem* item : m_aItems)
    if (!item->isSeparator()) window->addAction(item);
  // operator[] inserts an empty Bindings for the new window.
  return &m_clWindowBindings[window];
}

void Menu::Bind(QWidget* window, const QString& name, Handler handler) {
  BindingsOf(window, true)->handlers.insert(name, std::move(handler));
}

void Menu::BindEnableMenuItems(QWidget* window, std::function<void()> enabler) {
  BindingsOf(window, true)->enabler = std::move(enabler);
}

void Menu::Unbind(QWidget* window) {
  if (!window) {
    m_clAppBindings = Bindings{};
    return;
  }
  // An unbound window changes nothing; a bound one loses its entry, its destroyed connection and
  // the items added by BindingsOf.
  if (m_clWindowBindings.remove(window)) {
    disconnect(window, &QObject::destroyed, this, nullptr);
    for (MenuItem* item : m_aItems) window->removeAction(item);
  }
}

bool Menu::Handles(QWidget* window, const QString& name) const {
  if (!window) return m_clAppBindings.handlers.contains(name);
  auto it = m_clWindowBindings.find(window);
  return it != m_clWindowBindings.end() && it->handlers.contains(name);
}

QWidget* Menu::FrontWindow() const {
  // QPointer turns null when that window is destroyed, so FrontWindow falls back to the active
  // window.
  if (m_pMenuWindow) return m_pMenuWindow;
  return QApplication::activeWindow();
}

void Menu::pMenuAboutToShow(QMenu* menu) {
  // The bar the menu drops from is the one whose open menu it is.
  m_pMenuWindow = nullptr;
  // The menu's action belongs to every window's bar, and only the bar it dropped from has it as
  // the active action; if none matches, FrontWindow uses the active window.
  for (QObject* holder : menu->menuAction()->associatedObjects()) {
    auto* bar = qobject_cast<QMenuBar*>(holder);
    if (bar && bar->activeAction() == menu->menuAction()) {
      m_pMenuWindow = bar->window();
      break;
    }
  }
  EnableMenuItems();
}

void Menu::pMenuAboutToHide() {
  // The item chosen in a menu runs right after the menu hides, still for
  // the menu's window; a menu the user moves on to keeps its own.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Moving from one open menu to the next shows the new one before this runs, so the window
        // recorded by the new menu stays.
        for (QMenu* menu : m_aMenus)
          if (menu->isVisible()) return;
        m_pMenuWindow = nullptr;
      },
      Qt::QueuedConnection);
}

bool Menu::Dispatch(const QString& name) {
  // Copies: a handler may rebind or close its window.
  if (QWidget* front = FrontWindow()) {
    if (Bindings* b = BindingsOf(front, false)) {
      if (auto it = b->handlers.find(name); it != b->handlers.end()) {
        Handler h = it.value();
        if (h && h()) return true;
      }
    }
  }
  // The application's handler is reached when the front window has none for the name or its
  // handler returned false.
  if (auto it = m_clAppBindings.handlers.find(name); it != m_clAppBindings.handlers.end()) {
    Handler h = it.value();
    if (h && h()) return true;
  }
  if (qobject_cast<QuitMenuItem*>(FindItem(name))) {
    // The framework's own quit: close every window, then end the event loop
    // unless a window refused to close.
    QApplication::closeAllWindows();
    bool refused = false;
    // A window that refused to close is still visible afterwards; pop-ups are left out, since they
    // are not windows the user closes.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !(w->windowType() == Qt::Popup)) refused = true;
    if (!refused) QCoreApplication::quit();
  }
  // False is also returned after the default quit has run.
  return false;
}

void Menu::EnableMenuItems() {
  QWidget* front = FrontWindow();
  for (MenuItem* item : m_aItems) {
    // Items with AutoEnable off keep whatever state their enablers gave them.
    if (item->isSeparator() || !item->AutoEnable) continue;
    const QString name = item->objectName();
    item->setEnabled(qobject_cast<QuitMenuItem*>(item) || Handles(nullptr, name) ||
                     (front && Handles(front, name)));
  }
  if (m_clAppBindings.enabler) {
    // The application's enabler runs before the window's, so the window's settings win; each is
    // copied first because it may rebind itself.
    auto enabler = m_clAppBindings.enabler;
    enabler();
  }
  if (front) {
    if (Bindings* b = BindingsOf(front, false); b && b->enabler) {
      auto enabler = b->enabler;
      enabler();
    }
  }
}

bool Menu::eventFilter(QObject* watched, QEvent* event) {
  // A key that may be a shortcut is about to be matched: bring the item
  // states up to date first, as the menus are before they open.
  if (event->type() == QEvent::ShortcutOverride) EnableMenuItems();
  // The base result lets every event go on unchanged.
  return QObject::eventFilter(watched, event);
}

namespace {
Menu* g_clMenu = nullptr;
void ReleaseMenu() {
  delete g_clMenu;
  g_clMenu = nullptr;
}
} // namespace

Menu& Instance() {
  if (!g_clMenu) {
    if (!QApplication::instance()) throw NilObjectException("There is no application object.");
    g_clMenu = new Menu;
    // The post routine runs as the QApplication ends; resetting the pointer lets a later
    // application build a fresh Menu.
    qAddPostRoutine(ReleaseMenu);
  }
  return *g_clMenu;
}

} // namespace Menu

namespace {

// Looking up through Instance throws NilObjectException without an application, and qobject_cast
// checks the item's Q_OBJECT class.
template <typename T>
T* TypedItem(const char* name) {
  QAction* found = Menu::Instance().FindItem(QString::fromLatin1(name));
  if (!found) return nullptr;
  T* item = qobject_cast<T*>(found);
  if (!item) throw IllegalCastException(std::string("The item ") + name + " is of another class.");
  return item;
}

} // namespace

// FindItem matches menu names too, so this yields the Help menu's menuAction.
QAction* HelpMenu() { return TypedItem<QAction>("HelpMenu"); }
AppleMenuItem* AppleAbout() { return TypedItem<AppleMenuItem>("AppleAbout"); }
MenuItem* FilePrint() { return TypedItem<MenuItem>("FilePrint"); }
MenuItem* FilePageSetup() { return TypedItem<MenuItem>("FilePageSetup"); }
MenuItem* FileClose() { return TypedItem<MenuItem>("FileClose"); }
MenuItem* FileOpen() { return TypedItem<MenuItem>("FileOpen"); }
