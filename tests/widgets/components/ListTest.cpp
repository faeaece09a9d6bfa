// Lists: the height and row count taken from the items, scrolling the selection into view, the wheel, clicks on
// rows (also on a row past the last item), replacing the items, and what a row shows for odd items.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "render/RenderTestSupport.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/ListItem.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/ScrollSlider.hpp"

namespace list_test {

using com::corvix::components::Component;
using com::corvix::components::List;
using com::corvix::components::ListItem;
using platform::display::MouseButton;
using platform::display::Sprite;
using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

// Makes items "item 0" to "item count - 1", so a row's text tells which item it shows. A count of
// 0 gives an empty list, not a null one.
Dynamic::ListPtr numbered(int count) {
  auto items = Dynamic::makeList();
  for (int i = 0; i < count; ++i) items->push_back(Dynamic("item " + std::to_string(i)));
  return items;
}

// Returns the row widgets from top to bottom as plain pointers that own nothing. They are good
// only until the list rebuilds its rows, so tests fetch them again after such a change.
std::vector<ListItem*> rowsOf(const List& list) {
  std::vector<ListItem*> rows;
  const auto& holder = list.get_itemHolder();
  for (int i = 0; i < holder->get_numChildren(); ++i) rows.push_back(dynamic_cast<ListItem*>(holder->getChildAt(i).get()));
  return rows;
}

// The texts the rows show after the next draw pass.
std::vector<std::string> shown(const List& list) {
  // Selections and new items reach the rows in the draw, so the texts are read after it. Calling
  // this therefore also carries out whatever is waiting in the draw queue.
  Component::drawAll();
  std::vector<std::string> texts;
  for (auto* row : rowsOf(list)) texts.push_back(row->get_label()->get_text());
  return texts;
}

// Both ends are included, so (0, 9) gives ten texts, as many as a full list has rows.
std::vector<std::string> itemTexts(int from, int to) {
  std::vector<std::string> texts;
  for (int i = from; i <= to; ++i) texts.push_back("item " + std::to_string(i));
  return texts;
}

// Puts a list on the stage with counters on the holder around it. A counter that stays at 0 shows
// that the list kept an event to itself, since the holder would otherwise see it bubble past.
class ListTest : public testsupport::WidgetKitTest {
 protected:
  // A list at (10, 20) on the stage, in a holder that counts the clicks and wheel turns reaching it.
  std::shared_ptr<List> listOnStage(const Dynamic::ListPtr& items, int width = 200) {
    holder_ = std::make_shared<Sprite>();
    app_.stage()->addChild(holder_);
    holder_->addEventListener(MouseEvent::CLICK, Listener([this](Event&) { ++parentClicks_; }));
    holder_->addEventListener(MouseEvent::MOUSE_WHEEL, Listener([this](Event&) { ++parentWheels_; }));
    // The list stands at (10, 20) and its rows are 32 high, so row n starts at stage y 20 + n *
    // 32. The tests work out their click positions from this.
    auto list = List::create(holder_, 10, 20, items, width);
    list->addEventListener(Event::SELECT, Listener([this](Event&) { ++selects_; }));
    // Lays out the rows before a test sends the mouse to them.
    Component::drawAll();
    return list;
  }
  // Takes stage coordinates. The move comes first, so the pointer is already over the target when
  // the button goes down, as with a real mouse.
  void click(double x, double y) {
    app_.stage()->onMouseMove(x, y);
    app_.stage()->onMouseButton(x, y, MouseButton::Left, true);
    app_.stage()->onMouseButton(x, y, MouseButton::Left, false);
  }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  std::shared_ptr<Sprite> holder_;
  int parentClicks_ = 0;
  int parentWheels_ = 0;
  int selects_ = 0;
};

TEST_F(ListTest, HeightAndRowsFollowTheItemsUpToMaxHeight) {
  struct Case {
    int items, width;
    double wantWidth, wantHeight;
    std::size_t rows;
  };
  // Three items need 3 * 32 = 96 pixels. Twenty would need 640 and are held to 300, where 300 / 32
  // = 9.375 makes ten rows, the last one cut off. Ten thousand items still make only ten rows. An
  // empty list keeps one row, and a width of 0 becomes 100.
  for (const Case c : {Case{3, 200, 200, 96, 3}, Case{20, 200, 200, 300, 10}, Case{0, 200, 200, 32, 1},
                       Case{0, 0, 100, 32, 1}, Case{10000, 200, 200, 300, 10}}) {
    SCOPED_TRACE(testing::Message() << c.items << " items, width " << c.width);
    const auto list = List::create(nullptr, 0, 0, numbered(c.items), c.width);
    Component::drawAll();
    EXPECT_EQ(list->get_width(), c.wantWidth);
    EXPECT_EQ(list->get_height(), c.wantHeight);
    EXPECT_EQ(rowsOf(*list).size(), c.rows);
    EXPECT_EQ(list->get_panel()->get_height(), c.wantHeight);
    // The scroll bar takes the rightmost 18 pixels.
    EXPECT_EQ(list->get_scrollbar()->get_x(), c.wantWidth - 18);
    // The thumb shows the visible share; an empty list's fills the bar.
    const double share = c.items == 0 ? 1.0 : std::min(1.0, c.wantHeight / (c.items * 32.0));
    // For twenty items the share is 300 / 640 = 0.46875. Three items fit completely and give 1.
    EXPECT_DOUBLE_EQ(list->get_scrollbar()->get_scrollSlider()->get_thumbPercent(), share);
  }
}

TEST_F(ListTest, SelectingScrollsTheSelectionIntoViewAtTheNextDraw) {
  const auto list = List::create(nullptr, 0, 0, numbered(20), 200);
  EXPECT_EQ(shown(*list), itemTexts(0, 9));
  struct Step {
    int select;
    int first, last;
  };
  // The view moves no further than needed. Going down, the selection becomes the last of ten rows:
  // 10 gives a first row of 10 - 10 + 1 = 1, and 15 gives 6. Going up to 3 from there, the
  // selection becomes the first row.
  for (const Step s : {Step{10, 1, 10}, Step{15, 6, 15}, Step{3, 3, 12}}) {
    list->set_selectedIndex(s.select);
    EXPECT_EQ(shown(*list), itemTexts(s.first, s.last)) << "after selecting " << s.select;
    const auto rows = rowsOf(*list);
    // A row is reused for different items, so its selected flag has to follow the item it shows
    // now. All rows are checked, not just the selected one.
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i]->get_selected(), s.first + static_cast<int>(i) == s.select) << "row " << i;
  }
  // Removing the selected last item moves the selection to the new last one.
  list->set_selectedIndex(19);
  list->removeItemAt(19);
  Component::drawAll();
  EXPECT_EQ(list->get_selectedIndex(), 18);
  EXPECT_EQ(list->get_selectedItem(), Dynamic("item 18"));
}

TEST_F(ListTest, SelectionSettersSendSelectAsOftenAsTheyDo) {
  const auto list = List::create(nullptr, 0, 0, numbered(20), 200);
  int selects = 0;
  list->addEventListener(Event::SELECT, Listener([&](Event&) { ++selects; }));
  // An index past the end is stored as -1, and SELECT is sent all the same.
  EXPECT_EQ(list->set_selectedIndex(25), 25);  // evaluates to the argument
  EXPECT_EQ(list->get_selectedIndex(), -1);
  EXPECT_EQ(selects, 1);
  // Selecting by item sends SELECT twice, so the count goes from 1 to 3. The absent item and
  // selectLabel below add two each as well.
  list->set_selectedItem(Dynamic("item 4"));
  EXPECT_EQ(list->get_selectedIndex(), 4);
  EXPECT_EQ(selects, 3);
  list->set_selectedItem(Dynamic("absent"));
  EXPECT_EQ(list->get_selectedIndex(), -1);
  EXPECT_EQ(selects, 5);
  list->selectLabel("item 7");
  EXPECT_EQ(list->get_selectedIndex(), 7);
  EXPECT_EQ(selects, 7);
  // Moves the view at once (within the range of the last draw) and tells nobody.
  Component::drawAll();
  // Item 15 becomes the last of ten rows, so the scroll value is 15 - 10 + 1 = 6. It is read
  // without another draw, because the view moves within the call.
  list->selectWithoutClosing(Dynamic("item 15"));
  EXPECT_EQ(list->get_selectedIndex(), 15);
  EXPECT_EQ(list->get_scrollbar()->get_value(), 6);
  list->selectWithoutClosing(Dynamic("absent"));
  EXPECT_EQ(list->get_selectedIndex(), -1);
  EXPECT_EQ(selects, 7);
}

TEST_F(ListTest, WheelScrollsTwoItemsANotchWithinTheRangeAndStopsThere) {
  const auto list = listOnStage(numbered(20));
  const double x = 60, y = 100;  // over the rows
  app_.stage()->onMouseMove(x, y);
  app_.stage()->onMouseWheel(x, y, -1);
  EXPECT_EQ(shown(*list).front(), "item 2");
  // Far more turning than the list has items, so the value has to stop at the end of its range.
  for (int i = 0; i < 10; ++i) app_.stage()->onMouseWheel(x, y, -3);
  EXPECT_EQ(list->get_scrollbar()->get_value(), 11);  // 20 − floor(300 / 32)
  auto atEnd = itemTexts(11, 19);
  // From item 11 on there are nine items left for ten rows, so the last row is blank.
  atEnd.push_back("");  // the tenth, partly visible row
  EXPECT_EQ(shown(*list), atEnd);
  // A delta of 0 goes the same way as a positive one: two items up, from 11 to 9.
  app_.stage()->onMouseWheel(x, y, 0);  // no delta counts as upward
  EXPECT_EQ(list->get_scrollbar()->get_value(), 9);
  // Not even the turns made at the end of the range are passed on to the holder.
  EXPECT_EQ(parentWheels_, 0);
}

// The rows keep their texts' layouts and their pictures' outlines from one notch to the next: items whose texts
// changed while scrolled away, or while shown, come back with their new texts, drawn as a list that shows them
// from the start draws them.
TEST_F(ListTest, ItemsChangedBetweenTwoNotchesAreDrawnWithTheirNewTexts) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  // The list shares this array, so the assignments below change its items without a call to the
  // list. Nothing tells it about them until the next notch fills the rows again.
  const auto items = numbered(20);
  const auto list = listOnStage(items);
  const double x = 60, y = 100;
  app_.stage()->onMouseMove(x, y);
  app_.stage()->onMouseWheel(x, y, -1);
  EXPECT_EQ(shown(*list).front(), "item 2");
  (*items)[0] = Dynamic("a much longer text than before");  // scrolled away
  (*items)[1] = Dynamic("item 7");                          // scrolled away, the same length
  (*items)[4] = Dynamic("item");                            // shown, cut short
  app_.stage()->onMouseWheel(x, y, 1);
  // The row under the pointer is drawn lit, and the fresh list used for comparison has none, so
  // the pointer has to leave before the pictures are taken.
  app_.stage()->onMouseMove(300, 400);  // off the list: no row lit
  auto want = std::vector<std::string>{"a much longer text than before", "item 7", "item 2", "item 3", "item"};
  for (const auto& text : itemTexts(5, 9)) want.push_back(text);
  EXPECT_EQ(shown(*list), want);
  const auto rows = rowsOf(*list);
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i]->get_label()->get_textField()->get_text(), want[i]) << "row " << i;

  // Built from the same changed items at the same position, so the two pictures can be compared
  // pixel by pixel. It has no parent and thus does not cover the list under test.
  const auto fresh = List::create(nullptr, 10, 20, items, 200);
  Component::drawAll();
  // 220 by 330 takes in the whole list, which ends at x 10 + 200 and y 20 + 300.
  const auto picture = rendertest::renderToBitmap(*list, 220, 330);
  const auto expected = rendertest::renderToBitmap(*fresh, 220, 330);
  ASSERT_TRUE(picture && expected);
  int differing = 0;
  for (int py = 0; py < 330; ++py)
    for (int px = 0; px < 220; ++px) differing += picture->getPixel32(px, py) != expected->getPixel32(px, py);
  EXPECT_EQ(differing, 0);
  // The row under a click is still found on the rows' redrawn pictures.
  click(60, 20 + 4 * 32 + 10);
  EXPECT_EQ(list->get_selectedIndex(), 4);
}

TEST_F(ListTest, ClickOnARowSelectsItsItemOnceAndGoesNoFurther) {
  const auto list = listOnStage(numbered(20));
  // Moving the bar from code is followed by fillItems, which puts the items from index 4 on into
  // the rows.
  list->get_scrollbar()->set_value(4);
  list->fillItems();
  Component::drawAll();
  // Row 2 plus the scroll value 4 gives item 6.
  click(60, 20 + 2 * 32 + 10);  // the third row: item 6
  EXPECT_EQ(list->get_selectedIndex(), 6);
  EXPECT_EQ(selects_, 1);
  EXPECT_EQ(parentClicks_, 0);
  const auto rows = rowsOf(*list);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->get_selected(), i == 2) << "row " << i;
}

TEST_F(ListTest, ClickOnTheRowPastTheLastItemIsIgnored) {
  const auto list = listOnStage(numbered(20));
  // A selection is made first, so the test can show that the click leaves it alone and does not
  // clear it to -1.
  list->set_selectedIndex(19);
  Component::drawAll();
  list->get_scrollbar()->set_value(11);  // scrolled to the end: the tenth row shows nothing
  list->fillItems();
  // Selecting item 19 above has already sent SELECT, so the count starts again here.
  selects_ = 0;
  EXPECT_EQ(shown(*list).back(), "");
  // The tenth row starts 288 pixels down and the list ends at 300, so 5 pixels in is still on its
  // visible strip. It stands for item 11 + 9 = 20, one past the last.
  click(60, 20 + 9 * 32 + 5);
  EXPECT_EQ(list->get_selectedIndex(), 19);
  EXPECT_EQ(selects_, 0);
  EXPECT_EQ(parentClicks_, 0);
  EXPECT_FALSE(rowsOf(*list).back()->get_selected());
  // Item 19 is in row 19 - 11 = 8.
  EXPECT_TRUE(rowsOf(*list)[8]->get_selected());
}

// Two demands meet here: the release must not reach the holder, and yet it must end the drag. If
// the list stopped the event too early, the thumb would go on following the pointer.
TEST_F(ListTest, MouseUpOverARowEndsAThumbDragAndStaysInTheList) {
  const auto list = listOnStage(numbered(20));
  int parentUps = 0;
  holder_->addEventListener(MouseEvent::MOUSE_UP, Listener([&](Event&) { ++parentUps; }));
  const auto& slider = list->get_scrollbar()->get_scrollSlider();
  const auto thumb = slider->get_handle()->localToGlobal({5, 5});
  app_.stage()->onMouseMove(thumb.x, thumb.y);
  app_.stage()->onMouseButton(thumb.x, thumb.y, MouseButton::Left, true);
  // Makes sure a drag has begun. Without this the check after the release would also pass if the
  // press had missed the thumb.
  ASSERT_TRUE(app_.stage()->draggedSprite());
  app_.stage()->onMouseMove(60, 100);
  app_.stage()->onMouseButton(60, 100, MouseButton::Left, false);  // over a row
  EXPECT_FALSE(app_.stage()->draggedSprite());
  EXPECT_EQ(parentUps, 0);
}

TEST_F(ListTest, NewItemsGetRowsAtOnceWithoutMissingRows) {
  TraceCapture traces;
  const auto list = List::create(nullptr, 0, 0, numbered(2), 200);
  // Makes the list lower than its new items need. The ten items set next then call for more rows
  // than it has, and they must exist before they are filled.
  list->setSize(200, 200);
  list->set_items(numbered(10));
  EXPECT_EQ(shown(*list), itemTexts(0, 9));
  EXPECT_FALSE(traces.contains("null child"));
  EXPECT_EQ(list->get_height(), 300);
  // The array is shared, not copied; none counts as empty.
  const auto mine = numbered(3);
  list->set_items(mine);
  // Adds to the array held by mine as well, so its size goes from 3 to 4.
  list->addItem(Dynamic("added"));
  EXPECT_EQ(mine->size(), 4u);
  list->set_items(nullptr);
  EXPECT_EQ(shown(*list), std::vector<std::string>{""});
  EXPECT_EQ(list->get_height(), 32);
}

TEST_F(ListTest, RowsShowTextsLabelsOrTheStandardFormAndOddItemsLeaveADefinedState) {
  // Only a text label is used as the row's text. The record whose label is the number 3 is shown
  // as a whole, in the standard form.
  const Dynamic labelled = Dynamic::record({{"label", "Named"}});
  const Dynamic numberLabel = Dynamic::record({{"label", 3}});
  const Dynamic nested = Dynamic::list({Dynamic::list({1, 2}), "x"});
  const Dynamic self = Dynamic::list({});
  // The copy pushed in refers to the same list, so the list is its own first element. Turning it
  // into text has to stop somewhere; the test asks only that something is shown, not what.
  self.push(self);  // holds itself
  struct Case {
    Dynamic item;
    std::string text;
  };
  // An integer and a fraction, records, nested lists, null and bytes that are not valid UTF-8.
  // Null gives an empty row, and the invalid bytes come back unchanged.
  for (const Case& c : {Case{5, "5"}, Case{2.5, "2.5"}, Case{labelled, "Named"}, Case{numberLabel, "{label: 3}"},
                        Case{nested, "[[1,2],x]"}, Case{Dynamic(), ""}, Case{std::string("bad \xff\xfe utf"), "bad \xff\xfe utf"}}) {
    auto items = Dynamic::makeList();
    items->push_back(c.item);
    const auto list = List::create(nullptr, 0, 0, items, 200);
    EXPECT_EQ(shown(*list), std::vector<std::string>{c.text}) << c.text;
  }
  auto items = Dynamic::makeList();
  items->push_back(self);
  const auto list = List::create(nullptr, 0, 0, items, 200);
  EXPECT_FALSE(shown(*list).front().empty());
  // Comparing the contents would go round in the cycle without end, so the item is found by being
  // the same object.
  list->set_selectedItem(self);  // by identity
  EXPECT_EQ(list->get_selectedIndex(), 0);
  // A list that holds itself keeps its own reference count above zero and would not be freed at
  // the end of the test.
  self.asList()->clear();  // let the cycle go
}

TEST_F(ListTest, StripesFollowTheItemIndexWhileScrolling) {
  const auto list = List::create(nullptr, 0, 0, numbered(20), 200);
  list->set_alternateRows(true);
  list->set_alternateColor(0x123456);
  list->set_defaultColor(0xABCDEF);
  Component::drawAll();
  // The stripe belongs to the item, not to the row. With first = 1 the top row shows item 1, which
  // is odd and takes the alternate colour; counting by row would make the stripes jump while
  // scrolling.
  for (int first : {0, 1, 5}) {
    list->get_scrollbar()->set_value(first);
    list->fillItems();
    const auto rows = rowsOf(*list);
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i]->get_defaultColor(), (first + i) % 2 ? 0x123456 : 0xABCDEF) << "first " << first << " row " << i;
  }
}

TEST_F(ListTest, RebuiltRowsAreReleasedAndARowHeightThatIsNoSizeIsRefused) {
  const auto list = List::create(nullptr, 0, 0, numbered(20), 200);
  // A weak pointer watches the row without keeping it alive, so it expires once the list and the
  // draw queue have both let go.
  std::weak_ptr<platform::display::DisplayObject> oldRow = list->get_itemHolder()->getChildAt(0);
  list->set_listItemHeight(20);
  Component::drawAll();  // the draw queue lets go of the old rows
  EXPECT_TRUE(oldRow.expired());
  // 300 / 20 = 15 rows fit exactly, with none cut off.
  EXPECT_EQ(rowsOf(*list).size(), 15u);
  // Zero, a negative number and NaN cannot be used to divide the list into rows. Each is traced,
  // and the height of 20 stays.
  for (double bad : {0.0, -4.0, std::nan("")}) {
    TraceCapture traces;
    list->set_listItemHeight(bad);
    EXPECT_EQ(list->get_listItemHeight(), 20);
    EXPECT_TRUE(traces.contains("not a size"));
  }
  Component::drawAll();
}

TEST_F(ListTest, PopulateCallbackFillsAnEmptyListOnDemand) {
  int calls = 0;
  // The callback gets the list's own array and adds to it in place. It runs once, during creation,
  // and the height already reflects its items: 4 * 32 = 128.
  const auto list = List::create(nullptr, 0, 0, nullptr, 200, 0, [&](const Dynamic::ListPtr& items) {
    ++calls;
    for (int i = 0; i < 4; ++i) items->push_back(Dynamic(i));
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(list->get_height(), 128);
  EXPECT_EQ(shown(*list), (std::vector<std::string>{"0", "1", "2", "3"}));
}

}  // namespace list_test
