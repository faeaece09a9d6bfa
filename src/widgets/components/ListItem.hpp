#pragma once
// One row of a list: a filled strip with the text of the item it shows. The fill tells the row's state:
// selected, under the mouse, or plain (the list hands the plain fill down per item, for stripes).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "widgets/components/Component.hpp"

namespace platform::events {
class MouseEvent;
}

namespace com::corvix::components {

class Label;

class ListItem : public Component {
 public:
  static std::shared_ptr<ListItem> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                          double xpos = 0, double ypos = 0,
                                          const platform::dynamic::Dynamic& data = {}, int width = 0, int height = 0);
  ListItem(platform::dynamic::Dynamic data, int width, int height);  // use create()

  // The text a row shows for an item: a text as it is, else a text field "label", else the standard text form.
  static std::string textOf(const platform::dynamic::Dynamic& item);

  void draw() override;

  const platform::dynamic::Dynamic& get_data() const { return _data; }
  const platform::dynamic::Dynamic& set_data(const platform::dynamic::Dynamic& value);
  bool get_selected() const { return _selected; }
  bool set_selected(bool value);
  std::int32_t get_defaultColor() const { return _defaultColor; }
  std::int32_t set_defaultColor(std::int32_t value);
  std::int32_t get_selectedColor() const { return _selectedColor; }
  std::int32_t set_selectedColor(std::int32_t value);
  std::int32_t get_rolloverColor() const { return _rolloverColor; }
  std::int32_t set_rolloverColor(std::int32_t value);
  bool get_mouseOver() const { return _mouseOver; }
  const std::shared_ptr<Label>& get_label() const { return _label; }

 protected:
  void init() override;
  void addChildren() override;
  void onMouseOver(platform::events::MouseEvent& event);
  void onMouseOut(platform::events::MouseEvent& event);

  platform::dynamic::Dynamic _data;
  std::shared_ptr<Label> _label;
  std::int32_t _defaultColor = 0xFFFFFF;
  std::int32_t _selectedColor = 0xDDDDDD;
  std::int32_t _rolloverColor = 0xEEEEEE;
  bool _selected = false;
  bool _mouseOver = false;
};

// Makes a row of some row class from the six row arguments (parent, x, y, data, width, height).
using ListItemFactory = std::function<std::shared_ptr<ListItem>(
    const std::shared_ptr<platform::display::DisplayObjectContainer>&, double, double, const platform::dynamic::Dynamic&,
    int, int)>;

}  // namespace com::corvix::components
