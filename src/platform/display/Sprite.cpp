/*
 * Adds a drawing, a hit area and pointer dragging to a container. The drawing is made on demand,
 * so each method that reads it has to cope with a null graphics_. Dragging is carried out by the
 * stage; the sprite just remembers which stage it asked.
 */
#include "platform/display/Sprite.hpp"

#include "platform/display/Stage.hpp"
#include "platform/render/RenderSession.hpp"

namespace platform::display {

Sprite::Sprite() = default;
Sprite::~Sprite() = default;

Graphics& Sprite::get_graphics() const {
  if (!graphics_) {
    graphics_ = std::make_unique<Graphics>();
    // The const_cast is needed because this getter is const while the owner is taken as a
    // non-const pointer.
    graphics_->setOwner(const_cast<Sprite*>(this));
  }
  return *graphics_;
}

void Sprite::render(render::RenderSession& session) const {
  if (graphics_) session.drawGraphics(*graphics_);
  DisplayObjectContainer::render(session);
}

bool Sprite::ownBounds(geom::Rectangle& out, bool withStroke) const {
  // With no drawing yet, returns false and leaves out untouched.
  return graphics_ && graphics_->getBounds(out, withStroke);
}

bool Sprite::hitTestOwn(double localX, double localY, bool shapeFlag) const {
  if (!shapeFlag) {
    geom::Rectangle r;
    return graphics_ && graphics_->getBounds(r, true) && r.contains(localX, localY);
  }
  return graphics_ && graphics_->hitTest(localX, localY, true);
}

bool Sprite::hitTestOwnPointer(const geom::Point& global, const geom::Point& local) const {
  // A sprite set as its own hit area is treated as having none.
  if (hitArea_ && hitArea_.get() != this) return hitArea_->hitTestShape(global, false);
  return DisplayObjectContainer::hitTestOwnPointer(global, local);
}

void Sprite::set_hitArea(const std::shared_ptr<Sprite>& s) {
  hitArea_ = s;
  setRenderDirty();  // the hit bounds change
}

void Sprite::addHitBounds(HitBounds& acc) const {
  // The hit area can stand anywhere on the stage and move without telling this sprite.
  if (hitArea_ && hitArea_.get() != this) acc.unbounded = true;
  DisplayObjectContainer::addHitBounds(acc);
}

void Sprite::startDrag(bool lockCenter, const std::optional<geom::Rectangle>& bounds) {
  auto stage = findStage();
  // Null when no shared_ptr owns the sprite; the stage needs one to track it.
  auto self = std::static_pointer_cast<Sprite>(weak_from_this().lock());
  if (!stage || !self) return;  // dragging needs a stage to follow the pointer on
  dragStage_ = stage;
  stage->startDrag(self, lockCenter, bounds);
}

void Sprite::stopDrag() {
  auto stage = dragStage_.lock();
  if (!stage) stage = findStage();
  // The stage ignores this unless the sprite is the one being dragged, so another sprite's drag
  // goes on.
  if (stage) stage->stopDrag(this);
  dragStage_.reset();
}

}  // namespace platform::display
