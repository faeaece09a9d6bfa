/*
 * Shows a long item array through a small set of reused rows. `makeListItems` derives the list's
 * height from the item count and creates the rows, and `fillItems` gives each row the item at the
 * scroll bar's value plus the row's position. Changes to the items pass through `itemsChanged`,
 * which does both at once and queues a draw; `draw` then updates the scroll bar and brings the
 * selection into view. The selection is an index into the items, not a row, so it holds while the
 * rows scroll.
 */
#include "widgets/components/List.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/ScrollSlider.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::num::toInt;

namespace {
// The slider's drop handler ends a thumb drag whose mouse-up a row keeps from the stage.
struct SliderDrop : Slider {
  using Slider::onDrop;
};
}  // namespace

std::shared_ptr<List> List::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos,
                                   double ypos, const Dynamic::ListPtr& items, int width, int height,
                                   ItemPopulateCallback itemPopulateCallback) {
  return makeWidget<List>(parent, xpos, ypos, items, width, height, std::move(itemPopulateCallback));
}

List::List(const Dynamic::ListPtr& items, int width, int height, ItemPopulateCallback itemPopulateCallback)
    : _items(items ? items : Dynamic::makeList()),
      _listItemClass(&ListItem::create),
      _defaultColor(Style::LIST_DEFAULT),
      _alternateColor(Style::LIST_ALTERNATE),
      _selectedColor(Style::LIST_SELECTED),
      _rolloverColor(Style::LIST_ROLLOVER),
      _itemPopulateCallback(std::move(itemPopulateCallback)) {
  _width = width;
  // Three items without a given height make 3 × 32 = 96; an empty list still gets one row's
  // height, 32.
  _height = height != 0 ? height : toInt(std::max<double>(1, itemCount()) * _listItemHeight);
}

List::~List() = default;

std::int32_t List::itemCount() const { return static_cast<std::int32_t>(_items->size()); }

void List::init() {
  Component::init();
  // If either side is not positive, both fall back to 100. That height is provisional, as
  // `makeListItems` below sets it from the item count.
  if (_width > 0 && _height > 0)
    setSize(_width, _height);
  else
    setSize(100, 100);
  addEventListener(MouseEvent::MOUSE_WHEEL, Listener::method(this, &List::onMouseWheel));
  addEventListener(Event::RESIZE, Listener::method(this, &List::onResize));
  makeListItems();
  fillItems();
}

void List::addChildren() {
  Component::addChildren();
  // `shared_from_this` needs a shared pointer that already owns the list, so this step cannot run
  // from the constructor.
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  _panel = Panel::create(self, 0, 0);
  _panel->set_color(_defaultColor);
  _itemHolder = std::make_shared<platform::display::Sprite>();
  // The rows' holder sits inside the panel, while the scroll bar is added to the list after the
  // panel and so lies in front of the rows.
  _panel->addChild(_itemHolder);
  _scrollbar = VScrollBar::create(self, 0, 0, Listener::method(this, &List::onScroll));
  _scrollbar->setSliderParams(0, 0, 0);
}

// Rounded up, so a row that fits only in part exists too: 300 / 32 = 9.375 gives 10 rows.
std::int32_t List::rowsForHeight() const { return toInt(std::ceil(_height / _listItemHeight)); }

std::int32_t List::firstShown() const { return toInt(_scrollbar->get_value()); }

void List::makeListItems() {
  // Asked on every rebuild that finds the array empty, so a list with a callback is offered its
  // new array again straight after `removeAll`. It runs before the count is used below.
  if (_itemPopulateCallback && _items->empty()) _itemPopulateCallback(_items);
  // The height must be settled before the rows are counted from it. Twenty items want 640 and are
  // cut to the default `maxHeight` of 300; no items still give 32.
  set_height(std::min<double>(maxHeight, toInt(std::max<double>(1, itemCount()) * _listItemHeight)));
  _panel->setSize(_width, _height);

  const Listener select = Listener::method(this, &List::onSelect);
  const Listener hole = Listener::method(this, &List::clickHole);
  while (_itemHolder->get_numChildren() > 0) {
    const auto row = _itemHolder->getChildAt(0);
    row->removeEventListener(MouseEvent::CLICK, select);
    row->removeEventListener(MouseEvent::MOUSE_UP, hole);
    _itemHolder->removeChildAt(0);
  }

  const std::int32_t rows = std::max(1, std::min(rowsForHeight(), itemCount()));
  const double width = get_width();
  for (std::int32_t i = 0; i < rows; ++i) {
    // The holder is passed as the parent, and nothing here adds the row to it. A row class must
    // attach its row there itself, or `fillItems` will not find it.
    const auto row = _listItemClass(_itemHolder, 0, i * _listItemHeight, Dynamic(), toInt(width), toInt(_listItemHeight));
    if (!row) {
      TRACE("ERROR - List: the row class made no row");
      return;
    }
    row->setSize(width, _listItemHeight);
    row->set_defaultColor(_defaultColor);
    row->set_selectedColor(_selectedColor);
    row->set_rolloverColor(_rolloverColor);
    // Priority 1 puts both handlers ahead of listeners with the default priority on the row.
    row->addEventListener(MouseEvent::CLICK, select, false, 1, true);
    row->addEventListener(MouseEvent::MOUSE_UP, hole, false, 1, true);
  }
}

void List::fillItems() {
  const std::int32_t offset = firstShown();
  const std::int32_t count = itemCount();
  const std::int32_t rows = std::min(rowsForHeight(), count);
  // A text value holds its characters in a node of its own: one empty text for every refill, not one a scroll.
  static const Dynamic empty{std::string()};
  for (std::int32_t i = 0; i < rows; ++i) {
    auto* row = i < _itemHolder->get_numChildren() ? dynamic_cast<ListItem*>(_itemHolder->getChildAt(i).get()) : nullptr;
    if (!row) {
      TRACE("ERROR! null child in list at index " + std::to_string(i));
      continue;
    }
    const std::int32_t index = offset + i;
    // The last rows can lie past the end. With 20 items and 10 rows the scroll value goes up to
    // 11, where the tenth row would show item 20; it gets the empty text instead.
    row->set_data(index < count ? (*_items)[static_cast<std::size_t>(index)] : empty);
    // Striped by item index, not by row, so an item keeps its colour while it scrolls.
    row->set_defaultColor(_alternateRows && index % 2 != 0 ? _alternateColor : _defaultColor);
    row->set_selected(index == _selectedIndex);
  }
}

void List::draw() {
  Component::draw();
  const std::int32_t count = itemCount();
  // Pulls the selection back after removals, without a "select" event; with no items it becomes
  // -1, which is none.
  _selectedIndex = std::min(_selectedIndex, count - 1);
  _panel->setSize(_width, _height);
  _panel->set_color(_defaultColor);
  _panel->drawNow();

  _scrollbar->set_x(_width - ScrollBar::SCROLL_W);
  // An empty list (or one without height) shows a full thumb.
  _scrollbar->setThumbPercent(count > 0 && _height > 0 ? _height / (count * _listItemHeight) : 1.0);
  // Rounded down, unlike the row count, so only whole rows count towards the page. For 20 items at
  // height 300 the page is 9 and the maximum 11, which lets the last item be shown whole.
  const std::int32_t page = toInt(std::floor(_height / _listItemHeight));
  _scrollbar->set_maximum(std::max(0, count - page));
  _scrollbar->set_pageSize(page);
  _scrollbar->set_height(_height);
  _scrollbar->drawNow();
  // Must follow the new scroll range. It ends in `fillItems`, and that is how a changed default or
  // alternate colour reaches the rows.
  scrollToSelection();
}

// Moves only as far as needed. With 10 rows, first item 0 and selection 15, the value becomes 15 -
// 10 + 1 = 6, which puts 15 on the last row; a selection already on a row leaves the position
// alone. No selection goes back to the top.
void List::scrollToSelection() {
  const std::int32_t rows = rowsForHeight();
  if (_selectedIndex == -1) {
    _scrollbar->set_value(0);
  } else {
    const double first = _scrollbar->get_value();
    if (first > _selectedIndex)
      _scrollbar->set_value(_selectedIndex);
    else if (_selectedIndex >= first + rows)
      _scrollbar->set_value(_selectedIndex - rows + 1);
  }
  fillItems();
}

// The rows are replaced at once, while the scroll bar's range and thumb wait for the queued draw.
void List::itemsChanged() {
  invalidate();
  makeListItems();
  fillItems();
}

void List::addItem(const Dynamic& item) {
  _items->push_back(item);
  itemsChanged();
}

void List::addItems(const std::vector<Dynamic>& items) {
  _items->insert(_items->end(), items.begin(), items.end());
  itemsChanged();
}

void List::addItemAt(const Dynamic& item, std::int32_t index) {
  // An index of -3 inserts at the front, and one past the end appends.
  index = std::clamp(index, 0, itemCount());
  _items->insert(_items->begin() + index, item);
  itemsChanged();
}

void List::removeItem(const Dynamic& item) {
  // Only the first equal item goes; duplicates after it stay, and an item that is not found
  // changes nothing.
  if (const std::int32_t index = indexOf(item); index >= 0) removeItemAt(index);
}

void List::removeItemAt(std::int32_t index) {
  if (index < 0 || index >= itemCount()) return;
  _items->erase(_items->begin() + index);
  itemsChanged();
}

void List::removeAll() {
  _items = Dynamic::makeList();
  itemsChanged();
}

std::int32_t List::indexOf(const Dynamic& item) const {
  const auto found = std::find(_items->begin(), _items->end(), item);
  return found == _items->end() ? -1 : static_cast<std::int32_t>(found - _items->begin());
}

void List::selectLabel(const std::string& label) {
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < itemCount(); ++i) {
    const Dynamic& item = (*_items)[static_cast<std::size_t>(i)];
    const std::string* text = item.textPtr();
    // A plain text item is compared directly, any other by its "label" field. Without a match the
    // index stays -1, which clears the selection and still sends the event.
    if ((text && *text == label) || (item.hasField("label") && item.field("label") == Dynamic(label))) {
      index = i;
      break;
    }
  }
  set_selectedIndex(index);
  invalidate();
  sendSelect();
}

void List::selectWithoutClosing(const Dynamic& item) {
  // Sets the index directly, because `set_selectedIndex` would send "select".
  _selectedIndex = indexOf(item);
  scrollToSelection();
}

std::int32_t List::set_selectedIndex(std::int32_t value) {
  _selectedIndex = value >= 0 && value < itemCount() ? value : -1;
  invalidate();
  sendSelect();
  // Returns the argument, not the outcome: 99 on a list of three items returns 99 but leaves the
  // selection at -1.
  return value;
}

Dynamic List::get_selectedItem() const {
  if (_selectedIndex < 0 || _selectedIndex >= itemCount()) return {};
  return (*_items)[static_cast<std::size_t>(_selectedIndex)];
}

const Dynamic& List::set_selectedItem(const Dynamic& item) {
  set_selectedIndex(indexOf(item));
  invalidate();
  sendSelect();
  return item;
}

void List::sendSelect() { dispatchEvent(std::make_shared<Event>(Event::SELECT)); }

void List::onSelect(MouseEvent& event) {
  auto* target = dynamic_cast<ListItem*>(event.get_target().get());
  if (!target) return;
  // The item index is the row's position in the holder plus the scroll offset: the third row at
  // offset 5 is item 7.
  const std::int32_t offset = firstShown();
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < _itemHolder->get_numChildren(); ++i)
    if (_itemHolder->getChildAt(i).get() == target) index = offset + i;
  // Stopped before the range check, so a click on a blank row goes no further either.
  event.stopImmediatePropagation();
  // A row past the last item shows nothing to select.
  if (index < 0 || index >= itemCount()) return;
  _selectedIndex = index;
  // The rows are marked directly and no draw is queued, so selecting by click does not move the
  // scroll position.
  for (std::int32_t i = 0; i < _itemHolder->get_numChildren(); ++i)
    if (auto* row = dynamic_cast<ListItem*>(_itemHolder->getChildAt(i).get())) row->set_selected(false);
  target->set_selected(true);
  sendSelect();
}

void List::clickHole(MouseEvent& event) {
  if (_scrollbar) {
    // Through the using-declaration, `&SliderDrop::onDrop` is still a pointer to a member of
    // `Slider`, so it can be applied to this slider although that is not a `SliderDrop`.
    Slider& slider = *_scrollbar->get_scrollSlider();
    (slider.*(&SliderDrop::onDrop))(event);
  }
  event.stopImmediatePropagation();
}

void List::onScroll(Event&) { fillItems(); }

void List::onMouseWheel(MouseEvent& event) {
  // Two items a notch; a delta of 0 counts as upward.
  _scrollbar->set_value(_scrollbar->get_value() + (event.get_delta() < 0 ? 2 : -2));
  // Refilled here, so the rows follow the wheel without depending on an event from the scroll bar.
  fillItems();
  event.stopImmediatePropagation();
}

void List::onResize(Event&) {
  // The rebuild sets the height from the item count again, so three rows of 32 return to 96
  // whatever height the resize gave.
  makeListItems();
  fillItems();
}

std::int32_t List::set_defaultColor(std::int32_t value) {
  _defaultColor = value;
  invalidate();
  return value;
}

std::int32_t List::set_selectedColor(std::int32_t value) {
  _selectedColor = value;
  invalidate();
  return value;
}

std::int32_t List::set_rolloverColor(std::int32_t value) {
  _rolloverColor = value;
  invalidate();
  return value;
}

std::int32_t List::set_alternateColor(std::int32_t value) {
  _alternateColor = value;
  invalidate();
  return value;
}

bool List::set_alternateRows(bool value) {
  _alternateRows = value;
  invalidate();
  return value;
}

double List::set_listItemHeight(double value) {
  // Written as a negation so that NaN is refused too; infinity is caught by the second test. The
  // refused value is still returned, while `_listItemHeight` keeps the old one.
  if (!(value > 0) || !std::isfinite(value)) {
    TRACE("WARNING: List: row height " + platform::system::num::numberToString(value) + " is not a size; kept " +
          platform::system::num::numberToString(_listItemHeight));
    return value;
  }
  _listItemHeight = value;
  // The new rows hold no items yet; the queued draw fills them through `scrollToSelection`.
  makeListItems();
  invalidate();
  return value;
}

const ListItemFactory& List::set_listItemClass(const ListItemFactory& value) {
  if (!value) {
    TRACE("WARNING: List: no row class given; the rows stay as they are");
    return _listItemClass;
  }
  // Stored before the rebuild, which calls it for every row. A refused empty class returns earlier
  // with the old rows untouched.
  _listItemClass = value;
  makeListItems();
  invalidate();
  return _listItemClass;
}

const Dynamic::ListPtr& List::set_items(const Dynamic::ListPtr& value) {
  _items = value ? value : Dynamic::makeList();
  // Rows for the new count at once: the rows made for the old items may be too few.
  itemsChanged();
  return _items;
}

bool List::get_autoHideScrollBar() const { return _scrollbar->get_autoHide(); }

bool List::set_autoHideScrollBar(bool value) {
  _scrollbar->set_autoHide(value);
  return value;
}

}  // namespace com::corvix::components
