// The library window on a grid with the toolbar: its shape by the number of classes, the order, the pages,
// the search (one per burst, every typed character literal but the star, block names too), and a class's edit
// window opened from it and closed again, in either order of its "close" and its leaving the grid.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/content/LibraryWindow.hpp"
#include "editor/content/SettingsWindow.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Toolbar.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"

namespace library_test {

using platform::system::Clock;
using platform::system::TraceCapture;
using ui::LibraryWindow;
using ui::Toolbar;

// Puts a grid with a toolbar on a manual clock, so that time passes only when a test advances it.
// Tests fill the current world's library with addClass, then press Library through open() and read
// the window's buttons. Searches run from the timer queue and page slides from the tweens, so a
// test has to advance the clock and then run the one it waits for.
class LibraryWindowTest : public testsupport::WidgetKitTest {
 protected:
  void SetUp() override {
    WidgetKitTest::SetUp();
    RunState::WIDTH = 1280;
    RunState::HEIGHT = 720;
    RunState::editingLayer = RunState::LAYER_FG;
    Clock::setManual(true);
    grid_ = Grid::create(nullptr, 32);
    bar_ = Toolbar::create();
    // The toolbar is registered in two places, with the grid and with the editor session, and both
    // must name the same one.
    Grid::toolbar() = bar_;
    EditorSession::current()->toolbar = bar_;
    grid_->addChild(bar_);
    // The buttons ask for their pictures by id. Blank bitmaps stand in: 104 pixels wide for the
    // tool strip, 24 by 24 for the rest.
    bar_->addButtons([](const std::string& id) {
      return std::make_shared<platform::display::BitmapData>(id == "tools_strip" ? 104 : 24, 24);
    });
  }
  void TearDown() override {
    // Timers and tweens outlive a test because their queues are global. Without these resets a
    // pending search or slide could run in the next test, against a window of this one. The base
    // class is torn down last, the reverse of SetUp.
    platform::app::TimerQueue::instance().reset();
    platform::tween::Tween::reset();
    Clock::setManual(false);
    WidgetKitTest::TearDown();
  }

  std::shared_ptr<core::EntityClass> addClass(std::int32_t id, const std::string& name) {
    auto cls = core::EntityClass::create(id);
    cls->set_name(name);
    game::World::get_instance()->library->insert(cls);
    return cls;
  }
  // Numbers from 1000 up keep the names equally long, so that sorting them as text gives the order
  // of creation: 30 classes run from "Class 1000" to "Class 1029".
  void addClasses(int n) {
    for (int i = 0; i < n; ++i) addClass(100 + i, "Class " + std::to_string(1000 + i));
  }
  // The toolbar button is a toggle: pressed while the library is open, it closes it. Call this
  // only with the library closed. The result is null when another kind of window is the current
  // one.
  std::shared_ptr<LibraryWindow> open() {
    bar_->library();
    return std::dynamic_pointer_cast<LibraryWindow>(bar_->currentPop);
  }
  static std::vector<std::string> names(const LibraryWindow& window) {
    std::vector<std::string> out;
    for (const auto& b : window.classButtons) out.push_back(b->get_label());
    return out;
  }
  static void click(const std::shared_ptr<ui::IconButton>& button) {
    button->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }
  // Runs the main loop's timers for that many milliseconds on the manual clock.
  static void wait(double ms) {
    // The clock has to move first, since runDue looks at what has become due by then.
    Clock::advance(ms);
    platform::app::TimerQueue::instance().runDue();
  }
  // Types the text into the search field as a change of it.
  static void type(LibraryWindow& window, const std::string& text) {
    // The change handler is called by hand after the text is set, and that call is what schedules
    // the search.
    window.search->set_text(text);
    window.searchChange();
  }
  bool libraryActive() const { return bar_->libraryBtn->get_tag() == 1 && bar_->libraryBtn->get_selected(); }

  std::shared_ptr<Grid> grid_;
  std::shared_ptr<Toolbar> bar_;
};

TEST_F(LibraryWindowTest, ThePageShapeAndTheWindowFollowTheNumberOfClasses) {
  struct Case {
    int classes;
    double columns, rows, width, height;
    int spacer;  // 0: no search field
    int pages;
  };
  // The columns go from 2 to 5 and the rows up to 5, so a full page holds 25 classes and 30 need a
  // second page. The window is 18 wider and 74 higher than its page area: 3 columns give 3 * 104 +
  // 4 = 316 and a width of 334, 3 rows give 196 and a height of 270. Nine classes have no search
  // field, ten have one.
  const Case cases[] = {
      {0, 2, 1, 230, 142, 0, 1},  {1, 2, 1, 230, 142, 0, 1},   {9, 3, 3, 334, 270, 0, 1},
      {10, 4, 3, 438, 270, 67, 1}, {17, 5, 4, 542, 334, 170, 1}, {30, 5, 5, 542, 398, 170, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classes);
    game::World::get_instance()->library->removeAll();
    addClasses(c.classes);
    const auto window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->grid.x, c.columns);
    EXPECT_EQ(window->grid.y, c.rows);
    EXPECT_EQ(window->get_width(), c.width);
    EXPECT_EQ(window->get_height(), c.height);
    EXPECT_EQ(window->totalPages, c.pages);
    EXPECT_EQ(window->pages->get_numChildren(), c.pages);
    EXPECT_EQ(window->classButtons.size(), static_cast<std::size_t>(c.classes));
    EXPECT_EQ(window->subContainer->get_width(), c.columns * 104 + 4);
    EXPECT_EQ(window->subContainer->get_height(), c.rows * 64 + 4);
    EXPECT_EQ(static_cast<bool>(window->search), c.spacer > 0);
    if (c.spacer) {
      EXPECT_EQ(window->buttons->getChildAt(3)->get_width(), c.spacer);
      EXPECT_EQ(window->search->get_text(), "Search");
    }
    EXPECT_EQ(static_cast<bool>(window->hint), c.classes == 0);
    if (window->hint) {
      EXPECT_EQ(window->hint->get_text(), "click the grid to create some objects");
    }
    EXPECT_FALSE(window->prev->get_enabled());
    EXPECT_EQ(window->next->get_enabled(), c.pages > 1);
    // Needed before the next case as well: with the window still open, the next open() would close
    // it instead of building one for the new number of classes.
    bar_->library();  // closes it
    EXPECT_FALSE(window->get_parent());
  }
}

TEST_F(LibraryWindowTest, NamesAreSortedIgnoringCaseAndEachButtonCarriesItsClass) {
  addClass(4, "crate");
  addClass(2, "Bravo");
  addClass(3, "beta");
  addClass(1, "Alpha");
  const auto window = open();
  // An order that minded case would put "Bravo" before "beta". Ignoring case, the second letters
  // decide, e before r.
  EXPECT_EQ(names(*window), (std::vector<std::string>{"Alpha", "beta", "Bravo", "crate"}));
  // The tag is the class id, not the position: "beta" was added with id 3 and stands second.
  EXPECT_EQ(window->classButtons[1]->get_tag(), 3);
  EXPECT_EQ(window->classButtons[1]->get_name(), "iconbutton_3");
  EXPECT_EQ(window->classButtons[1]->get_labelAlign(), ui::IconButtonAlign::LabelBottom);
  EXPECT_EQ(window->classButtons[1]->labelOffset, 16);

  // Another layer's classes are not shown.
  game::World::get_instance()->library->removeAll();
  RunState::editingLayer = RunState::LAYER_BG;
  auto hill = core::EntityClass::create(9);
  hill->set_name("Hill");
  hill->bgGlobalLayer = true;
  game::World::get_instance()->library->insert(hill);
  addClass(10, "Player");
  // The window from above is still open, so this press closes it. The open() on the next line then
  // builds one for the background layer, where only the class with the global background flag
  // belongs.
  bar_->library();
  EXPECT_EQ(names(*open()), std::vector<std::string>{"Hill"});
}

TEST_F(LibraryWindowTest, PagesAreClampedAndSlideIntoView) {
  addClasses(30);
  const auto window = open();
  ASSERT_EQ(window->totalPages, 2);
  // Pages count from 0, so with two pages a request for 5 ends at 1, and the setter returns the
  // page it settled on. Likewise -1 becomes 0 further down.
  EXPECT_EQ(window->set_page(5), 1);
  EXPECT_EQ(window->get_page(), 1);
  EXPECT_TRUE(window->prev->get_enabled());
  EXPECT_FALSE(window->next->get_enabled());
  const auto shown = [&window] {
    std::vector<bool> out;
    for (int i = 0; i < window->pages->get_numChildren(); ++i) out.push_back(window->pages->getChildAt(i)->get_visible());
    return out;
  };
  EXPECT_EQ(shown(), (std::vector<bool>{true, true})) << "both drawn while the pages slide";
  Clock::advance(600);
  platform::tween::Tween::update();
  // One page further means one page width less 3 pixels: 5 * 104 + 4 - 3 = 521, so the strip goes
  // from 4 to -517.
  EXPECT_EQ(window->pages->get_x(), 4 - (5 * 104 + 4 - 3));
  EXPECT_EQ(shown(), (std::vector<bool>{false, true})) << "only the page shown once they stop";
  EXPECT_EQ(window->set_page(-1), 0);
  EXPECT_FALSE(window->prev->get_enabled());
  EXPECT_TRUE(window->next->get_enabled());
  Clock::advance(600);
  platform::tween::Tween::update();
  EXPECT_EQ(window->pages->get_x(), 4);
  // The page buttons turn one page.
  window->next->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_EQ(window->get_page(), 1);
}

class LibrarySearchTest : public LibraryWindowTest {
 protected:
  void SetUp() override {
    LibraryWindowTest::SetUp();
    // Names in pairs that a pattern would confuse: read as a pattern, "a.b" would also match
    // "axb". "Player" comes ninth and so gets id 9, which the lookup below relies on. With the
    // long name there are ten classes, enough for the search field to appear.
    const char* plain[] = {"BigCrate", "Crate", "Critter", "Rock", "C++ Boss", "CxxBoss", "a.b", "axb", "Player"};
    std::int32_t id = 1;
    for (const char* name : plain) addClass(id++, name);
    player_ = game::World::get_instance()->library->byId(9);
    auto key = std::make_shared<logic::Node>(player_, platform::Dynamic(), logic::NodeSetup{.name = "Keyboard"});
    // The node goes straight into the class's own behaviours, so that "keyboard" can find "Player"
    // although no class name contains it.
    player_->behaviors()->nodes.insert(key);
    // A name far longer than any search, with control characters in it.
    addClass(id++, std::string(100000, 'z') + "\x01\x1f" + "end");
    window_ = open();
    ASSERT_TRUE(window_ && window_->search);
  }
  // Types, lets the full delay pass so that the pending search runs, then reads the buttons. The
  // 100,000 letter name is shortened to "long" to keep failure messages readable.
  std::vector<std::string> found(const std::string& text) {
    type(*window_, text);
    wait(LibraryWindow::SEARCH_DELAY);
    std::vector<std::string> out;
    for (auto name : names(*window_)) out.push_back(name.size() > 20 ? "long" : name);
    return out;
  }
  std::shared_ptr<core::EntityClass> player_;
  std::shared_ptr<LibraryWindow> window_;
};

TEST_F(LibrarySearchTest, TheTypedTextIsLiteralButTheStarAndMatchesNamesAnywhereOrBlockNames) {
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      {"cr*", V{"BigCrate", "Crate", "Critter"}},
      {"CRATE", V{"BigCrate", "Crate"}},
      {"+", V{"C++ Boss"}},
      {"a.b", V{"a.b"}},
      {"keyboard", V{"Player"}},  // a block of the class is named so
      {"key*", V{}},              // block names are compared as typed, the star included
      {"[(", V{}},
      {"\x01", V{"long"}},
      {"*", V{"a.b", "axb", "BigCrate", "C++ Boss", "Crate", "Critter", "CxxBoss", "Player", "Rock", "long"}},
  };
  // The searches follow one another in the same window, so each must start from all classes and
  // not from what the last one left. After "[(" has found nothing, the next search still finds its
  // match.
  for (const auto& [text, want] : cases) EXPECT_EQ(found(text), want) << text;
  // A thousand stars: every class.
  EXPECT_EQ(found(std::string(1000, '*')).size(), 10u);
  EXPECT_EQ(window_->get_page(), 0);
}

TEST_F(LibrarySearchTest, ABurstOfKeysSearchesOnceAfterTheDelayWithTheTextThen) {
  // Focus empties the field of its "Search" hint, which would otherwise become part of the typed
  // text.
  window_->onSearchFocus();
  EXPECT_EQ(window_->search->get_text(), "");
  type(*window_, "c");
  wait(300);
  type(*window_, "cr");
  type(*window_, "cr*");
  EXPECT_EQ(platform::app::TimerQueue::instance().size(), 1u) << "one search pending";
  // The delay counts from the first key and later keys do not restart it: 300 and 299 make 599,
  // still nothing, and one more millisecond completes 600. The search takes the text of that
  // moment, "cr*", not the "c" that started the wait.
  wait(299);
  EXPECT_FALSE(window_->searchTerm);
  EXPECT_EQ(window_->classButtons.size(), 10u);
  wait(1);
  EXPECT_EQ(window_->searchTerm, "cr*");
  EXPECT_EQ(names(*window_), (std::vector<std::string>{"BigCrate", "Crate", "Critter"}));
  EXPECT_FALSE(window_->searchUpdatePending);

  // Leaving the field empty brings the hint back and ends the search, without a rebuild.
  window_->search->set_text("");
  window_->onSearchBlur();
  EXPECT_EQ(window_->search->get_text(), "Search");
  EXPECT_FALSE(window_->searchTerm);
  EXPECT_FALSE(window_->regex);
  // The three matches stay on show although the term is gone; ending the search on blur does not
  // itself bring back the other classes.
  EXPECT_EQ(window_->classButtons.size(), 3u);
  // A field left with text keeps it.
  window_->search->set_text("rock");
  window_->onSearchBlur();
  EXPECT_EQ(window_->search->get_text(), "rock");
}

TEST_F(LibraryWindowTest, AClassOpensItsEditWindowAndTheLibraryComesBackRebuiltWhenItCloses) {
  addClasses(30);
  // "Crate" sorts after every "Class ..." name, so it is the last of 31 buttons and lies on the
  // second page.
  auto crate = addClass(7, "Crate");
  const auto library = open();
  library->set_page(1);
  // Picked through its label: the click's target is a child of the button.
  const auto button = library->classButtons.back();
  ASSERT_EQ(button->get_tag(), 7);
  // The event bubbles from the label up to the button, so the handler has to find the class from
  // the button and not from the event's target.
  button->getLabelRef()->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK, true));
  const auto edit = std::dynamic_pointer_cast<ui::EntityWindow>(bar_->currentPop);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->get_entityClass(), crate);
  // Unlike a pop-up that a click on the grid dismisses, this one has to be closed on purpose.
  // Meanwhile the library is only hidden, and its toolbar button stays active.
  EXPECT_FALSE(edit->closeOnGridClick);
  EXPECT_FALSE(library->get_visible());
  EXPECT_TRUE(libraryActive());

  // Renamed meanwhile: the library is rebuilt on its return, on the same page, re-sorted.
  crate->set_name("Aardvark");
  // The flag asks the library to rebuild when it returns, and the rebuild resets it. "Aardvark"
  // then moves from last to first, while the page stays at 1.
  LibraryWindow::dirty = true;
  edit->onOK();
  EXPECT_TRUE(library->get_visible());
  EXPECT_EQ(bar_->currentPop, library);
  EXPECT_EQ(grid_->currentWindow, library);
  EXPECT_TRUE(libraryActive());
  EXPECT_FALSE(LibraryWindow::dirty);
  EXPECT_EQ(library->get_page(), 1);
  EXPECT_EQ(library->classButtons.front()->get_label(), "Aardvark");
}

// The class window tells its "close" before it leaves the grid: the library must come back once it has left,
// with Library active, and that close must not run a second time.
TEST_F(LibraryWindowTest, TheReturnWhenTheEditWindowTellsItsCloseBeforeLeavingTheGrid) {
  addClass(7, "Crate");
  const auto library = open();
  click(library->classButtons[0]);
  const auto edit = bar_->currentPop;
  ASSERT_TRUE(std::dynamic_pointer_cast<ui::EntityWindow>(edit));
  int closes = 0;
  edit->addEventListener(ui::PopUp::CLOSE, platform::events::Listener([&closes](platform::events::Event&) { ++closes; }));
  // Sent by hand so that the toolbar hears the close while the window still sits on the grid. It
  // has to wait for the window to leave before it brings the library back.
  edit->dispatchEvent(std::make_shared<platform::events::Event>(ui::PopUp::CLOSE));
  EXPECT_TRUE(edit->get_parent()) << "the toolbar did not close it from inside its own close";
  // The qualified name calls PopUp's own close directly, past any override in the class window.
  // The counter stays at 1, so leaving the grid does not announce a second close.
  edit->ui::PopUp::close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(edit->get_parent());
  EXPECT_TRUE(library->get_visible());
  EXPECT_EQ(bar_->currentPop, library);
  EXPECT_EQ(grid_->currentWindow, library);
  EXPECT_TRUE(libraryActive());
  // Library pressed again closes the library as usual.
  bar_->library();
  EXPECT_FALSE(library->get_parent());
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_FALSE(libraryActive());
}

TEST_F(LibraryWindowTest, TheToolbarClosingTheEditWindowTakesTheHiddenLibraryAlong) {
  addClass(7, "Crate");
  const auto library = open();
  click(library->classButtons[0]);
  // Closing the class window normally brings the library back. Here another window takes its
  // place, so the hidden library must leave the grid too, or it would remain there with no pop-up
  // state pointing to it.
  bar_->settings();
  EXPECT_FALSE(library->get_parent());
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::SettingsWindow>(bar_->currentPop));
  EXPECT_EQ(grid_->currentWindow, bar_->currentPop);
  EXPECT_EQ(bar_->settingsBtn->get_tag(), 1);
  EXPECT_FALSE(libraryActive());
}

TEST_F(LibraryWindowTest, WhileClonePaintingTheReturnLeavesTheLibraryHiddenAsTheOpenPopUp) {
  auto crate = addClass(7, "Crate");
  const auto library = open();
  click(library->classButtons[0]);
  // The clone is set before the edit window closes, because the return looks at it to decide
  // whether to show the library. Hidden or not, the library becomes the current pop-up again, so
  // that ending the cloning can close it.
  grid_->set_clone(crate);
  bar_->currentPop->close();
  EXPECT_FALSE(library->get_visible());
  EXPECT_EQ(bar_->currentPop, library);
  EXPECT_EQ(grid_->currentWindow, library);
  // "Done Cloning" then closes it for good.
  bar_->showDoneCloning();
  EXPECT_FALSE(library->get_parent());
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_EQ(bar_->okBtn->get_tag(), 1);
}

TEST_F(LibraryWindowTest, AButtonWhoseClassIsGoneOrNoEditWindowOpensNothing) {
  addClass(7, "Crate");
  addClass(8, "Rock");
  const auto library = open();
  // The window is not rebuilt, so the button for class 7 is still there. It carries only the id,
  // and the lookup at the click finds nothing.
  game::World::get_instance()->library->remove(7);
  TraceCapture trace;
  click(library->classButtons[0]);
  EXPECT_TRUE(trace.contains("library: class 7 is gone, nothing to edit"));
  EXPECT_EQ(bar_->currentPop, library);
  EXPECT_TRUE(library->get_visible());

  // No grid under the toolbar: no edit window comes back.
  grid_->removeChild(bar_);
  click(library->classButtons[1]);
  EXPECT_TRUE(trace.contains("library: no edit window came back for class 8"));
  EXPECT_TRUE(library->get_visible());
  EXPECT_EQ(bar_->currentPop, library);
}

}  // namespace library_test
