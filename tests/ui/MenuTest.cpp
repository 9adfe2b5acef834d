// The shared menu bar: its tree of names, captions and shortcuts, lookup by
// name, handlers by item name for the window in front and the application,
// shortcuts in every window, and enabling.
#include "ui/Menu.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "TextFits.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One row of the bar as these tests compare it. The defaulted equality compares all six fields, so
// a row fails on a wrong parent, name, class, caption, stored shortcut text or key sequence alike.
struct Row {
  std::string menu;  // empty for a menu of the bar
  std::string name;
  std::string kind;  // "menu", or the item's class
  std::string caption;
  std::string shortcutText;
  QKeySequence keys;
  bool operator==(const Row&) const = default;
};

// Lets gtest print a Row when a comparison fails; the keys go through QKeySequence::toString, so a
// row without keys ends in an empty field.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.menu << ", " << r.name << ", " << r.kind << ", \"" << r.caption << "\", \""
            << r.shortcutText << "\", " << r.keys.toString().toStdString() << "}";
}

// The key sequence of rows without a shortcut: separators, menus and items with an empty shortcut
// text.
const QKeySequence None;
// Builds a one-chord sequence, e.g. Keys(Cmd, Qt::Key_O) equals QKeySequence("Ctrl+O"), the form
// the items' texts are checked to map to below.
QKeySequence Keys(Qt::KeyboardModifiers m, Qt::Key k) { return QKeySequence(QKeyCombination(m, k)); }
// "Cmd" in the shortcut texts stands for Control and "Option" for Alt, so the expected key
// sequences are built from these modifiers.
constexpr auto Cmd = Qt::ControlModifier;
constexpr auto CmdShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr auto CmdOption = Qt::ControlModifier | Qt::AltModifier;

// The whole bar, top to bottom.
const std::vector<Row> kMenuTree = {
    {"", "UntitledMenu4", "menu", "&File", "", None},
    {"UntitledMenu4", "FileOpen", "MenuItem", "&Open CIF...", "Cmd+O", Keys(Cmd, Qt::Key_O)},
    {"UntitledMenu4", "FileSave", "MenuItem", "&Save Image...", "Cmd+S", Keys(Cmd, Qt::Key_S)},
    {"UntitledMenu4", "FileClose", "MenuItem", "&Close", "Cmd+W", Keys(Cmd, Qt::Key_W)},
    {"UntitledMenu4", "UntitledMenu6", "MenuItem", "", "", None},
    {"UntitledMenu4", "FilePageSetup", "MenuItem", "P&age Setup...", "Cmd+Shift+P", Keys(CmdShift, Qt::Key_P)},
    {"UntitledMenu4", "FilePrint", "MenuItem", "&Print...", "Cmd+P", Keys(Cmd, Qt::Key_P)},
    {"UntitledMenu4", "UntitledMenu5", "MenuItem", "", "", None},
    {"UntitledMenu4", "FileQuit", "QuitMenuItem", "&Quit", "Cmd+Q", Keys(Cmd, Qt::Key_Q)},
    {"", "UntitledMenu1", "menu", "&View", "", None},
    {"UntitledMenu1", "ViewAxisA", "MenuItem", "View along &A axis", "Cmd+Option-A", Keys(CmdOption, Qt::Key_A)},
    {"UntitledMenu1", "ViewAxisB", "MenuItem", "View along &B axis", "Cmd+Option-B", Keys(CmdOption, Qt::Key_B)},
    {"UntitledMenu1", "ViewAxisC", "MenuItem", "View along &C axis", "Cmd+Option-C", Keys(CmdOption, Qt::Key_C)},
    {"UntitledMenu1", "UntitledMenu3", "MenuItem", "", "", None},
    {"UntitledMenu1", "ViewProjection", "MenuItem", "View &Projection", "Cmd+Option-P", Keys(CmdOption, Qt::Key_P)},
    {"UntitledMenu1", "ViewGridVisible", "MenuItem", "&Draw Unit Cell", "Cmd+Option-G", Keys(CmdOption, Qt::Key_G)},
    {"UntitledMenu1", "ViewCoordAxis", "MenuItem", "&Draw Axis", "", None},
    {"UntitledMenu1", "ViewSurface", "MenuItem", "&Draw Surface", "", None},
    {"UntitledMenu1", "UntitledMenu2", "MenuItem", "", "", None},
    {"UntitledMenu1", "ViewBrowser", "MenuItem", "Atom Browser", "", None},
    {"UntitledMenu1", "ViewSymmetry", "MenuItem", "Symmetry", "", None},
    {"UntitledMenu1", "UntitledSeparator", "MenuItem", "", "", None},
    {"UntitledMenu1", "ViewViewOption", "MenuItem", "&View Options...", "", None},
    {"", "HelpMenu", "menu", "&Help", "", None},
    {"HelpMenu", "AppleAbout", "AppleMenuItem", "&About...", "", None},
};

// Reads the live bar back in the same shape as kMenuTree: a "menu" row for each menu of the bar,
// carrying its menuAction's shortcut, then one row per action of that menu in order. Only one
// level below the bar is read.
std::vector<Row> ActualTree() {
  std::vector<Row> rows;
  for (QMenu* menu : Menu::Instance().Menus()) {
    rows.push_back({"", menu->objectName().toStdString(), "menu", menu->title().toStdString(), "",
                    menu->menuAction()->shortcut()});
    for (QAction* a : menu->actions()) {
      auto* item = qobject_cast<MenuItem*>(a);
      // className gives the most derived class, so a QuitMenuItem or AppleMenuItem shows as such;
      // an action that is not a MenuItem gets a marker text that no table row holds.
      rows.push_back({menu->objectName().toStdString(), a->objectName().toStdString(),
                      a->metaObject()->className(), a->text().toStdString(),
                      item ? item->KeyboardShortcut().toStdString() : "<not a MenuItem>", a->shortcut()});
    }
  }
  return rows;
}

// Gives the style option a menu draws an item with.
struct StyleProbe : QMenu {
  using QMenu::initStyleOption;
};

// Fixture for tests that share the single Menu instance, whose bindings outlive each test.
class MenuTest : public ::testing::Test {
protected:
  // Drops the bindings made for nullptr, the owner the tests use for application handlers, since
  // the same Menu serves the next test.
  void TearDown() override { Menu::Instance().Unbind(nullptr); }

  // A top-level window made active, so that it is the window in front.
  template <typename W>
  std::unique_ptr<W> ActiveWindow(bool withBar = false) {
    // The window is returned by unique_ptr so the test decides when it is destroyed; destroying it
    // is part of several checks.
    auto w = std::make_unique<W>();
    // if constexpr is needed because setMenuBar exists only on QMainWindow; for a plain QWidget
    // withBar is ignored.
    if constexpr (std::is_base_of_v<QMainWindow, W>)
      if (withBar) w->setMenuBar(Menu::Instance().NewMenuBar(w.get()));
    w->resize(200, 120);
    w->show();
    w->activateWindow();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return w;
  }
};

TEST_F(MenuTest, TreeHoldsExactlyTheTableInOrder) {
  const std::vector<Row> actual = ActualTree();
  // ASSERT on the size first so the loop below never indexes past either vector; each mismatch
  // then reports its row index.
  ASSERT_EQ(actual.size(), kMenuTree.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], kMenuTree[i]) << "row " << i;
}

TEST_F(MenuTest, EverythingIsCreatedVisibleEnabledAndAutoEnabled) {
  for (QMenu* menu : Menu::Instance().Menus()) {
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    for (QAction* a : menu->actions()) {
      auto* item = qobject_cast<MenuItem*>(a);
      // ASSERT stops at the first action that is not a MenuItem, since the AutoEnable check would
      // dereference null.
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(item->AutoEnable);
      EXPECT_TRUE(item->isVisible()) << a->objectName().toStdString();
    }
  }
  EXPECT_TRUE(HelpMenu()->isVisible());
}

TEST_F(MenuTest, SeparatorsArePlainLinesWithoutText) {
  int separators = 0;
  for (QMenu* menu : Menu::Instance().Menus()) {
    for (QAction* a : menu->actions()) {
      SCOPED_TRACE(a->objectName().toStdString());
      // The items captioned "-" in the menus' tables, and only those.
      EXPECT_EQ(a->isSeparator(), a->objectName().startsWith("Untitled"));
      if (!a->isSeparator()) continue;
      ++separators;
      EXPECT_TRUE(a->text().isEmpty());
      EXPECT_TRUE(a->shortcut().isEmpty());
      // What the style is given to draw: a line with no label.
      QStyleOptionMenuItem option;
      // StyleProbe only exposes the protected initStyleOption; a temporary menu fills the option
      // exactly as it would to draw the action.
      StyleProbe().initStyleOption(&option, a);
      EXPECT_EQ(option.menuItemType, QStyleOptionMenuItem::Separator);
      EXPECT_TRUE(option.text.isEmpty());
    }
  }
  // Five: UntitledMenu6, UntitledMenu5, UntitledMenu3, UntitledMenu2 and UntitledSeparator in
  // kMenuTree.
  EXPECT_EQ(separators, 5);
  QMenu* view = Menu::Instance().Child("UntitledMenu1");
  view->popup(QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  textfits::SaveScreenshot(*view, "view-menu");
  view->close();
  // Waits until no pop-up remains, so a later test does not start with the View menu still open.
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
  // Opening the menu decided the item states: back to all enabled.
  for (QMenu* menu : Menu::Instance().Menus())
    for (QAction* a : menu->actions()) a->setEnabled(true);
}

TEST_F(MenuTest, ShortcutTextsStandForCtrlAndAlt) {
  EXPECT_EQ(ShortcutKeys("Cmd+O"), QKeySequence("Ctrl+O"));
  EXPECT_EQ(ShortcutKeys("Cmd+Shift+P"), QKeySequence("Ctrl+Shift+P"));
  // The "Option-" part with a hyphen maps like "Shift+": Cmd+Option-A becomes Ctrl+Alt+A.
  EXPECT_EQ(ShortcutKeys("Cmd+Option-A"), QKeySequence("Ctrl+Alt+A"));
  EXPECT_TRUE(ShortcutKeys("").isEmpty());
}

TEST_F(MenuTest, OneInstanceAndTheAccessorsFindMenusAndItemsByName) {
  Menu::Menu& bar = Menu::Instance();
  EXPECT_EQ(&bar, &Menu::Instance());
  // The Help menu is a menu of the bar, not an item of a menu.
  ASSERT_NE(HelpMenu(), nullptr);
  EXPECT_EQ(HelpMenu(), bar.Child("HelpMenu")->menuAction());
  ASSERT_NE(AppleAbout(), nullptr);
  EXPECT_EQ(AppleAbout()->text(), "&About...");
  EXPECT_EQ(FileOpen()->objectName(), "FileOpen");
  EXPECT_EQ(FilePrint()->text(), "&Print...");
  EXPECT_EQ(FilePageSetup()->KeyboardShortcut(), "Cmd+Shift+P");
  EXPECT_EQ(FileClose()->shortcut(), QKeySequence("Ctrl+W"));
  EXPECT_EQ(bar.FindItem("NoSuchItem"), nullptr);
  // FindItem also finds a menu of the bar by name and returns the menu's own action.
  EXPECT_EQ(bar.FindItem("UntitledMenu1"), bar.Child("UntitledMenu1")->menuAction());
}

TEST_F(MenuTest, EveryWindowShowsTheSameMenus) {
  QMainWindow a;
  QMainWindow b;
  a.setMenuBar(Menu::Instance().NewMenuBar(&a));
  b.setMenuBar(Menu::Instance().NewMenuBar(&b));
  // Three top menus: File, View and Help. Both bars hold the very same QAction pointers, which is
  // why a change through an accessor shows in each window.
  ASSERT_EQ(a.menuBar()->actions().size(), 3);
  EXPECT_EQ(a.menuBar()->actions(), b.menuBar()->actions());
  EXPECT_EQ(a.menuBar()->actions()[2], HelpMenu());
  // Hiding a menu through an accessor hides it for every window.
  HelpMenu()->setVisible(false);
  EXPECT_FALSE(a.menuBar()->actions()[2]->isVisible());
  EXPECT_FALSE(b.menuBar()->actions()[2]->isVisible());
  // Restored because the hidden state lives on the shared action and would carry into later tests.
  HelpMenu()->setVisible(true);
}

TEST_F(MenuTest, AnItemGoesToTheFrontWindowThenToTheApplication) {
  std::vector<std::string> calls;
  Menu::Menu& bar = Menu::Instance();
  // The application's handler returns false; it still runs when no window handler takes the item.
  bar.Bind(nullptr, "FileClose", [&] { calls.push_back("app"); return false; });

  auto handling = ActiveWindow<QMainWindow>();
  handling->setMenuBar(bar.NewMenuBar(handling.get()));
  // A window handler returning true ends the dispatch, so the application's handler is not called.
  bar.Bind(handling.get(), "FileClose", [&] { calls.push_back("handling"); return true; });
  FileClose()->trigger();
  EXPECT_EQ(calls, std::vector<std::string>{"handling"});

  // A window without a handler: the application's.
  calls.clear();
  auto other = ActiveWindow<QMainWindow>();
  FileClose()->trigger();
  EXPECT_EQ(calls, std::vector<std::string>{"app"});

  // A window handler that does not handle the item passes it on.
  calls.clear();
  bar.Bind(other.get(), "FileClose", [&] { calls.push_back("other"); return false; });
  FileClose()->trigger();
  // A false return passes the item on: first the front window's handler, then the application's.
  EXPECT_EQ(calls, (std::vector<std::string>{"other", "app"}));

  // A destroyed window's handlers are gone.
  calls.clear();
  // Destroying the active window; the other one is made active again before the item is triggered.
  other.reset();
  handling->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(handling.get()));
  FileClose()->trigger();
  EXPECT_EQ(calls, std::vector<std::string>{"handling"});
}

TEST_F(MenuTest, AHandlerUnderANameTheBarDoesNotHoldIsNeverReached) {
  auto w = ActiveWindow<QWidget>();
  bool reached = false;
  Menu::Instance().Bind(w.get(), "FileExport", [&] { reached = true; return true; });
  for (QMenu* menu : Menu::Instance().Menus())
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && !qobject_cast<QuitMenuItem*>(a)) a->trigger();
  EXPECT_FALSE(reached);
}

TEST_F(MenuTest, ShortcutsReachTheFrontWindowWithOrWithoutAMenuBar) {
  struct Case {
    bool withBar;
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Rows with withBar false check that a shortcut works in a window that has no bar of its own.
  const Case cases[] = {
      {true, "FileClose", Qt::Key_W, Qt::ControlModifier},
      {false, "FileClose", Qt::Key_W, Qt::ControlModifier},
      {true, "FilePageSetup", Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier},
      {true, "FilePrint", Qt::Key_P, Qt::ControlModifier},
      {false, "ViewAxisA", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier},
      {true, "ViewGridVisible", Qt::Key_G, Qt::ControlModifier | Qt::AltModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = ActiveWindow<QMainWindow>(c.withBar);
    std::vector<std::string> calls;
    // All five names are bound in each case, so a shortcut reaching the wrong item shows in calls.
    // For example, Ctrl+P must give only FilePrint and Ctrl+Shift+P only FilePageSetup, though
    // both use P.
    for (const char* name : {"FileClose", "FilePageSetup", "FilePrint", "ViewAxisA", "ViewGridVisible"})
      Menu::Instance().Bind(w.get(), name, [&calls, name] { calls.push_back(name); return true; });
    QTest::keyClick(w.get(), c.key, c.modifiers);
    EXPECT_EQ(calls, std::vector<std::string>{c.name});
  }
}

TEST_F(MenuTest, AShortcutInAWindowWithoutHandlersGoesToTheApplication) {
  // The window with a bar exists only so that a bar is shown; the key goes to the plain QWidget,
  // which has no handlers.
  auto main = ActiveWindow<QMainWindow>(true);
  int opened = 0;
  Menu::Instance().Bind(nullptr, "FileOpen", [&] { ++opened; return false; });
  auto plain = ActiveWindow<QWidget>();
  QTest::keyClick(plain.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(opened, 1);
}

TEST_F(MenuTest, ItemsAreEnabledByTheirHandlersAndTheEnablers) {
  Menu::Menu& bar = Menu::Instance();
  auto w = ActiveWindow<QMainWindow>();
  bar.Bind(w.get(), "FilePrint", [] { return true; });
  bar.Bind(w.get(), "FilePageSetup", [] { return true; });
  bar.Bind(nullptr, "FileOpen", [] { return false; });
  // Each item with a handler, whether the window's or the application's, comes out enabled;
  // FileSave and AppleAbout have none and come out disabled.
  bar.EnableMenuItems();
  EXPECT_TRUE(FilePrint()->isEnabled());
  EXPECT_TRUE(FilePageSetup()->isEnabled());
  EXPECT_TRUE(FileOpen()->isEnabled());
  EXPECT_FALSE(bar.FindItem("FileSave")->isEnabled());
  EXPECT_FALSE(AppleAbout()->isEnabled());
  // The quit item is enabled without any handler bound.
  EXPECT_TRUE(bar.FindItem("FileQuit")->isEnabled());

  // The enablers decide last: the application's, then the front window's.
  bar.BindEnableMenuItems(nullptr, [] { AppleAbout()->setEnabled(true); });
  bar.BindEnableMenuItems(w.get(), [] { FilePrint()->setEnabled(false); });
  bar.EnableMenuItems();
  EXPECT_TRUE(AppleAbout()->isEnabled());
  EXPECT_FALSE(FilePrint()->isEnabled());
  EXPECT_TRUE(FilePageSetup()->isEnabled());

  // A disabled item's shortcut does nothing; the states are decided anew
  // before a shortcut is matched.
  bool printed = false;
  // Rebinding FilePrint leaves the window's enabler in place, and that enabler still disables the
  // item, so Ctrl+P must not reach the handler.
  bar.Bind(w.get(), "FilePrint", [&] { printed = true; return true; });
  QTest::keyClick(w.get(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_FALSE(printed);
  // An empty function clears the window's enabler; the next Ctrl+P then finds FilePrint enabled.
  bar.BindEnableMenuItems(w.get(), {});
  QTest::keyClick(w.get(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(printed);

  // Opening a menu decides the states as well.
  w.reset();
  // With the window destroyed, only the application's bindings and enabler remain: FileOpen has an
  // application handler, and FilePrint has none.
  emit bar.Child("UntitledMenu4")->aboutToShow();
  EXPECT_FALSE(FilePrint()->isEnabled());
  EXPECT_TRUE(FileOpen()->isEnabled());
}

TEST_F(MenuTest, AMenuActsForTheWindowWhoseBarItDropsFromUntilItCloses) {
  Menu::Menu& bar = Menu::Instance();
  auto barred = ActiveWindow<QMainWindow>(true);
  auto front = ActiveWindow<QMainWindow>();
  // The window created second must be the active one for the menu to be shown acting for another
  // window.
  ASSERT_EQ(QApplication::activeWindow(), front.get());
  std::vector<std::string> calls;
  bar.Bind(barred.get(), "FilePrint", [&] { calls.push_back("barred"); return true; });
  bar.Bind(front.get(), "FileClose", [&] { calls.push_back("front"); return true; });

  // The File menu of the other window's bar: that window's items.
  QMenu* file = bar.Child("UntitledMenu4");
  QMenuBar* menuBar = barred->menuBar();
  // Clicks the File title in the other window's bar. While that menu is open, its states come from
  // that window: FilePrint has a handler there, but FileClose has one only in the front window.
  QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(file->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  EXPECT_TRUE(FilePrint()->isEnabled());
  EXPECT_FALSE(FileClose()->isEnabled());
  QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(FilePrint()).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }));
  EXPECT_EQ(calls, std::vector<std::string>{"barred"});

  // Once it has closed, the shortcuts are the active window's again.
  calls.clear();
  // One pass of the event loop after the menu closed, before the keys are sent.
  QTest::qWait(1);
  QTest::keyClick(front.get(), Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(front.get(), Qt::Key_P, Qt::ControlModifier);
  // Ctrl+P does nothing here: FilePrint is bound only to the other window, and after TearDown no
  // application handler for it remains.
  EXPECT_EQ(calls, std::vector<std::string>{"front"});
}

TEST_F(MenuTest, TheQuitItemReachesTheApplicationFirst) {
  bool asked = false;
  // Only an application handler is bound for the quit item, and it must be called when the item is
  // triggered.
  Menu::Instance().Bind(nullptr, "FileQuit", [&] { asked = true; return true; });
  Menu::Instance().FindItem("FileQuit")->trigger();
  EXPECT_TRUE(asked);
}

} // namespace
