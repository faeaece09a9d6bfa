#pragma once
// The kit's clickable button: a sliced face, a centred bitmap-font caption, a hover look and an optional
// toggle mode. Looks swap the face's slice set and the caption colour at once, without waiting for a draw.
// A press listens for the release on the application's stage only until that release comes; the platform
// hands the stage its "mouseUp" before the button's "click", so click listeners see a toggle's new state.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/geom/Point.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Sprite;
}
namespace platform::events {
class MouseEvent;
}
namespace ui {
class BitmapLabel;
}

namespace com::corvix::components {

class PushButton : public Component {
 public:
  // `onClick`, when given, listens for "click" once the button is built.
  static std::shared_ptr<PushButton> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& label = "", const platform::events::Listener& onClick = {},
      std::int32_t width = 100, std::int32_t height = 20);
  // Takes the theme's slice sets and colours now; a subclass may replace either slice set in its own
  // constructor, before the button's children are built.
  explicit PushButton(const std::string& label = "", std::int32_t width = 100, std::int32_t height = 20);  // use create()
  ~PushButton() override;

  // The face fitted to the size and the caption centred, its top 8 pixels above the middle. A size that is
  // not a size is traced and the button keeps its last layout.
  void draw() override;

  // Hover: the hover look (when highlightOnRollover), and a roll-out listener while hovered.
  virtual void onMouseOver(platform::events::MouseEvent& event);
  // The hover look goes (when highlightOnRollover) and the selected or normal look comes back.
  virtual void onMouseOut(platform::events::MouseEvent& event);
  // Only a toggle can be selected: anything else stores false. Applies the selected or normal look.
  virtual bool set_selected(bool value);
  bool get_selected() const { return _selected; }

  const std::string& get_label() const { return _labelText; }
  // Shown at the next draw.
  const std::string& set_label(const std::string& value);
  bool get_toggle() const { return _toggle; }
  bool set_toggle(bool value) { return _toggle = value; }
  // The normal look's caption colour, applied to the caption at once.
  std::uint32_t set_textColor(std::uint32_t value);
  bool isOver() const { return _over; }
  bool isDown() const { return _down; }
  const std::shared_ptr<ui::BitmapLabel>& get_caption() const { return _label; }

  // Width (x) and height (y) that init applies.
  platform::geom::Point initialSize;
  bool highlightOnRollover = true;
  std::shared_ptr<NineSlice> nineSlicesFace;
  std::uint32_t highlightTextColor;
  // A selected toggle keeps the normal look.
  bool suppressToggleHighlight = false;

 protected:
  void init() override;
  void addChildren() override;

  void onMouseGoDown(platform::events::MouseEvent& event);
  // The release anywhere on the stage: a toggle released while hovered flips.
  void onMouseGoUp(platform::events::MouseEvent& event);
  void applyLook(std::uint32_t textColor, const std::shared_ptr<NineSlice>& slices);
  // The selected look for a selected toggle (unless suppressed), else the normal look.
  void applySelectionLook();

  // A back plate for subclasses; the button itself leaves it empty.
  std::shared_ptr<platform::display::Sprite> _back;
  std::shared_ptr<ui::BitmapLabel> _label;
  std::string _labelText;
  bool _over = false;
  // From the press to the release; afterwards it equals _selected.
  bool _down = false;
  bool _selected = false;
  bool _toggle = false;
  std::uint32_t _textColor;

 private:
  platform::events::Subscription releaseSub_;
};

}  // namespace com::corvix::components
