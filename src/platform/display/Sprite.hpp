#pragma once
#include <memory>
#include <optional>

#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"

namespace platform::display {

// A container with its own drawing.
class Sprite : public DisplayObjectContainer {
 public:
  Sprite();
  ~Sprite() override;

  // Made on the first call: most sprites only hold children.
  Graphics& get_graphics() const;
  // Its drawing under its children.
  void render(render::RenderSession& session) const override;
  bool get_buttonMode() const { return buttonMode_; }
  void set_buttonMode(bool v) { buttonMode_ = v; }
  bool get_useHandCursor() const { return useHandCursor_; }
  void set_useHandCursor(bool v) { useHandCursor_ = v; }
  // When set, the pointer hits this sprite wherever it hits the hit area's shapes, and nowhere else.
  const std::shared_ptr<Sprite>& get_hitArea() const { return hitArea_; }
  void set_hitArea(const std::shared_ptr<Sprite>& s);

  // The sprite follows the pointer on the stage's mouse moves until stopDrag. lockCenter puts its
  // origin under the pointer; otherwise it keeps its offset. bounds (parent space) limit its
  // position; a zero width locks x, a zero height locks y. Starting a drag ends any other one.
  void startDrag(bool lockCenter = false, const std::optional<geom::Rectangle>& bounds = std::nullopt);
  void stopDrag();

 protected:
  bool ownBounds(geom::Rectangle& out, bool withStroke) const override;
  bool hitTestOwn(double localX, double localY, bool shapeFlag) const override;
  bool hitTestOwnPointer(const geom::Point& global, const geom::Point& local) const override;
  void addHitBounds(HitBounds& acc) const override;

 private:
  mutable std::unique_ptr<Graphics> graphics_;
  bool buttonMode_ = false;
  bool useHandCursor_ = true;
  std::shared_ptr<Sprite> hitArea_;
  std::weak_ptr<Stage> dragStage_;  // where a drag was started, to stop it even after removal
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace platform::display
