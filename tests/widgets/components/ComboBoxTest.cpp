// Combo boxes: the two joined buttons, items and a selection held until the first opening, the list on the
// overlay (below, above, divided by the pixel density), clicks outside it, type-ahead and Enter from SDL keys,
// and what a choice, a wipe or the removal from the stage leave behind.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/PushButton.hpp"

namespace combo_box_test {

using com::corvix::components::ComboBox;
using com::corvix::components::ComboBoxOpenPosition;
using com::corvix::components::Component;
using com::corvix::components::List;
using com::corvix::components::ListItem;
using platform::display::Sprite;
using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

// Each call returns a new list with one Dynamic per string, in the order given, for passing to
// ComboBox::create as the items a box is made with.
Dynamic::ListPtr texts(const std::vector<std::string>& values) {
  auto items = Dynamic::makeList();
  for (const auto& v : values) items->push_back(Dynamic(v));
  return items;
}

// Boxes go into holder_ and their lists open on RunState::overlay, both on the stage of one
// headless application. Mouse and key input goes through that application, except where a test
// calls the stage or the box directly.
class ComboBoxTest : public testsupport::WidgetKitTest {
 protected:
  // The overlay is added after the holder, so it is the later child of the stage and an open list
  // lies in front of the boxes.
  void SetUp() override {
    WidgetKitTest::SetUp();
    holder_ = std::make_shared<Sprite>();
    app_.stage()->addChild(holder_);
    RunState::overlay = std::make_shared<Sprite>();
    app_.stage()->addChild(RunState::overlay);
  }
  // The overlay and the density are globals that outlive the fixture. Without this reset a density
  // of 2, or the overlay of a finished test, would reach the next one.
  void TearDown() override {
    RunState::overlay = nullptr;
    RunState::screenDensity = 1.0;
    WidgetKitTest::TearDown();
  }

  // A box on the stage that counts the "select" events it passes on.
  std::shared_ptr<ComboBox> box(double x = 10, double y = 10, const std::string& label = "Pick", int width = 100,
                                int height = 20) {
    auto b = ComboBox::create(holder_, x, y, label, nullptr, width, height);
    // One counter serves every box a test makes this way, so a test with several boxes must reset
    // it or count on from the earlier total. Boxes made straight through ComboBox::create are not
    // counted.
    b->addEventListener(Event::SELECT, Listener([this](Event&) { ++selects_; }));
    // Runs the draws queued by building the box, so that a test starts from a box that has been
    // drawn.
    Component::drawAll();
    return b;
  }
  // Clicks the middle of the box's drop button.
  void clickDrop(const ComboBox& b) {
    // The middle is taken in the button's own coordinates and then mapped to the stage. For the
    // default box at (10, 10), 100 by 20, the button starts at x 80 and is 20 wide, so the click
    // lands at (10 + 80 + 10, 10 + 10) = (100, 20).
    const auto& drop = b.get_dropDownButton();
    const auto p = drop->localToGlobal({drop->get_width() / 2, drop->get_height() / 2});
    pointer_.click(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // Sends a full press and release. The event starts zeroed, so no modifier is set, and the
  // release reuses the same key symbol and scancode.
  void sdlKey(SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    app_.handleEvent(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    app_.handleEvent(e);
  }
  // Frames until the search text is cleared, at most two seconds' worth.
  bool searchClears(const ComboBox& b) {
    // Stops at the first frame that finds the text empty. The limit of 240 frames makes a search
    // that is never cleared fail the caller's assertion instead of hanging the test.
    for (int i = 0; i < 240 && !b.searchTerm.empty(); ++i) app_.stepFrame();
    return b.searchTerm.empty();
  }
  static std::string caption(const ComboBox& b) { return b.get_labelButton()->get_label(); }

  // Must be declared before pointer_, which is built from it. Members are destroyed in reverse
  // order, so the application also outlives the pointer and the holder.
  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
  std::shared_ptr<Sprite> holder_;
  int selects_ = 0;
};

TEST_F(ComboBoxTest, TwoJoinedButtonsFillTheBox) {
  struct Case {
    std::string label;
    int width, height;
    double labelWidth, dropX, caption;
  };
  // The drop button is a square as wide as the box is high, so it starts at width − height: 190 −
  // 32 = 158. The label button is one pixel wider than that, 159, so the two overlap by a pixel
  // and share an edge. The caption is 5 less than its button: 159 − 5 = 154, and 81 − 5 = 76 for
  // the smaller box.
  for (const Case& c : {Case{"Select Font", 190, 32, 159, 158, 154}, Case{"", 100, 20, 81, 80, 76}}) {
    SCOPED_TRACE(c.label);
    const auto b = box(0, 0, c.label, c.width, c.height);
    const auto& label = b->get_labelButton();
    const auto& drop = b->get_dropDownButton();
    EXPECT_EQ(label->get_x(), 0);
    EXPECT_EQ(label->get_width(), c.labelWidth);
    EXPECT_EQ(label->get_height(), c.height);
    EXPECT_EQ(drop->get_x(), c.dropX);
    EXPECT_EQ(drop->get_width(), c.height);
    EXPECT_EQ(drop->get_height(), c.height);
    EXPECT_EQ(label->get_caption()->get_width(), c.caption);
    EXPECT_EQ(caption(*b), c.label);
    EXPECT_EQ(drop->get_label(), "+");
    EXPECT_EQ(b->getChildAt(0), label);
    EXPECT_EQ(b->getChildAt(1), drop);
    using com::corvix::components::CornerStyle;
    // Corners are square where the two buttons meet and round on the outside, which makes the pair
    // look like one control.
    EXPECT_EQ(label->slicedRect->corners.topRight, CornerStyle::Square);
    EXPECT_EQ(label->slicedRect->corners.topLeft, CornerStyle::Round);
    EXPECT_EQ(drop->slicedRect->corners.bottomLeft, CornerStyle::Square);
    EXPECT_EQ(drop->slicedRect->corners.bottomRight, CornerStyle::Round);
  }
}

TEST_F(ComboBoxTest, TheFirstOpeningSizesTheListByItsRows) {
  struct Case {
    int items, visible, maxListHeight;
    double height;
    int rows;
  };
  // A row is 32 high, and the list is as high as its rows, up to the visible count and then
  // maxListHeight. Ten items with six visible give 6 × 32 = 192. No items still give one blank row
  // of 32. Four items need 128 but are cut to 100, and all four rows are still made.
  for (const Case c : {Case{10, 6, 300, 192, 6}, Case{3, 6, 300, 96, 3}, Case{0, 6, 300, 32, 1},
                       Case{10, 2, 300, 64, 2}, Case{4, 6, 100, 100, 4}}) {
    SCOPED_TRACE(testing::Message() << c.items << " items, " << c.visible << " rows, at most " << c.maxListHeight);
    const auto b = box();
    b->maxListHeight = c.maxListHeight;
    b->set_numVisibleItems(c.visible);
    for (int i = 0; i < c.items; ++i) b->addItem(Dynamic(i));
    clickDrop(*b);
    ASSERT_TRUE(b->get_list());
    EXPECT_TRUE(b->get_isOpen());
    EXPECT_EQ(b->get_list()->get_parent(), RunState::overlay);
    EXPECT_EQ(b->get_list()->get_height(), c.height);
    EXPECT_EQ(b->get_list()->get_width(), 100);
    // The list's own limit depends on the visible count and not on the items: with three items and
    // six visible rows it is still min(300, 192) = 192.
    EXPECT_EQ(b->get_list()->maxHeight, std::min<int>(c.maxListHeight, c.visible * 32));
    EXPECT_EQ(b->get_list()->get_itemHolder()->get_numChildren(), c.rows);
    EXPECT_EQ(b->get_dropDownButton()->get_label(), "-");
    EXPECT_TRUE(b->get_pendingItems().empty());
    // The second click on the button closes the list by taking it off the overlay. The box keeps
    // the list object, which is why get_list() can still be asked for its parent.
    clickDrop(*b);
    EXPECT_FALSE(b->get_isOpen());
    EXPECT_EQ(b->get_list()->get_parent(), nullptr);
  }
  const auto b = box();
  // The setter returns the value it was given, while the stored count never drops below 1 here: 0
  // goes in, 0 comes back and 1 is kept.
  EXPECT_EQ(b->set_numVisibleItems(0), 0);
  EXPECT_EQ(b->get_numVisibleItems(), 1);
}

TEST_F(ComboBoxTest, PendingItemsMoveInWithOneRebuildOfTheRows) {
  const auto b = box();
  int rowsMade = 0;
  // Replaces the row factory with one that counts its calls and then builds an ordinary row, so
  // that the number of rebuilds can be measured.
  b->set_listItemClass([&](const auto& parent, double x, double y, const Dynamic& data, int w, int h) {
    ++rowsMade;
    return ListItem::create(parent, x, y, data, w, h);
  });
  b->set_alternateRows(true);  // looks chosen before the list exists reach it
  b->set_selectedColor(0x102030);
  for (int i = 0; i < 200; ++i) b->addItem(Dynamic(i));
  // The first call removes by value and the second by position. Item 0 goes, then item 1, which
  // has moved to the front, so 198 of the 200 remain and the first is 2.
  b->removeItem(Dynamic(0));
  b->removeItemAt(0);
  b->removeItemAt(500);  // not there: nothing
  clickDrop(*b);
  const auto& items = *b->get_list()->get_items();
  ASSERT_EQ(items.size(), 198u);
  EXPECT_EQ(items.front(), Dynamic(2));
  EXPECT_EQ(items.back(), Dynamic(199));
  EXPECT_TRUE(b->get_list()->get_alternateRows());
  EXPECT_EQ(b->get_list()->get_selectedColor(), 0x102030);
  // The empty list's blank row, then one set of six: not a rebuild per item.
  EXPECT_LE(rowsMade, 1 + 6 + 6);
}

// What a box holds, asked before its list exists: the items it was made with and those added since.
TEST_F(ComboBoxTest, ItHoldsTheItemsItWasMadeWithAndThoseAddedBeforeItsListExists) {
  auto given = Dynamic::makeList();
  given->push_back(Dynamic("Meadow"));
  const auto b = ComboBox::create(holder_, 0, 0, "Pick", given, 100, 20);
  b->addItem(Dynamic("Cavern"));
  // Guards the point of the test: with no list yet, the answers below have to come from the
  // constructor's items and the pending ones.
  ASSERT_FALSE(b->get_list());
  EXPECT_TRUE(b->holdsText("Meadow"));
  EXPECT_TRUE(b->holdsText("Cavern"));
  EXPECT_FALSE(b->holdsText("Desert"));
  clickDrop(*b);
  ASSERT_TRUE(b->get_list());
  EXPECT_TRUE(b->holdsText("Meadow"));
  EXPECT_TRUE(b->holdsText("Cavern"));
}

TEST_F(ComboBoxTest, ASelectionBeforeTheFirstOpeningWaitsForTheList) {
  {
    const auto b = box();
    for (const char* t : {"zero", "one", "two", "three"}) b->addItem(Dynamic(t));
    b->set_selectedIndex(3);
    // The getter does not report the waiting index. It gives 0 until the list exists, and the
    // caption stays at the default label.
    EXPECT_EQ(b->get_selectedIndex(), 0);
    EXPECT_EQ(caption(*b), "Pick");
    clickDrop(*b);
    // The opening applies the waiting index, which sends the one select event and sets the
    // caption.
    EXPECT_EQ(selects_, 1);
    EXPECT_EQ(b->get_selectedIndex(), 3);
    EXPECT_EQ(caption(*b), "three");
    EXPECT_TRUE(b->get_isOpen());  // the selection came before the opening
  }
  // The second box counts into the same member, so the first box's event has to be cleared.
  selects_ = 0;
  {
    const auto b = box();
    const Dynamic named = Dynamic::record({{"label", "Named"}});
    b->addItem(Dynamic("other"));
    b->addItem(named);
    b->set_selectedItem(named);
    // Unlike an index, an item set before the first opening shows at once: the caption takes the
    // record's label field and the getter returns the item.
    EXPECT_EQ(caption(*b), "Named");
    EXPECT_EQ(b->get_selectedItem(), named);
    clickDrop(*b);
    EXPECT_EQ(selects_, 2);
    EXPECT_EQ(b->get_list()->get_selectedIndex(), 1);
    // With a list: two events, and an open list closes.
    b->set_selectedItem(Dynamic("other"));
    EXPECT_EQ(selects_, 4);
    EXPECT_FALSE(b->get_isOpen());
    EXPECT_EQ(caption(*b), "other");
  }
}

TEST_F(ComboBoxTest, PendingItemEditsBeforeTheFirstOpening) {
  const auto b = ComboBox::create(holder_, 0, 0, "Pick", texts({"from constructor"}));
  TraceCapture traces;
  b->addItem(Dynamic("a"));
  b->addItemAt(Dynamic("b"), 0);
  EXPECT_TRUE(traces.contains("ERROR - LIST IS NULL! add to pending item"));
  // Position 0 is ignored while there is no list: "b" lands after "a", and the trace above is the
  // only sign of it.
  EXPECT_EQ(b->get_pendingItems(), (std::vector<Dynamic>{Dynamic("a"), Dynamic("b")}));
  b->selectLabel("a");  // dropped without a list
  // Clears only the pending items. The constructor's item is held apart from them and is the one
  // row of the list when it opens.
  b->removeAll();
  EXPECT_TRUE(b->get_pendingItems().empty());
  clickDrop(*b);
  EXPECT_EQ(*b->get_list()->get_items(), (Dynamic::List{Dynamic("from constructor")}));
  // No row is selected, because the earlier selectLabel was not kept for the opening.
  EXPECT_EQ(b->get_list()->get_selectedIndex(), -1);
}

TEST_F(ComboBoxTest, TypeAheadFromSdlKeysMovesTheSelectionAndEnterConfirmsIt) {
  const auto b = box();
  for (const char* t : {"Apple", "banana", "Blueberry"}) b->addItem(Dynamic(t));
  clickDrop(*b);
  const auto& list = b->get_list();
  sdlKey(SDLK_b, SDL_SCANCODE_B);
  EXPECT_EQ(list->get_selectedIndex(), 1);  // banana: the first prefix match, whatever the case
  sdlKey(SDLK_l, SDL_SCANCODE_L);
  EXPECT_EQ(b->searchTerm, "bl");
  EXPECT_EQ(list->get_selectedIndex(), 2);
  // The old text has to go first, otherwise the next key would extend "bl" to "bla" instead of
  // starting a new search with "a".
  ASSERT_TRUE(searchClears(*b));  // a second without keys
  sdlKey(SDLK_a, SDL_SCANCODE_A);
  EXPECT_EQ(list->get_selectedIndex(), 0);
  sdlKey(SDLK_x, SDL_SCANCODE_X);  // "ax" matches nothing: Apple stays
  EXPECT_EQ(list->get_selectedIndex(), 0);
  // Typing moves only the list's selection. The event, the caption and the closing all wait for
  // Enter.
  EXPECT_EQ(selects_, 0);
  EXPECT_EQ(caption(*b), "Pick");
  EXPECT_TRUE(b->get_isOpen());

  sdlKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
  EXPECT_EQ(selects_, 1);
  EXPECT_EQ(caption(*b), "Apple");
  EXPECT_FALSE(b->get_isOpen());
  EXPECT_EQ(list->get_parent(), nullptr);
  // The choice ends the opening: later keys reach nothing and no timer runs.
  EXPECT_FALSE(b->isListeningToStage());
  EXPECT_FALSE(b->timer);
  sdlKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
  sdlKey(SDLK_b, SDL_SCANCODE_B);
  EXPECT_EQ(selects_, 1);
  // Had the "b" key still been heard, the selection would have moved to banana at index 1.
  EXPECT_EQ(list->get_selectedIndex(), 0);
}

TEST_F(ComboBoxTest, EnterWithoutASelectionClosesOnTheDefaultLabel) {
  const auto b = box();
  b->addItem(Dynamic("only"));
  clickDrop(*b);
  sdlKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
  // Enter sends the select event even when no row is selected, so a listener must be ready for a
  // box with no choice made.
  EXPECT_EQ(selects_, 1);
  EXPECT_FALSE(b->get_isOpen());
  EXPECT_EQ(caption(*b), "Pick");
}

TEST_F(ComboBoxTest, CharacterCodesNoTextCanHoldAppendNothing) {
  const auto b = box();
  b->addItem(Dynamic("x"));
  clickDrop(*b);
  // Zero, both ends of the surrogate range, the first value past U+10FFFF and the largest 32-bit
  // value: none is a character that UTF-8 text can carry here. The code goes straight to the stage
  // as the third argument.
  for (std::uint32_t code : {0u, 0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    app_.stage()->onKey(true, 0, code, 0, false, false, false);
    EXPECT_EQ(b->searchTerm, "") << code;
  }
  app_.stage()->onKey(true, 0, 0xE9, 0, false, false, false);  // é
  // The search text is UTF-8, so the single code 0xE9 adds two bytes. It matches no item, and the
  // box stays open.
  EXPECT_EQ(b->searchTerm, "\xC3\xA9");
  EXPECT_TRUE(b->get_isOpen());
}

TEST_F(ComboBoxTest, ClicksJustAboveTheListCountAsInsideAndOthersClose) {
  const auto b = box(10, 100);  // 20 high: the list opens at y 120
  for (int i = 0; i < 3; ++i) b->addItem(Dynamic(i));
  clickDrop(*b);
  const auto& list = b->get_list();
  ASSERT_EQ(list->get_y(), 120);
  int later = 0;
  // Priority −1 places this listener after those of the default priority 0, so it counts only the
  // clicks the box lets through.
  const auto laterSub = app_.stage()->subscribe(MouseEvent::CLICK, Listener([&](Event&) { ++later; }), false, -1);
  pointer_.click(50, 120 - 25);  // 5 px above the box, within the list's width
  EXPECT_TRUE(b->get_isOpen());
  EXPECT_EQ(later, 1);
  // At y 80 the click is 40 above the list's top and counts as outside, while 25 above still
  // counted as inside.
  pointer_.click(50, 120 - 40);
  EXPECT_FALSE(b->get_isOpen());
  EXPECT_EQ(later, 1);  // the closing click goes no further
  EXPECT_FALSE(b->isListeningToStage());
}

TEST_F(ComboBoxTest, TheListOpensAtTheBoxCornerDividedByTheDensity) {
  struct Case {
    ComboBoxOpenPosition position;
    double density;
    double x, y;
  };
  // The box at (200, 80), 20 high, three rows of 32.
  for (const Case c : {Case{ComboBoxOpenPosition::BOTTOM, 1, 200, 100}, Case{ComboBoxOpenPosition::BOTTOM, 2, 100, 50},
                       Case{ComboBoxOpenPosition::TOP, 1, 200, 80 - 96}}) {
    SCOPED_TRACE(c.density);
    RunState::screenDensity = c.density;
    const auto b = box(200, 80);
    b->set_openPosition(c.position);
    for (int i = 0; i < 3; ++i) b->addItem(Dynamic(i));
    TraceCapture traces;
    // The handler is called directly, so the position is tested without a pointer click.
    b->onDropDown(*std::make_shared<Event>(MouseEvent::CLICK));
    EXPECT_EQ(b->get_list()->get_x(), c.x);
    EXPECT_EQ(b->get_list()->get_y(), c.y);
    EXPECT_TRUE(traces.contains("OPEN LIST at x:"));
    // The list has to be the overlay's last child, in front of whatever else is there.
    EXPECT_EQ(RunState::overlay->getChildAt(RunState::overlay->get_numChildren() - 1), b->get_list());
    b->removeList();
  }
}

TEST_F(ComboBoxTest, AClickOnARowChoosesAndEndsTheOpening) {
  const auto b = box(10, 10);
  for (const char* t : {"first", "second"}) b->addItem(Dynamic(t));
  clickDrop(*b);
  Component::drawAll();
  // The box ends at y 30 and the list starts there, so the second row covers y 62 to 94 and the
  // click at 72 falls inside it.
  pointer_.click(40, 30 + 32 + 10);  // the second row
  EXPECT_EQ(selects_, 1);
  EXPECT_EQ(caption(*b), "second");
  EXPECT_FALSE(b->get_isOpen());
  EXPECT_FALSE(b->isListeningToStage());
  // Reopened, the list keeps its selection.
  clickDrop(*b);
  EXPECT_EQ(b->get_list()->get_selectedIndex(), 1);
}

TEST_F(ComboBoxTest, WipingOrLeavingTheStageClosesAnOpenList) {
  const auto b = box();
  b->addItem(Dynamic("a"));
  clickDrop(*b);
  // A weak pointer, since a shared one held by the test would itself keep the list alive and spoil
  // the check below.
  const std::weak_ptr<List> first = b->get_list();
  b->wipeList();
  EXPECT_EQ(RunState::overlay->get_numChildren(), 0);
  EXPECT_FALSE(b->isListeningToStage());
  EXPECT_FALSE(b->get_list());
  // Empties the draw queue first, so that a draw still waiting cannot be what holds the list.
  Component::drawAll();
  EXPECT_TRUE(first.expired());  // nothing keeps the forgotten list
  clickDrop(*b);  // a new list from the constructor's (absent) items
  // Item "a" had moved from the pending items into the first list and was lost with it, so wiping
  // does not bring added items back.
  EXPECT_TRUE(b->get_list()->get_items()->empty());
  EXPECT_TRUE(b->get_isOpen());
  holder_->removeChild(b);
  EXPECT_FALSE(b->get_isOpen());
  EXPECT_EQ(RunState::overlay->get_numChildren(), 0);
  EXPECT_FALSE(b->isListeningToStage());
}

TEST_F(ComboBoxTest, ABoxDroppedWhileOpenTakesItsListAlongAtTheNextFrame) {
  // In a container that sends no removal events.
  const auto quiet = std::make_shared<ui::SimpleSprite>();
  holder_->addChild(quiet);
  auto b = ComboBox::create(quiet, 10, 10, "Pick");
  b->addItem(Dynamic("a"));
  Component::drawAll();
  clickDrop(*b);
  ASSERT_EQ(RunState::overlay->get_numChildren(), 1);
  quiet->removeChild(b);
  // The container told the box nothing, so the list is still on the overlay although its box has
  // left the stage.
  EXPECT_EQ(RunState::overlay->get_numChildren(), 1);
  Component::drawAll();
  const std::weak_ptr<ComboBox> gone = b;
  b.reset();
  // Neither the open list nor the stage's listeners may own the box. A strong reference from
  // either would keep it alive here.
  ASSERT_TRUE(gone.expired());
  // Its destructor leaves the overlay alone; the list sees at the next frame that its box has gone.
  EXPECT_EQ(RunState::overlay->get_numChildren(), 1);
  app_.stepFrame();
  EXPECT_EQ(RunState::overlay->get_numChildren(), 0);
  pointer_.click(300, 250);  // no listener of the dropped box is left to run
}

}  // namespace combo_box_test
