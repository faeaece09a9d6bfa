#pragma once
// A panel without a face whose content is taller (or, with hEnable, wider) than the pane: the pane clips the
// content and moves it under a vertical bar, a horizontal bar when hEnable, the mouse wheel over its parent and
// a drag of the content. The owner puts widgets into `content` (addChild), sets `contentHeight` and calls
// `update`. Scrolling moves the content at once; sizes, shares and ranges are worked out in the next draw.
#include <memory>

#include "platform/events/Subscription.hpp"
#include "widgets/components/Panel.hpp"

namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events

namespace com::corvix::components {

class HScrollBar;
class VScrollBar;

class ScrollPane : public Panel {
 public:
  // Content heights beyond this are traced and cut to it: no list in the interface comes near.
  static constexpr double kMaxContentHeight = 1 << 24;
  // How far one wheel step scrolls, in pixels.
  static constexpr double WHEEL_STEP = 12;

  // 100 x 100. The wheel is taken on `parent` (the pane's owner, also when the pane lands in its content); a
  // pane made without a parent is traced and takes no wheel.
  static std::shared_ptr<ScrollPane> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                            double xpos = 0, double ypos = 0, bool hEnable = false);
  ScrollPane(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, bool hEnable);  // use create()
  ~ScrollPane() override;

  void draw() override;
  // A redraw in the next pass; call it after changing `contentHeight` or the content.
  void update() { invalidate(); }

  bool get_dragContent() const { return _dragContent; }
  bool set_dragContent(bool value);
  bool get_autoHideScrollBar() const;
  bool set_autoHideScrollBar(bool value);
  const std::shared_ptr<VScrollBar>& get_vScrollbar() const { return _vScrollbar; }
  const std::shared_ptr<HScrollBar>& get_hScrollbar() const { return _hScrollbar; }

  // The content's height in pixels, set by the owner; the pane never measures it. Not a number or below 0 is
  // traced and taken as 0.
  double contentHeight = 0;
  bool hEnable = false;

 protected:
  void init() override;
  void addChildren() override;

  // A bar's "change" (or a wheel step): the content follows the bars.
  void onScroll(platform::events::Event& event);
  void onMouseWheel(platform::events::MouseEvent& event);
  void onResize(platform::events::Event& event);
  // The content drag: a press on the background starts it, mouse moves carry the bars along, the mouse-up ends
  // it.
  void onMouseGoDown(platform::events::MouseEvent& event);
  void onMouseMove(platform::events::MouseEvent& event);
  void onMouseGoUp(platform::events::MouseEvent& event);

  std::shared_ptr<VScrollBar> _vScrollbar;
  std::shared_ptr<HScrollBar> _hScrollbar;
  bool _dragContent = true;

 private:
  void scrollContent();
  // contentHeight as a usable size.
  double usableContentHeight() const;
  void setBackgroundPress(bool on);

  std::weak_ptr<platform::display::DisplayObjectContainer> owner_;
  // The wheel on the owner and the drag's stage listeners go with the pane.
  platform::events::Subscription wheelSub_;
  platform::events::Subscription moveSub_;
  platform::events::Subscription upSub_;
};

}  // namespace com::corvix::components
