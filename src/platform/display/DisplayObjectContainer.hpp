#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/display/InteractiveObject.hpp"

namespace platform::display {

// A display object with children, drawn bottom (index 0) to top.
//
// addChild/addChildAt send "added" (bubbling) to the child and, when this container is on a stage,
// "addedToStage" to the child and each descendant; removeChild sends "removed" (bubbling) and
// "removedFromStage" likewise, before the child leaves. addChild goes through addChildAt and
// removeChildAt through removeChild, so subclasses overriding those two see every change.
//
// An index outside the valid range throws std::out_of_range ("Invalid index position " + index);
// adding an ancestor (or the container itself) as a child throws std::invalid_argument. Both leave
// the list unchanged.
class DisplayObjectContainer : public InteractiveObject {
 public:
  DisplayObjectContainer();
  ~DisplayObjectContainer() override;

  // Adds on top; a child already here moves to the top.
  virtual std::shared_ptr<DisplayObject> addChild(const std::shared_ptr<DisplayObject>& child);
  // A child already here moves to the index (of the list without it); one in another container is
  // removed from there first. index may be 0 … numChildren.
  virtual std::shared_ptr<DisplayObject> addChildAt(const std::shared_ptr<DisplayObject>& child, int index);
  // Not a child of this container (or null): nothing happens. Returns the argument.
  virtual std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& child);
  virtual std::shared_ptr<DisplayObject> removeChildAt(int index);
  // Removes the children from beginIndex to endIndex inclusive (endIndex past the end: to the last).
  void removeChildren(int beginIndex = 0, int endIndex = 0x7fffffff);

  std::shared_ptr<DisplayObject> getChildAt(int index) const;
  // The first child with that name, or null.
  std::shared_ptr<DisplayObject> getChildByName(const std::string& name) const;
  // -1 when it is not a child.
  int getChildIndex(const std::shared_ptr<DisplayObject>& child) const;
  void setChildIndex(const std::shared_ptr<DisplayObject>& child, int index);
  void swapChildren(const std::shared_ptr<DisplayObject>& a, const std::shared_ptr<DisplayObject>& b);
  void swapChildrenAt(int a, int b);
  // True for the container itself and any descendant.
  bool contains(const std::shared_ptr<DisplayObject>& child) const;
  int get_numChildren() const { return static_cast<int>(children_.size()); }
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }

  bool get_mouseChildren() const { return mouseChildren_; }
  void set_mouseChildren(bool v) { mouseChildren_ = v; }
  bool get_tabChildren() const { return tabChildren_; }
  void set_tabChildren(bool v) { tabChildren_ = v; }

  // Event-free insertion and removal for widgets: the list, parent and render flags change as
  // above, but no event is sent and no stage reference is set or cleared.
  std::shared_ptr<DisplayObject> addChildAtQuiet(const std::shared_ptr<DisplayObject>& child, int index);
  std::shared_ptr<DisplayObject> removeChildQuiet(const std::shared_ptr<DisplayObject>& child);

  void setStageReference(const std::shared_ptr<Stage>& stage) override;
  // Draws the children bottom to top.
  void render(render::RenderSession& session) const override;
  void collectBounds(const geom::Matrix& toTarget, geom::Rectangle& acc, bool& any, bool withStroke) const override;
  bool hitTestPointerAt(const geom::Point& global, const geom::Point& local,
                        std::shared_ptr<InteractiveObject>& target) override;
  bool hitTestShapeAt(const geom::Point& global, const geom::Point& local, bool checkVisible) const override;

 protected:
  void addHitBounds(HitBounds& acc) const override;
  void markWorldStale() const override;
  // Throws std::out_of_range or std::invalid_argument when the child cannot go at index.
  void checkInsertion(const std::shared_ptr<DisplayObject>& child, int index) const;

 private:
  // Puts the child at index; returns false when it was already here at that index.
  bool insertChild(const std::shared_ptr<DisplayObject>& child, int index);
  void eraseChild(const std::shared_ptr<DisplayObject>& child);

  std::vector<std::shared_ptr<DisplayObject>> children_;
  bool mouseChildren_ = true;
  bool tabChildren_ = true;
};

using DisplayObjectContainerPtr = std::shared_ptr<DisplayObjectContainer>;

}  // namespace platform::display
