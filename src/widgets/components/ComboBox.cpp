/*
 * Joins two buttons to a drop-down list that is not built until the first opening. Before that,
 * added items, the selection and the looks are kept aside, and makeList hands them over;
 * afterwards the setters reach the list directly. onDropDown toggles between showing the list and
 * removeList, which takes the list off its host, ends the stage subscriptions and drops the search
 * timer. A choice, a click elsewhere, leaving the stage and wipeList end an opening through
 * removeList too. While the list is open, typed characters gather in `searchTerm` and move the
 * selection to the first item that begins with them.
 */
#include "widgets/components/ComboBox.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "platform/app/Timer.hpp"
#include "platform/app/TimerEvent.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Leftover.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::KeyboardEvent;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::num::numberToString;
using platform::system::num::toInt;

namespace {
constexpr std::uint32_t kEnter = 13;

// A code point that UTF-8 can carry: not a surrogate, not past U+10FFFF, not 0.
bool isTypedCharacter(std::uint32_t code) { return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// Bytes of multi-byte UTF-8 characters lie outside A to Z and pass through unchanged, whatever the
// locale.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive (ASCII letters) prefix test, without making lower-case copies.
bool startsWithFolded(const std::string& text, const std::string& loweredPrefix) {
  // The prefix must be in lower case already, since only `text` is folded: "New York" matches "new
  // y" but would not match "New". An empty prefix matches any text.
  if (loweredPrefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < loweredPrefix.size(); ++i)
    if (lowerAscii(text[i]) != loweredPrefix[i]) return false;
  return true;
}
}  // namespace

std::shared_ptr<ComboBox> ComboBox::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                           double xpos, double ypos, const std::string& defaultLabel,
                                           const Dynamic::ListPtr& items, int width, int height) {
  // addChildren calls shared_from_this, which works only once a shared_ptr owns the object. That
  // is why the widget is set up here and not in the constructor.
  auto box = std::make_shared<ComboBox>(defaultLabel, items, width, height);
  box->addEventListener(Event::REMOVED_FROM_STAGE, Listener::method(box.get(), &ComboBox::onRemovedFromStage));
  box->setupWidget(parent, xpos, ypos);
  return box;
}

ComboBox::ComboBox(std::string defaultLabel, const Dynamic::ListPtr& items, int width, int height)
    : Component(width, height), _defaultLabel(std::move(defaultLabel)), _items(items) {}

ComboBox::~ComboBox() = default;

void ComboBox::init() {
  Component::init();
  // The size is the constructor's own. Passing it through setSize again lets it reach the caption,
  // now that the label button exists.
  setSize(_width, _height);
  setLabelButtonLabel();
}

void ComboBox::addChildren() {
  Component::addChildren();
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  // Both buttons share this listener, so a press on either one opens or closes the list.
  const Listener dropDown = Listener::method(this, &ComboBox::onDropDown);
  _labelButton = PushButton::create(self, 0, 0, "", dropDown);
  _dropDownButton = PushButton::create(self, 0, 0, "+", dropDown);
  // The two buttons join into one shape, round only at its outer ends.
  if (auto& face = _labelButton->slicedRect) {
    face->corners.topRight = CornerStyle::Square;
    face->corners.bottomRight = CornerStyle::Square;
    face->configureCorners();
  }
  if (auto& face = _dropDownButton->slicedRect) {
    face->corners.topLeft = CornerStyle::Square;
    face->corners.bottomLeft = CornerStyle::Square;
    face->configureCorners();
  }
}

// The drop-down button is a square as wide as the box is high, and 4 pixels stay free: a 200 × 32
// box leaves 200 - 32 - 4 = 164.
std::int32_t ComboBox::captionWidth() const { return toInt(_width - _height - 4); }

void ComboBox::setSize(double w, double h) {
  Component::setSize(w, h);
  // The test covers a call made before addChildren has built the button.
  if (_labelButton) _labelButton->get_caption()->setSize(_width - _height - 4, 32);
}

void ComboBox::draw() {
  Component::draw();
  // One pixel wider than the room left of the drop-down button, so the two overlap by that pixel:
  // in a 200 × 32 box this one is 169 wide and the other starts at 168.
  _labelButton->setSize(_width - _height + 1, _height);
  _labelButton->drawNow();
  _dropDownButton->setSize(_height, _height);
  _dropDownButton->drawNow();
  _dropDownButton->set_x(_width - _height);
}

// The caption is the given text, else the selected item's text, else that of an item still
// pending, else `_defaultLabel`. Without a list get_selectedItem already returns the pending item,
// so the separate pending case counts only when there is a list with nothing selected in it.
void ComboBox::setLabelButtonLabel(const std::optional<std::string>& text) {
  const auto& caption = _labelButton->get_caption();
  caption->setSize(_width - _height - 4, 32);
  if (caption->bmTextField) {
    caption->bmTextField->set_wordWrap(false);
    caption->bmTextField->set_width(_width - _height - 4);
  }
  if (text) {
    _labelButton->set_label(*text);
    return;
  }
  const Dynamic selected = get_selectedItem();
  if (selected.isNull())
    _labelButton->set_label(_pendingSelectedItem.isNull() ? _defaultLabel : _pendingSelectedItem.toText());
  else
    _labelButton->set_label(ListItem::textOf(selected));
}

// --- items ---

void ComboBox::addItem(const Dynamic& item) {
  // Pending items wait for makeList, which adds them after those given to the constructor.
  if (!_list) {
    _pendingItems.push_back(item);
    return;
  }
  _list->addItem(item);
  updateSize();
}

void ComboBox::addItemAt(const Dynamic& item, std::int32_t index) {
  if (!_list) {
    TRACE("ERROR - LIST IS NULL! add to pending item");
    _pendingItems.push_back(item);
    return;
  }
  _list->addItemAt(item, index);
  updateSize();
}

void ComboBox::removeItem(const Dynamic& item) {
  if (!_list) {
    // Only the first equal item goes; a second copy of it stays.
    if (const auto found = std::find(_pendingItems.begin(), _pendingItems.end(), item); found != _pendingItems.end())
      _pendingItems.erase(found);
    return;
  }
  _list->removeItem(item);
  updateSize();
}

void ComboBox::removeItemAt(std::int32_t index) {
  if (!_list) {
    // The index counts the pending items alone, not those given to the constructor. An index out
    // of range changes nothing.
    if (index >= 0 && static_cast<std::size_t>(index) < _pendingItems.size()) _pendingItems.erase(_pendingItems.begin() + index);
    return;
  }
  _list->removeItemAt(index);
  updateSize();
}

void ComboBox::removeAll() {
  if (!_pendingItems.empty()) _pendingItems = {};
  if (!_list) return;
  _list->removeAll();
  updateSize();
}

void ComboBox::updateSize() {
  if (!_list) return;
  // Six visible rows of 32 make 192. maxHeight becomes the smaller of that and `maxListHeight`,
  // and a list already lower than 192 keeps its own height.
  const double rows = _numVisibleItems * _list->get_listItemHeight();
  _list->maxHeight = maxListHeight;
  _list->maxHeight = toInt(std::min<double>(maxListHeight, rows));
  _list->setSize(_width, std::min(_list->get_height(), rows));
}

// --- opening and closing ---

void ComboBox::makeList() {
  _list = List::create(nullptr, 0, 0, _items, toInt(_width), 0, itemPopulateCallback);
  // Only looks that were set are passed on, so the list's own defaults hold for the rest. The same
  // hand-over serves a list rebuilt after wipeList.
  if (looks_.listItemClass) _list->set_listItemClass(looks_.listItemClass);
  if (looks_.listItemHeight) _list->set_listItemHeight(*looks_.listItemHeight);
  if (looks_.defaultColor) _list->set_defaultColor(*looks_.defaultColor);
  if (looks_.selectedColor) _list->set_selectedColor(*looks_.selectedColor);
  if (looks_.rolloverColor) _list->set_rolloverColor(*looks_.rolloverColor);
  if (looks_.alternateColor) _list->set_alternateColor(*looks_.alternateColor);
  if (looks_.alternateRows) _list->set_alternateRows(*looks_.alternateRows);
  updateSize();
  _list->set_autoHideScrollBar(true);
  // A box dropped with its list open: the list leaves the overlay at the next frame.
  goesWithOwner(_list, weak_from_this());
  // Kept as a subscription so that wipeList can end it before letting go of the list.
  listSelectSub_ = _list->subscribe(Event::SELECT, Listener::method(this, &ComboBox::onSelect));
  // All at once: the rows are rebuilt once, not once per item.
  if (!_pendingItems.empty()) {
    // The member is emptied before the items are handed over, so a list made later does not get
    // them a second time.
    const std::vector<Dynamic> pending = std::exchange(_pendingItems, {});
    _list->addItems(pending);
    updateSize();
  }
  // -1 means that no index is waiting, and an index wins over an item when both are. `_list` is
  // set by now, so either setter goes to the list and clears its own pending value.
  if (_pendingSelectedIndex > -1)
    set_selectedIndex(_pendingSelectedIndex);
  else if (!_pendingSelectedItem.isNull())
    set_selectedItem(_pendingSelectedItem);
}

void ComboBox::onDropDown(Event&) {
  if (!_list) makeList();
  // Flipped before the test, so from here on `_open` tells what this press is to bring about.
  _open = !_open;
  if (!_open) {
    removeList();
    return;
  }
  // In the box's own coordinates: the list hangs from the lower edge, or stands its full height
  // above the upper edge.
  platform::geom::Point corner =
      _openPosition == ComboBoxOpenPosition::BOTTOM ? platform::geom::Point(0, _height) : platform::geom::Point(0, -_list->get_height());
  corner = localToGlobal(corner);
  const double density = RunState::screenDensity;
  // The list is placed in units divided by the screen density: at density 2 a corner at (300, 120)
  // becomes (150, 60). onStageClick divides click positions in the same way, so the two can be
  // compared. A density of 1 or less changes nothing.
  if (density > 1) {
    corner.x /= density;
    corner.y /= density;
  }
  TRACE("OPEN LIST at x:" + numberToString(corner.x) + " y:" + numberToString(corner.y) + " dens:" + numberToString(density));
  _list->move(corner.x, corner.y);
  std::shared_ptr<platform::display::DisplayObjectContainer> host = RunState::overlay;
  if (!host) {
    host = rootStage(*this);
    TRACE("WARNING: ComboBox: no overlay; the list opens on the stage");
  }
  if (host) host->addChild(_list);
  // Remembered because the overlay may be another one by the time the list closes; removeList has
  // to take the list from where it was really put.
  listHost_ = host;
  _dropDownButton->set_label("-");
  if (const auto stage = rootStage(*this)) {
    // Stage listeners last only as long as the opening, so keys typed while the list is closed do
    // not search.
    stageClickSub_ = stage->subscribe(MouseEvent::CLICK, Listener::method(this, &ComboBox::onStageClick));
    keyDownSub_ = stage->subscribe(KeyboardEvent::KEY_DOWN, Listener::method(this, &ComboBox::onType));
  }
}

// May be called whether or not the list is open, and before there is one; the callers do not
// check.
void ComboBox::removeList() {
  stageClickSub_.cancel();
  if (!_list) return;
  // The host may be gone or may have dropped the list already, so both are checked before the
  // removal.
  if (const auto host = listHost_.lock(); host && host->contains(_list)) host->removeChild(_list);
  listHost_.reset();
  _dropDownButton->set_label("+");
  // Needed for closings that do not come from onDropDown: were it left true, the next press would
  // flip it to false and close again instead of opening.
  _open = false;
  keyDownSub_.cancel();
  if (timer) {
    timer->reset();
    timerSub_.cancel();
    timer = nullptr;
  }
}

void ComboBox::wipeList() {
  // Closed first: a list forgotten while open would stay on the overlay for good.
  removeList();
  listSelectSub_.cancel();
  // The next opening finds no list and builds a new one through makeList.
  _list = nullptr;
}

void ComboBox::onStageClick(MouseEvent& event) {
  // A target that is not a display object gives null here and is judged by its position alone.
  const auto* target = dynamic_cast<const platform::display::DisplayObject*>(event.get_target().get());
  if (!_list) return;
  // The click that opened the list can still be on its way up when this listener is attached, and
  // would shut the list at once. Clicks on the two buttons are therefore left to onDropDown.
  if (target && (target->isSelfOrAncestor(_dropDownButton.get()) || target->isSelfOrAncestor(_labelButton.get()))) return;
  // The area reaches `kRoomAboveList` above the list, so a click in that strip counts as inside
  // and keeps the list open.
  const platform::geom::Rectangle area(_list->get_x(), _list->get_y() - kRoomAboveList, _list->get_width(),
                                       _list->get_height() + kRoomAboveList);
  const double density = RunState::screenDensity > 1 ? RunState::screenDensity : 1;
  if (area.contains(event.get_stageX() / density, event.get_stageY() / density)) return;
  removeList();
  // The click is used up by closing the list; stage listeners further down the line do not get it.
  event.stopImmediatePropagation();
}

void ComboBox::onSelect(Event& event) {
  // A choice ends the opening as a close does: no stage listener or search timer outlives it.
  removeList();
  setLabelButtonLabel();
  // The event at hand belongs to the list's own dispatch, so a copy goes out from the box. It is
  // sent last, when the box is closed and its caption is already new.
  dispatchEvent(event.clone());
}

void ComboBox::onRemovedFromStage(Event&) { removeList(); }

// --- type-ahead ---

void ComboBox::onType(KeyboardEvent& event) {
  const std::uint32_t code = event.get_charCode();
  if (code == kEnter) {
    // Sets the row the search has reached once more, this time by the ordinary setter and not by
    // selectWithoutClosing.
    if (_list) _list->set_selectedIndex(_list->get_selectedIndex());
    return;
  }
  // Keys without a character (and codes no text can hold) leave the search alone.
  if (!isTypedCharacter(code)) return;
  // Added as UTF-8, so one key can lengthen the term by up to four bytes.
  platform::system::Utf8::append(searchTerm, static_cast<char32_t>(code));
  search();
  // Each character starts the wait afresh, so the term grows until SEARCH_TIMEOUT passes without
  // typing; then onTimer empties it.
  if (!timer) {
    timer = std::make_shared<platform::app::Timer>(SEARCH_TIMEOUT, 0);
    timerSub_ = timer->subscribe(platform::app::TimerEvent::TIMER, Listener::method(this, &ComboBox::onTimer));
  } else {
    timer->reset();
  }
  timer->start();
}

void ComboBox::onTimer(Event&) {
  searchTerm.clear();
  // Stopped but kept, so the next character can start the same timer with its subscription still
  // in place.
  if (timer) timer->reset();
}

void ComboBox::search() {
  if (!_list) return;
  std::string prefix = searchTerm;
  for (char& c : prefix) c = lowerAscii(c);
  // Each search begins at the first item and uses the whole term: "n" then "e" looks for "ne", and
  // "n" typed twice looks for "nn", not for the second item with an n. Items that are neither text
  // nor have a "label" field are passed over.
  for (const Dynamic& item : *_list->get_items()) {
    bool match = false;
    if (const std::string* text = item.textPtr())
      match = startsWithFolded(*text, prefix);
    else if (item.hasField("label"))
      match = startsWithFolded(item.field("label").toText(), prefix);
    if (match) {
      // Leaves the list open so that typing can go on narrowing the match.
      _list->selectWithoutClosing(item);
      return;
    }
  }
}

// --- selection ---

std::int32_t ComboBox::get_selectedIndex() const { return _list ? _list->get_selectedIndex() : 0; }

std::int32_t ComboBox::set_selectedIndex(std::int32_t value) {
  if (!_list) {
    // Waits for makeList, and the caption stays as it is until then. A value below 0 counts there
    // as no choice.
    _pendingSelectedIndex = value;
    return value;
  }
  _pendingSelectedIndex = -1;
  _list->set_selectedIndex(value);
  setLabelButtonLabel();
  return value;
}

// Before the list exists this is the pending item, so a caller gets back what it has set.
Dynamic ComboBox::get_selectedItem() const { return _list ? _list->get_selectedItem() : _pendingSelectedItem; }

Dynamic ComboBox::set_selectedItem(const Dynamic& item) {
  if (!_list) {
    _pendingSelectedItem = item;
  } else {
    const Dynamic chosen = item;  // the argument may be the pending item cleared here
    _pendingSelectedItem = Dynamic();
    _list->set_selectedItem(chosen);
    setLabelButtonLabel();
    return chosen;
  }
  setLabelButtonLabel();
  return item;
}

void ComboBox::selectLabel(const std::string& label) {
  if (_list) _list->selectLabel(label);
}

const std::string& ComboBox::set_defaultLabel(const std::string& value) {
  _defaultLabel = value;
  setLabelButtonLabel();
  return _defaultLabel;
}

std::int32_t ComboBox::set_numVisibleItems(std::int32_t value) {
  // A count of 0 or less is stored as 1, although the argument is returned as given.
  _numVisibleItems = std::max(1, value);
  invalidate();
  return value;
}

// --- the list's properties ---

namespace {
// A look of the list: kept for a list made later, and given to the list there is now.
template <class T>
T keepForList(std::optional<T>& kept, const std::shared_ptr<List>& list, T (List::*set)(T), T value) {
  // Stored even when there is a list, because wipeList may drop that list and makeList then needs
  // the value again. The optional tells a look never set from one set to 0 or false.
  kept = value;
  if (list) (list.get()->*set)(value);
  return value;
}
// The list's own value counts when there is a list, then the kept one, then the fallback.
template <class T>
T readFromList(const std::optional<T>& kept, const std::shared_ptr<List>& list, T (List::*get)() const, T fallback) {
  return list ? (list.get()->*get)() : kept.value_or(fallback);
}
}  // namespace

std::int32_t ComboBox::get_defaultColor() const {
  return readFromList(looks_.defaultColor, _list, &List::get_defaultColor, Style::LIST_DEFAULT);
}
std::int32_t ComboBox::set_defaultColor(std::int32_t value) {
  return keepForList(looks_.defaultColor, _list, &List::set_defaultColor, value);
}
std::int32_t ComboBox::get_selectedColor() const {
  return readFromList(looks_.selectedColor, _list, &List::get_selectedColor, Style::LIST_SELECTED);
}
std::int32_t ComboBox::set_selectedColor(std::int32_t value) {
  return keepForList(looks_.selectedColor, _list, &List::set_selectedColor, value);
}
std::int32_t ComboBox::get_rolloverColor() const {
  return readFromList(looks_.rolloverColor, _list, &List::get_rolloverColor, Style::LIST_ROLLOVER);
}
std::int32_t ComboBox::set_rolloverColor(std::int32_t value) {
  return keepForList(looks_.rolloverColor, _list, &List::set_rolloverColor, value);
}
std::int32_t ComboBox::get_alternateColor() const {
  return readFromList(looks_.alternateColor, _list, &List::get_alternateColor, Style::LIST_ALTERNATE);
}
std::int32_t ComboBox::set_alternateColor(std::int32_t value) {
  return keepForList(looks_.alternateColor, _list, &List::set_alternateColor, value);
}
bool ComboBox::get_alternateRows() const { return readFromList(looks_.alternateRows, _list, &List::get_alternateRows, false); }
bool ComboBox::set_alternateRows(bool value) { return keepForList(looks_.alternateRows, _list, &List::set_alternateRows, value); }
double ComboBox::get_listItemHeight() const {
  return readFromList(looks_.listItemHeight, _list, &List::get_listItemHeight, 32.0);
}
double ComboBox::set_listItemHeight(double value) {
  keepForList(looks_.listItemHeight, _list, &List::set_listItemHeight, value);
  invalidate();
  return value;
}
// Without a list the answer is true, because makeList turns the hiding on for each list it makes.
bool ComboBox::get_autoHideScrollBar() const { return _list ? _list->get_autoHideScrollBar() : true; }
bool ComboBox::set_autoHideScrollBar(bool value) {
  if (_list) _list->set_autoHideScrollBar(value);
  invalidate();
  return value;
}
// Null before the first opening, even when the constructor was given items.
Dynamic::ListPtr ComboBox::get_items() const { return _list ? _list->get_items() : nullptr; }

// Compares whole texts, and case matters here, unlike in the search. Pending items are looked at
// as well, since they are in neither the list nor `_items`.
bool ComboBox::holdsText(const std::string& text) const {
  const auto has = [&text](const Dynamic& item) { return item.toText() == text; };
  if (const auto items = _list ? _list->get_items() : _items; items && std::any_of(items->begin(), items->end(), has))
    return true;
  return std::any_of(_pendingItems.begin(), _pendingItems.end(), has);
}
const Dynamic::ListPtr& ComboBox::set_items(const Dynamic::ListPtr& value) {
  if (_list) _list->set_items(value);
  return value;
}
const ListItemFactory& ComboBox::set_listItemClass(const ListItemFactory& value) {
  looks_.listItemClass = value;
  if (_list) _list->set_listItemClass(value);
  return value;
}

}  // namespace com::corvix::components
