#pragma once
// The kit's drop-down choice: a wide label button with the choice and a square drop button ("+" closed, "-"
// open) that open a list on the application's overlay, below the box or above it. While the list is open, typed
// characters collect into a search text (cleared a second after the last key) that moves the list's selection
// to the first item beginning with it; Enter confirms. The list is made only at the first opening: items and a
// selection given before then wait in the box and move into the list when it is made.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/List.hpp"

namespace platform::app {
class Timer;
}

namespace platform::events {
class Event;
class KeyboardEvent;
class MouseEvent;
}  // namespace platform::events

namespace com::corvix::components {

class PushButton;

enum class ComboBoxOpenPosition { TOP, BOTTOM };

class ComboBox : public Component {
 public:
  // Milliseconds after the last typed key at which the search text is cleared.
  static constexpr std::int32_t SEARCH_TIMEOUT = 1000;
  // Pixels above the open list where a click still counts as inside it.
  static constexpr double kRoomAboveList = 32;

  static std::shared_ptr<ComboBox> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                          double xpos = 0, double ypos = 0, const std::string& defaultLabel = "",
                                          const platform::dynamic::Dynamic::ListPtr& items = nullptr, int width = 100,
                                          int height = 20);
  ComboBox(std::string defaultLabel, const platform::dynamic::Dynamic::ListPtr& items, int width,
           int height);  // use create()
  ~ComboBox() override;

  void setSize(double w, double h) override;
  void draw() override;

  // Without a list these work on the pending items.
  void addItem(const platform::dynamic::Dynamic& item);
  void addItemAt(const platform::dynamic::Dynamic& item, std::int32_t index);
  void removeItem(const platform::dynamic::Dynamic& item);
  void removeItemAt(std::int32_t index);
  void removeAll();
  // Bounds the list by the visible rows and maxListHeight and gives it the box's width.
  void updateSize();

  // The click of either button: opens a closed box, closes an open one.
  void onDropDown(platform::events::Event& event);
  // Closes the list and ends everything the opening started (stage listeners, search timer).
  void removeList();
  // Closes the list and forgets it; the next opening makes a new one from the constructor's items.
  void wipeList();

  std::int32_t get_selectedIndex() const;
  std::int32_t set_selectedIndex(std::int32_t value);
  platform::dynamic::Dynamic get_selectedItem() const;
  platform::dynamic::Dynamic set_selectedItem(const platform::dynamic::Dynamic& item);
  // Does nothing before the list exists.
  void selectLabel(const std::string& label);
  // A given text is shown as it is; none shows the selection (or the default label).
  void setLabelButtonLabel(const std::optional<std::string>& text = std::nullopt);

  const std::string& get_defaultLabel() const { return _defaultLabel; }
  const std::string& set_defaultLabel(const std::string& value);
  std::int32_t get_numVisibleItems() const { return _numVisibleItems; }
  // At least 1 is stored; returns the argument.
  std::int32_t set_numVisibleItems(std::int32_t value);
  ComboBoxOpenPosition get_openPosition() const { return _openPosition; }
  ComboBoxOpenPosition set_openPosition(ComboBoxOpenPosition value) { return _openPosition = value; }
  bool get_isOpen() const { return _open; }

  // Passed through to the list. Before the first opening they are kept and handed to the list when it is made
  // (items excepted: those are the pending items and the constructor's array).
  std::int32_t get_defaultColor() const;
  std::int32_t set_defaultColor(std::int32_t value);
  std::int32_t get_selectedColor() const;
  std::int32_t set_selectedColor(std::int32_t value);
  std::int32_t get_rolloverColor() const;
  std::int32_t set_rolloverColor(std::int32_t value);
  std::int32_t get_alternateColor() const;
  std::int32_t set_alternateColor(std::int32_t value);
  bool get_alternateRows() const;
  bool set_alternateRows(bool value);
  double get_listItemHeight() const;
  double set_listItemHeight(double value);
  bool get_autoHideScrollBar() const;
  bool set_autoHideScrollBar(bool value);
  // The list's items; none before the first opening.
  platform::dynamic::Dynamic::ListPtr get_items() const;
  // Replaces the list's item array only; ignored before the first opening.
  const platform::dynamic::Dynamic::ListPtr& set_items(const platform::dynamic::Dynamic::ListPtr& value);
  const ListItemFactory& set_listItemClass(const ListItemFactory& value);

  const std::shared_ptr<PushButton>& get_labelButton() const { return _labelButton; }
  const std::shared_ptr<PushButton>& get_dropDownButton() const { return _dropDownButton; }
  const std::shared_ptr<List>& get_list() const { return _list; }
  const std::vector<platform::dynamic::Dynamic>& get_pendingItems() const { return _pendingItems; }
  // Whether the box holds an item of this text, or will once its list is made (items given at creation or added).
  bool holdsText(const std::string& text) const;
  // True while the box listens to the stage for clicks and keys.
  bool isListeningToStage() const { return stageClickSub_.active() || keyDownSub_.active(); }

  List::ItemPopulateCallback itemPopulateCallback;
  std::int32_t maxListHeight = 300;
  std::string searchTerm;
  std::shared_ptr<platform::app::Timer> timer;

 protected:
  void init() override;
  void addChildren() override;

  void onStageClick(platform::events::MouseEvent& event);
  void onType(platform::events::KeyboardEvent& event);
  void onTimer(platform::events::Event& event);
  void onSelect(platform::events::Event& event);
  void onRemovedFromStage(platform::events::Event& event);
  void search();

  std::string _defaultLabel;
  std::shared_ptr<PushButton> _dropDownButton;
  platform::dynamic::Dynamic::ListPtr _items;
  std::shared_ptr<PushButton> _labelButton;
  std::shared_ptr<List> _list;
  std::int32_t _numVisibleItems = 6;
  bool _open = false;
  ComboBoxOpenPosition _openPosition = ComboBoxOpenPosition::BOTTOM;
  std::int32_t _pendingSelectedIndex = -1;
  platform::dynamic::Dynamic _pendingSelectedItem;
  std::vector<platform::dynamic::Dynamic> _pendingItems;

 private:
  // The list's looks chosen before it exists.
  struct ListLooks {
    std::optional<std::int32_t> defaultColor, selectedColor, rolloverColor, alternateColor;
    std::optional<bool> alternateRows;
    std::optional<double> listItemHeight;
    ListItemFactory listItemClass;
  };
  void makeList();
  std::int32_t captionWidth() const;

  ListLooks looks_;
  // Where the open list lies: the overlay, or the stage when there is none.
  std::weak_ptr<platform::display::DisplayObjectContainer> listHost_;
  platform::events::Subscription stageClickSub_;
  platform::events::Subscription keyDownSub_;
  platform::events::Subscription timerSub_;
  platform::events::Subscription listSelectSub_;
};

}  // namespace com::corvix::components
