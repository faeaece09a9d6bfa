#pragma once
#include <optional>

#include "platform/display/DisplayObject.hpp"

namespace platform::display {

// A display object that takes pointer and keyboard input.
class InteractiveObject : public DisplayObject {
 public:
  InteractiveObject();
  ~InteractiveObject() override;

  bool get_mouseEnabled() const { return mouseEnabled_; }
  void set_mouseEnabled(bool v) { mouseEnabled_ = v; }
  bool get_doubleClickEnabled() const { return doubleClickEnabled_; }
  void set_doubleClickEnabled(bool v) { doubleClickEnabled_ = v; }
  bool get_tabEnabled() const { return tabEnabled_; }
  void set_tabEnabled(bool v) { tabEnabled_ = v; }
  int get_tabIndex() const { return tabIndex_; }
  void set_tabIndex(int v) { tabIndex_ = v; }
  // Unset: follow the stage's stageFocusRect.
  const std::optional<bool>& get_focusRect() const { return focusRect_; }
  void set_focusRect(const std::optional<bool>& v) { focusRect_ = v; }

  // Whether a mouse-down on this object gives it the keyboard focus (text fields say yes).
  virtual bool acceptsMouseFocus() const { return false; }

  bool hitTestPointerAt(const geom::Point& global, const geom::Point& local,
                        std::shared_ptr<InteractiveObject>& target) override;

 private:
  bool mouseEnabled_ = true;
  bool doubleClickEnabled_ = false;
  bool tabEnabled_ = false;
  int tabIndex_ = -1;
  std::optional<bool> focusRect_;
};

using InteractiveObjectPtr = std::shared_ptr<InteractiveObject>;

}  // namespace platform::display
