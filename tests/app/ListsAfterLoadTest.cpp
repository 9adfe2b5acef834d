// The atom list and the symmetry list when another file is opened: a list on
// screen then lists the new model as its menu item would fill it (the
// Browser the same kind of atoms it showed), without coming in front of the
// main window or taking its focus; a hidden list stays hidden; a file that
// fails to open, or whose load is cancelled, leaves both lists as they
// were, as it leaves the model; a list that memory does not suffice for is
// hidden as it was, and the model stays.
#include "AppTestSupport.h"

#include "CountingNew.h"
#include "FakeMessages.h"
#include "X11Windows.h"
#include "ui/Menu.h"
#include "ui/wBrowser.h"
#include "ui/wSymmetry.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using namespace apptest;

namespace {

// A second structure: another group (C 1 2/c 1, 8 operations) and other
// atom counts (4 imported, 24 expanded) than rock salt's (2 and 8 atoms,
// 192 operations).
const fs::path kSecond = fs::path(LUMIVANE_TEST_DATA) / "AFLOW_mC24.cif";

// What a list shows: every cell's text, row by row, and the Browser's count
// below the table (empty for the symmetry list).
struct ListTexts {
  std::vector<std::vector<QString>> cells;
  QString count;
  bool operator==(const ListTexts&) const = default;
};

void PrintTo(const ListTexts& t, std::ostream* os) {
  *os << t.cells.size() << " rows, count \"" << t.count.toStdString() << "\"";
  if (!t.cells.empty()) {
    *os << ", first row:";
    for (const QString& cell : t.cells.front()) *os << ' ' << cell.toStdString();
  }
}

ListTexts TextsOf(const QTableView& table, const QString& count) {
  ListTexts texts{{}, count};
  const QAbstractItemModel& model = *table.model();
  for (int r = 0; r < model.rowCount(); ++r) {
    std::vector<QString> row;
    for (int c = 0; c < model.columnCount(); ++c) row.push_back(model.data(model.index(r, c)).toString());
    texts.cells.push_back(std::move(row));
  }
  return texts;
}

ListTexts TextsOf(const wBrowser::wBrowser& list) { return TextsOf(*list.lBrowser, list.stNumAtoms->text()); }
ListTexts TextsOf(const wSymmetry::wSymmetry& list) { return TextsOf(*list.lSymmetry, {}); }

// The Option key held while it lives (when `down`), let go after.
class OptionKey {
public:
  explicit OptionKey(bool down) : m_down(down) {
    if (!m_down) return;
    EXPECT_TRUE(uitest::HoldOptionKey(true));
    EXPECT_TRUE(WaitFor([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); }))
        << "the program does not see the Option key held";
  }
  ~OptionKey() {
    if (!m_down) return;
    EXPECT_TRUE(uitest::HoldOptionKey(false));
    EXPECT_TRUE(WaitFor([] { return !QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); }))
        << "the Option key was not let go";
  }
  OptionKey(const OptionKey&) = delete;
  OptionKey& operator=(const OptionKey&) = delete;

private:
  bool m_down;
};

// The main window in front and active.
bool BringToFront(Window& window) {
  window.raise();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// The menu item chosen with the main window in front, with Option held or
// not, as a user chooses it; `justBefore` runs as it is chosen.
void Choose(Window& window, const char* item, bool option = false, const std::function<void()>& justBefore = {}) {
  ASSERT_TRUE(BringToFront(window));
  // The item states as the menu decides them when it opens.
  Menu::Instance().EnableMenuItems();
  QAction* action = Menu::Instance().FindItem(QString::fromLatin1(item));
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  const OptionKey held(option);
  if (justBefore) justBefore();
  action->trigger();
}

// The next allocation of the atom list's size that the program asks for
// fails: larger than any the window asks for between showing a model and
// filling its lists.
void FailTheNextListAllocation() { countingnew::tFailFrom = 16 * 1024; }

// The top-level window `upper` lies above `lower` on the display.
bool Above(const QWidget& upper, const QWidget& lower) {
  const std::vector<unsigned long> order = uitest::StackingOrder();
  const auto at = [&](const QWidget& w) { return std::find(order.begin(), order.end(), w.winId()); };
  return at(upper) != order.end() && at(lower) != order.end() && at(upper) > at(lower);
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A case that opens rock salt afresh and shows both lists through their
// menu items, the Browser with Option held or not.
class ListsAfterLoad : public ::testing::Test {
protected:
  void OpenRockSaltAndShowTheLists(bool option) {
    window = StartAfresh();
    ASSERT_TRUE(window);
    TheApp().OpenDocument(kExample);
    ASSERT_TRUE(window->ModelShown());
    ASSERT_NO_FATAL_FAILURE(Choose(*window, "ViewBrowser", option));
    ASSERT_NO_FATAL_FAILURE(Choose(*window, "ViewSymmetry"));
    browser = window->AtomBrowser();
    symmetry = window->SymmetryWindow();
    ASSERT_TRUE(browser && symmetry);
    ASSERT_TRUE(browser->isVisible() && symmetry->isVisible());
    ExpectListing(option, kExample);
  }

  // The lists hold the shown model's atoms (of the kind) and operations,
  // that of `file`.
  void ExpectListing(bool option, const fs::path& file) {
    ASSERT_TRUE(window->ModelShown());
    const ModelOpenGL& model = *window->View().Models[0];
    EXPECT_EQ(model.FileRef, file);
    const std::size_t atoms = (option ? model.OriginalAtoms : model.Atoms).size();
    EXPECT_EQ(browser->Model->Count(), static_cast<std::int64_t>(atoms));
    EXPECT_EQ(browser->stNumAtoms->text().toStdString(), std::to_string(atoms));
    EXPECT_EQ(symmetry->lSymmetry->rowCount(), static_cast<int>(model.Sym.Count()));
  }

  // The main window in front of the lists on screen, and active.
  void MainWindowInFront() {
    ASSERT_TRUE(BringToFront(*window));
    for (QWidget* list : {static_cast<QWidget*>(browser), static_cast<QWidget*>(symmetry)}) {
      if (!list->isVisible()) continue;
      ASSERT_TRUE(WaitFor([&] { return Above(*window, *list); }));
    }
  }

  // What the menu items show now, the Browser with Option held or not.
  std::pair<ListTexts, ListTexts> ChosenAgain(bool option) {
    Choose(*window, "ViewBrowser", option);
    Choose(*window, "ViewSymmetry");
    return {TextsOf(*browser), TextsOf(*symmetry)};
  }

  QPointer<Window> window;
  QPointer<wBrowser::wBrowser> browser;
  QPointer<wSymmetry::wSymmetry> symmetry;
  Scratch scratch;
  FakeMessages messages;
};

} // namespace

TEST_F(ListsAfterLoad, ListsOnScreenListTheNewModelAsTheirMenuItemsWouldAndStayBehind) {
  struct Case {
    const char* name;
    bool option;           // the Browser was filled with Option held
    bool browserShown;     // still on screen when the file is opened
    bool symmetryShown;
  };
  const Case cases[] = {
      {"expanded atoms", false, true, true},
      {"imported atoms", true, true, true},
      {"Browser hidden", false, false, true},
      {"Symmetry hidden", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenRockSaltAndShowTheLists(c.option));
    const ListTexts rockSaltAtoms = TextsOf(*browser);
    const ListTexts rockSaltOperations = TextsOf(*symmetry);
    // Closed by the user: hidden.
    if (!c.browserShown) browser->close();
    if (!c.symmetryShown) symmetry->close();
    ASSERT_EQ(browser->isVisible(), c.browserShown);
    ASSERT_EQ(symmetry->isVisible(), c.symmetryShown);
    ASSERT_NO_FATAL_FAILURE(MainWindowInFront());

    TheApp().OpenDocument(kSecond);
    ASSERT_TRUE(window->ModelShown());
    ASSERT_EQ(window->View().Models[0]->FileRef, kSecond);
    EXPECT_TRUE(messages.shown.empty());
    QGuiApplication::sync();  // what the program asked of the display is done
    EXPECT_EQ(browser->isVisible(), c.browserShown);
    EXPECT_EQ(symmetry->isVisible(), c.symmetryShown);
    for (QWidget* list : {static_cast<QWidget*>(browser), static_cast<QWidget*>(symmetry)}) {
      if (!list->isVisible()) continue;
      SCOPED_TRACE(list->windowTitle().toStdString());
      EXPECT_FALSE(list->isActiveWindow());
      EXPECT_TRUE(Above(*window, *list));
    }
    const ListTexts atoms = TextsOf(*browser);
    const ListTexts operations = TextsOf(*symmetry);
    // A hidden list keeps what it had.
    if (!c.browserShown) {
      EXPECT_EQ(atoms, rockSaltAtoms);
    }
    if (!c.symmetryShown) {
      EXPECT_EQ(operations, rockSaltOperations);
    }

    const auto [chosenAtoms, chosenOperations] = ChosenAgain(c.option);
    ExpectListing(c.option, kSecond);
    EXPECT_NE(chosenAtoms, rockSaltAtoms);
    EXPECT_NE(chosenOperations, rockSaltOperations);
    if (c.browserShown) {
      EXPECT_EQ(atoms, chosenAtoms);
    }
    if (c.symmetryShown) {
      EXPECT_EQ(operations, chosenOperations);
    }
  }
}

TEST_F(ListsAfterLoad, AFileThatFailsToOpenOrIsCancelledLeavesTheListsAsTheyWere) {
  struct Case {
    const char* name;
    std::string text;
    bool option;
    const char* cancelledAt;  // the task whose sheet the user cancels, or none: the file fails
  };
  const Case cases[] = {
      {"empty", "", false, nullptr},
      {"malformed", FileText(fs::path(LUMIVANE_TEST_DATA) / "INTENTIONALLY_BAD_CIF.cif"), true, nullptr},
      {"cancelled", GridCrystal(40), true, "CIF Importer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    ASSERT_NO_FATAL_FAILURE(OpenRockSaltAndShowTheLists(c.option));
    ASSERT_NO_FATAL_FAILURE(MainWindowInFront());
    TheApp().OpenDocument(kSecond);
    ExpectListing(c.option, kSecond);
    EXPECT_TRUE(messages.shown.empty());
    const ListTexts atoms = TextsOf(*browser);
    const ListTexts operations = TextsOf(*symmetry);

    const fs::path other = scratch.File(std::string(c.name) + ".cif", c.text);
    {
      const WhenTaskRuns cancel(c.cancelledAt ? c.cancelledAt : "",
                                [](ProgressWindow::ProgressWindow& sheet) { sheet.Cancel(); });
      TheApp().OpenDocument(other);
      if (c.cancelledAt) EXPECT_TRUE(cancel.Acted());
      else EXPECT_FALSE(cancel.Done());
    }
    EXPECT_EQ(messages.shown.empty(), c.cancelledAt != nullptr);  // a failure is told
    ASSERT_TRUE(window->ModelShown());
    EXPECT_EQ(window->View().Models[0]->FileRef, kSecond);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(symmetry->isVisible());
    EXPECT_EQ(TextsOf(*browser), atoms);
    EXPECT_EQ(TextsOf(*symmetry), operations);
    const auto [chosenAtoms, chosenOperations] = ChosenAgain(c.option);
    EXPECT_EQ(chosenAtoms, atoms);
    EXPECT_EQ(chosenOperations, operations);
  }
}

TEST_F(ListsAfterLoad, AnAtomListThatMemoryDoesNotSufficeForIsHiddenAsItWasAndTheModelStays) {
  struct Case {
    const char* name;
    // The list, hidden while the load ran, is filled by its menu item;
    // else the load refills it.
    bool byMenu;
  };
  const Case cases[] = {{"refill after a load", false}, {"menu item", true}};
  // 8000 atoms: the list's arrays are tens of kilobytes each.
  const fs::path grid = scratch.File("grid.cif", GridCrystal(20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    ASSERT_NO_FATAL_FAILURE(OpenRockSaltAndShowTheLists(false));
    if (c.byMenu) {
      browser->close();
      TheApp().OpenDocument(grid);
      ASSERT_TRUE(window->ModelShown());
    }
    ASSERT_NO_FATAL_FAILURE(MainWindowInFront());
    const ListTexts atoms = TextsOf(*browser);
    const QSignalSpy resetsBegun(browser->Model, &QAbstractItemModel::modelAboutToBeReset);
    const QSignalSpy resetsEnded(browser->Model, &QAbstractItemModel::modelReset);

    if (c.byMenu) {
      ASSERT_NO_FATAL_FAILURE(Choose(*window, "ViewBrowser", false, FailTheNextListAllocation));
    } else {
      // From the moment the new model is shown on, titled with the name of
      // its data (the file's name is the title while it loads).
      const auto whenShown = [](const QString& title) {
        if (title == "grid") FailTheNextListAllocation();
      };
      const QMetaObject::Connection shown = QObject::connect(window, &QWidget::windowTitleChanged, whenShown);
      TheApp().OpenDocument(grid);
      QObject::disconnect(shown);
    }
    const bool failed = countingnew::tFailFrom == 0;
    countingnew::tFailFrom = 0;
    ASSERT_TRUE(failed) << "no allocation failed";

    EXPECT_EQ(messages.shown, std::vector<std::string>{wBrowser::kNoMemoryMessage});
    ASSERT_TRUE(window->ModelShown());
    EXPECT_EQ(window->View().Models[0]->FileRef, grid);
    EXPECT_EQ(window->Title(), "grid");
    // Hidden, and never left between a reset's start and its end.
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(resetsBegun.count(), resetsEnded.count());
    EXPECT_EQ(browser->lBrowser->verticalHeader()->count(), browser->Model->rowCount());
    EXPECT_EQ(TextsOf(*browser), atoms);
    EXPECT_FALSE(browser->lBrowser->grab().isNull());
    // The symmetry list is filled all the same, as its menu item fills it.
    EXPECT_TRUE(symmetry->isVisible());
    const ListTexts operations = TextsOf(*symmetry);

    // With the memory there, the menu items list the model.
    const ListTexts chosenOperations = ChosenAgain(false).second;
    ExpectListing(false, grid);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(chosenOperations, operations);
  }
}
