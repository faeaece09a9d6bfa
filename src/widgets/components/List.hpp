#pragma once
// A scrolling list: rows in front of a panel, a vertical scroll bar at the right. Only the rows that fit the
// list's height exist; scrolling hands other items to the same rows. The list sets its own height from its item
// count (up to maxHeight) whenever it rebuilds the rows. A click on a row selects its item and sends "select".
// Items are any values; the array given to the list is shared with the caller, not copied.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/ListItem.hpp"

namespace platform::display {
class Sprite;
}

namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events

namespace com::corvix::components {

class Panel;
class VScrollBar;

class List : public Component {
 public:
  // Fills an empty item array in place, on demand.
  using ItemPopulateCallback = std::function<void(const platform::dynamic::Dynamic::ListPtr&)>;

  // No height: one row per item. No width: 100 wide.
  static std::shared_ptr<List> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                      double xpos = 0, double ypos = 0,
                                      const platform::dynamic::Dynamic::ListPtr& items = nullptr, int width = 0,
                                      int height = 0, ItemPopulateCallback itemPopulateCallback = {});
  List(const platform::dynamic::Dynamic::ListPtr& items, int width, int height,
       ItemPopulateCallback itemPopulateCallback);  // use create()
  ~List() override;

  void draw() override;

  void addItem(const platform::dynamic::Dynamic& item);
  // Appends them all, then rebuilds the rows once.
  void addItems(const std::vector<platform::dynamic::Dynamic>& items);
  // The index is clamped to 0 … number of items.
  void addItemAt(const platform::dynamic::Dynamic& item, std::int32_t index);
  void removeItem(const platform::dynamic::Dynamic& item);
  // An index out of range is ignored. The selection is kept in range at the next draw.
  void removeItemAt(std::int32_t index);
  // A new empty array; the caller's array keeps its items.
  void removeAll();
  // Selects the first item equal to the text, or whose field "label" equals it; sends "select" twice.
  void selectLabel(const std::string& label);
  // Selects the first item equal to the argument (or none) and shows it, without an event.
  void selectWithoutClosing(const platform::dynamic::Dynamic& item);
  void scrollToSelection();
  // Rebuilds the rows for the list's height and item count (the list's height follows the item count).
  void makeListItems();
  // Hands the items from the scroll position on to the rows.
  void fillItems();

  std::int32_t get_selectedIndex() const { return _selectedIndex; }
  // Out of range selects none; sends "select" even when nothing changed.
  std::int32_t set_selectedIndex(std::int32_t value);
  platform::dynamic::Dynamic get_selectedItem() const;
  // Sends "select" twice.
  const platform::dynamic::Dynamic& set_selectedItem(const platform::dynamic::Dynamic& item);
  std::int32_t get_defaultColor() const { return _defaultColor; }
  std::int32_t set_defaultColor(std::int32_t value);
  std::int32_t get_selectedColor() const { return _selectedColor; }
  std::int32_t set_selectedColor(std::int32_t value);
  std::int32_t get_rolloverColor() const { return _rolloverColor; }
  std::int32_t set_rolloverColor(std::int32_t value);
  std::int32_t get_alternateColor() const { return _alternateColor; }
  std::int32_t set_alternateColor(std::int32_t value);
  bool get_alternateRows() const { return _alternateRows; }
  bool set_alternateRows(bool value);
  double get_listItemHeight() const { return _listItemHeight; }
  // A height that is not a positive number is traced and refused.
  double set_listItemHeight(double value);
  const ListItemFactory& get_listItemClass() const { return _listItemClass; }
  // None is traced and refused.
  const ListItemFactory& set_listItemClass(const ListItemFactory& value);
  const platform::dynamic::Dynamic::ListPtr& get_items() const { return _items; }
  // Held, not copied; the rows are rebuilt for the new count. None counts as a new empty array.
  const platform::dynamic::Dynamic::ListPtr& set_items(const platform::dynamic::Dynamic::ListPtr& value);
  bool get_autoHideScrollBar() const;
  bool set_autoHideScrollBar(bool value);

  // Public: the largest height the list takes from its item count.
  std::int32_t maxHeight = 300;

  const std::shared_ptr<Panel>& get_panel() const { return _panel; }
  const std::shared_ptr<VScrollBar>& get_scrollbar() const { return _scrollbar; }
  const std::shared_ptr<platform::display::Sprite>& get_itemHolder() const { return _itemHolder; }
  // How many items there are.
  std::int32_t itemCount() const;

 protected:
  void init() override;
  void addChildren() override;

  void onSelect(platform::events::MouseEvent& event);
  void clickHole(platform::events::MouseEvent& event);
  void onScroll(platform::events::Event& event);
  void onMouseWheel(platform::events::MouseEvent& event);
  void onResize(platform::events::Event& event);

  platform::dynamic::Dynamic::ListPtr _items;
  std::shared_ptr<platform::display::Sprite> _itemHolder;
  std::shared_ptr<Panel> _panel;
  double _listItemHeight = 32;
  ListItemFactory _listItemClass;
  std::shared_ptr<VScrollBar> _scrollbar;
  std::int32_t _selectedIndex = -1;
  std::int32_t _defaultColor;
  std::int32_t _alternateColor;
  std::int32_t _selectedColor;
  std::int32_t _rolloverColor;
  bool _alternateRows = false;
  ItemPopulateCallback _itemPopulateCallback;

 private:
  // Rows for the current height, at most one per item (the fill) or at least one (the make).
  std::int32_t rowsForHeight() const;
  std::int32_t firstShown() const;
  std::int32_t indexOf(const platform::dynamic::Dynamic& item) const;
  void itemsChanged();
  void sendSelect();
};

}  // namespace com::corvix::components
