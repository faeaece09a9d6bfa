#include "platform/display/DisplayObjectContainer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/display/Stage.hpp"
#include "platform/render/RenderSession.hpp"
#include "platform/system/Trace.hpp"

namespace platform::display {

namespace {

[[noreturn]] void throwIndex(int index) {
  throw std::out_of_range("Invalid index position " + std::to_string(index));
}

// The subtree in pre-order (parents before children), taken before events can change it.
void collectSubtree(const std::shared_ptr<DisplayObject>& obj, std::vector<std::shared_ptr<DisplayObject>>& out) {
  out.push_back(obj);
  if (auto c = std::dynamic_pointer_cast<DisplayObjectContainer>(obj))
    for (const auto& child : c->children()) collectSubtree(child, out);
}

// Whether an object of the subtree listens for the type. With none there, and none above it (willTrigger),
// a dispatch to each would call nobody: building and sending the events is skipped, as no listener could see
// the difference.
bool subtreeListens(const DisplayObject& obj, const events::EventType& type) {
  if (obj.hasEventListener(type)) return true;
  if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&obj))
    for (const auto& child : c->children())
      if (subtreeListens(*child, type)) return true;
  return false;
}

bool heardInSubtree(const DisplayObject& top, const events::EventType& type) {
  return top.willTrigger(type) || subtreeListens(top, type);
}

// Most objects added or removed have no listener on their way: their event is not made at all.
void dispatchIfHeard(DisplayObject& target, const events::EventType& type, bool bubbles) {
  if (target.willTrigger(type)) target.dispatchEvent(std::make_shared<events::Event>(type, bubbles));
}

// A child's box in its parent's space; moved and scaled children (the common case) take a short cut.
geom::Rectangle boundsInParent(const geom::Matrix& m, const geom::Rectangle& r) {
  if (m.b != 0 || m.c != 0) return m.transformRect(r);
  const double x0 = m.a * r.x + m.tx, x1 = m.a * (r.x + r.width) + m.tx;
  const double y0 = m.d * r.y + m.ty, y1 = m.d * (r.y + r.height) + m.ty;
  return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

}  // namespace

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer() {
  for (auto& c : children_) c->setParentInternal(nullptr);
}

void DisplayObjectContainer::checkInsertion(const std::shared_ptr<DisplayObject>& child, int index) const {
  if (!child) throw std::invalid_argument("Parameter child must be non-null.");
  if (index < 0 || index > get_numChildren()) throwIndex(index);
  if (isSelfOrAncestor(child.get()))
    throw std::invalid_argument("An object cannot be added as a child of itself or one of its descendants.");
}

bool DisplayObjectContainer::insertChild(const std::shared_ptr<DisplayObject>& child, int index) {
  auto moveHere = [&](int at) {
    auto it = std::find(children_.begin(), children_.end(), child);
    int current = static_cast<int>(it - children_.begin());
    if (current == at) return;
    children_.erase(it);
    at = std::clamp(at, 0, get_numChildren());
    children_.insert(children_.begin() + at, child);
    setRenderDirty();
  };
  if (child->get_parent().get() == this) {
    moveHere(index);
    return false;
  }
  if (auto old = child->get_parent()) {
    old->removeChild(child);
    // Listeners of the removal may have put the child somewhere else meanwhile.
    if (auto now = child->get_parent()) {
      if (now.get() == this) {
        moveHere(index);
        return false;
      }
      now->eraseChild(child);
    }
    if (isSelfOrAncestor(child.get())) {
      TRACE("ERROR - display list changed into a cycle during removal; child not added");
      throw std::invalid_argument("An object cannot be added as a child of itself or one of its descendants.");
    }
  }
  index = std::clamp(index, 0, get_numChildren());
  children_.insert(children_.begin() + index, child);
  child->setParentInternal(std::static_pointer_cast<DisplayObjectContainer>(weak_from_this().lock()));
  child->setRenderDirty();
  setRenderDirty();
  return true;
}

void DisplayObjectContainer::eraseChild(const std::shared_ptr<DisplayObject>& child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  auto keep = child;  // the list may hold the last reference
  setRenderDirty();
  children_.erase(it);
  keep->setParentInternal(nullptr);
  keep->setRenderDirty();
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(const std::shared_ptr<DisplayObject>& child) {
  return addChildAt(child, get_numChildren());
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(const std::shared_ptr<DisplayObject>& childArg,
                                                                  int index) {
  // A copy: the argument may be an element of the child list that this call changes.
  const std::shared_ptr<DisplayObject> child = childArg;
  checkInsertion(child, index);
  if (!insertChild(child, index)) return child;
  dispatchIfHeard(*child, events::Event::ADDED, true);
  auto stage = get_stage();
  if (!stage || child->get_parent().get() != this) return child;
  if (!heardInSubtree(*child, events::Event::ADDED_TO_STAGE)) {
    child->setStageReference(stage);
    return child;
  }
  std::vector<std::shared_ptr<DisplayObject>> subtree;
  collectSubtree(child, subtree);
  child->setStageReference(stage);
  for (const auto& obj : subtree) {
    // Skip objects that listeners took off the stage (or out of this subtree) meanwhile.
    if (obj->get_stage() != stage || !obj->isSelfOrAncestor(child.get()) || !child->isSelfOrAncestor(this)) continue;
    dispatchIfHeard(*obj, events::Event::ADDED_TO_STAGE, false);
  }
  return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(const std::shared_ptr<DisplayObject>& childArg) {
  // A copy: the argument may be an element of the child list that this call changes.
  const std::shared_ptr<DisplayObject> child = childArg;
  if (!child || child->get_parent().get() != this) return child;
  if (child->beingRemoved_) {
    // A removal listener is moving the child elsewhere: let it go without a second round of events.
    eraseChild(child);
    return child;
  }
  struct Guard {
    DisplayObject& obj;
    explicit Guard(DisplayObject& o) : obj(o) { obj.beingRemoved_ = true; }
    ~Guard() { obj.beingRemoved_ = false; }
  } guard(*child);
  dispatchIfHeard(*child, events::Event::REMOVED, true);
  if (child->get_parent().get() != this) return child;  // a listener moved it already
  if (auto stage = child->get_stage()) {
    if (auto focus = stage->get_focus(); focus && focus->isSelfOrAncestor(child.get()) && focus != stage)
      stage->set_focus(nullptr);
    if (heardInSubtree(*child, events::Event::REMOVED_FROM_STAGE)) {
      std::vector<std::shared_ptr<DisplayObject>> subtree;
      collectSubtree(child, subtree);
      for (const auto& obj : subtree) {
        if (!obj->get_stage() || !obj->isSelfOrAncestor(child.get())) continue;
        dispatchIfHeard(*obj, events::Event::REMOVED_FROM_STAGE, false);
      }
      if (child->get_parent().get() != this) return child;
    }
    child->setStageReference(nullptr);
  }
  eraseChild(child);
  return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAtQuiet(const std::shared_ptr<DisplayObject>& childArg,
                                                                       int index) {
  // A copy: the argument may be an element of the child list that this call changes.
  const std::shared_ptr<DisplayObject> child = childArg;
  checkInsertion(child, index);
  insertChild(child, index);
  return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildQuiet(const std::shared_ptr<DisplayObject>& childArg) {
  // A copy: the argument may be an element of the child list that this call changes.
  const std::shared_ptr<DisplayObject> child = childArg;
  if (child && child->get_parent().get() == this) eraseChild(child);
  return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
  if (index < 0 || index >= get_numChildren()) throwIndex(index);
  auto child = children_[static_cast<std::size_t>(index)];  // a copy, for overrides that keep the reference
  return removeChild(child);
}

void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex) {
  if (children_.empty() && beginIndex == 0) return;
  if (endIndex >= get_numChildren() && endIndex == 0x7fffffff) endIndex = get_numChildren() - 1;
  if (beginIndex < 0 || beginIndex >= get_numChildren()) throwIndex(beginIndex);
  if (endIndex < beginIndex || endIndex >= get_numChildren()) throwIndex(endIndex);
  for (int n = endIndex - beginIndex + 1; n > 0 && beginIndex < get_numChildren(); --n)
    removeChild(std::shared_ptr<DisplayObject>(children_[static_cast<std::size_t>(beginIndex)]));
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
  if (index < 0 || index >= get_numChildren()) throwIndex(index);
  return children_[static_cast<std::size_t>(index)];
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildByName(const std::string& name) const {
  for (const auto& c : children_)
    if (c->get_name() == name) return c;
  return nullptr;
}

int DisplayObjectContainer::getChildIndex(const std::shared_ptr<DisplayObject>& child) const {
  auto it = std::find(children_.begin(), children_.end(), child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void DisplayObjectContainer::setChildIndex(const std::shared_ptr<DisplayObject>& childArg, int index) {
  // A copy: the argument may be an element of the child list that this call changes.
  const std::shared_ptr<DisplayObject> child = childArg;
  int current = getChildIndex(child);
  if (current < 0) throw std::invalid_argument("The supplied DisplayObject must be a child of the caller.");
  if (index < 0 || index >= get_numChildren()) throwIndex(index);
  if (current == index) return;
  children_.erase(children_.begin() + current);
  children_.insert(children_.begin() + index, child);
  setRenderDirty();
}

void DisplayObjectContainer::swapChildren(const std::shared_ptr<DisplayObject>& a,
                                          const std::shared_ptr<DisplayObject>& b) {
  int ia = getChildIndex(a), ib = getChildIndex(b);
  if (ia < 0 || ib < 0) throw std::invalid_argument("The supplied DisplayObject must be a child of the caller.");
  swapChildrenAt(ia, ib);
}

void DisplayObjectContainer::swapChildrenAt(int a, int b) {
  if (a < 0 || a >= get_numChildren()) throwIndex(a);
  if (b < 0 || b >= get_numChildren()) throwIndex(b);
  if (a == b) return;
  std::swap(children_[static_cast<std::size_t>(a)], children_[static_cast<std::size_t>(b)]);
  setRenderDirty();
}

void DisplayObjectContainer::render(render::RenderSession& session) const {
  session.renderChildren(children_);
}

bool DisplayObjectContainer::contains(const std::shared_ptr<DisplayObject>& child) const {
  return child && child->isSelfOrAncestor(this);
}

void DisplayObjectContainer::setStageReference(const std::shared_ptr<Stage>& stage) {
  DisplayObject::setStageReference(stage);
  for (const auto& c : children_) c->setStageReference(stage);
}

void DisplayObjectContainer::collectBounds(const geom::Matrix& toTarget, geom::Rectangle& acc, bool& any,
                                           bool withStroke) const {
  DisplayObject::collectBounds(toTarget, acc, any, withStroke);
  if (get_scrollRect()) return;  // the scroll rectangle is the whole extent
  for (const auto& c : children_) {
    if (c->isMask()) continue;
    c->collectBounds(c->contentToParent() * toTarget, acc, any, withStroke);
  }
}

void DisplayObjectContainer::markWorldStale() const {
  if (worldStale_) return;  // its subtree is stale already
  DisplayObject::markWorldStale();
  for (const auto& c : children_) c->markWorldStale();
}

void DisplayObjectContainer::addHitBounds(HitBounds& acc) const {
  DisplayObject::addHitBounds(acc);
  for (const auto& c : children_) {
    if (acc.unbounded) return;
    const HitBounds& inner = c->hitBounds();
    if (inner.unbounded) {
      acc.unbounded = true;
      return;
    }
    if (inner.any) acc.add(boundsInParent(c->contentToParent(), inner.rect));
  }
}

bool DisplayObjectContainer::hitTestPointerAt(const geom::Point& global, const geom::Point& local,
                                              std::shared_ptr<InteractiveObject>& target) {
  if (!get_visible() || isMask() || !passesClip(global, local)) return false;
  if (!hitBounds().contains(local)) return false;  // nothing of the subtree is there
  bool mouseEnabled = get_mouseEnabled();
  auto self = [this] { return std::static_pointer_cast<InteractiveObject>(weak_from_this().lock()); };
  geom::Point childLocal;
  if (!mouseChildren_) {
    // The children are only shape here: any hit on them is a hit on this container.
    if (!mouseEnabled) return false;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      if ((*it)->parentToLocal(local, childLocal) && (*it)->hitTestShapeAt(global, childLocal, true)) {
        target = self();
        return true;
      }
    }
  } else {
    // Hit testing sends no events, so the list cannot change under the loop.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      if (!(*it)->parentToLocal(local, childLocal)) continue;
      std::shared_ptr<InteractiveObject> childTarget;
      if (!(*it)->hitTestPointerAt(global, childLocal, childTarget)) continue;
      if (childTarget) {
        target = std::move(childTarget);
        return true;
      }
      // Plain content (a shape, a bitmap) belongs to this container; without mouseEnabled it is
      // transparent and the search goes on below it.
      if (mouseEnabled) {
        target = self();
        return true;
      }
    }
  }
  if (mouseEnabled && hitTestOwnPointer(global, local)) {
    target = self();
    return true;
  }
  return false;
}

bool DisplayObjectContainer::hitTestShapeAt(const geom::Point& global, const geom::Point& local,
                                            bool checkVisible) const {
  if (checkVisible && (!get_visible() || isMask())) return false;
  if (!passesClip(global, local)) return false;
  if (!hitBounds().contains(local)) return false;
  if (hitTestOwn(local.x, local.y, true)) return true;
  geom::Point childLocal;
  for (const auto& c : children_)
    if (c->parentToLocal(local, childLocal) && c->hitTestShapeAt(global, childLocal, true)) return true;
  return false;
}

}  // namespace platform::display
