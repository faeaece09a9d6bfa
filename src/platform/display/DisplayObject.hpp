#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/BlendMode.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/geom/Transform.hpp"

namespace platform::render {
class RenderSession;
}

namespace platform::display {

class BitmapFilter;
class DisplayObjectContainer;
class InteractiveObject;
class Stage;
struct BroadcastEntry;

// The base of everything on the display list.
//
// Coordinates: the object's matrix maps its local space into its parent's. With a scrollRect the
// local space is the scrolled content: the point (scrollRect.x, scrollRect.y) shows at the object's
// origin, and only the scrollRect's area shows (bounds and hit tests are clipped to it).
//
// The stage reference is stored, not derived: it is set on a subtree when the subtree is attached
// to a container on the stage, and cleared when it is detached (the quiet insertions of containers
// leave it alone).
class DisplayObject : public events::EventDispatcher {
 public:
  DisplayObject();
  ~DisplayObject() override;

  // --- position and appearance ---
  // The position and size setters return the value given, as the script side expects of a setter.
  virtual double get_x() const { return matrix_.tx; }
  virtual double set_x(double v);
  virtual double get_y() const { return matrix_.ty; }
  virtual double set_y(double v);
  double get_scaleX() const { return scaleX_; }
  void set_scaleX(double v);
  double get_scaleY() const { return scaleY_; }
  void set_scaleY(double v);
  // Degrees, normalised to -180 (exclusive) … 180.
  double get_rotation() const { return rotation_; }
  void set_rotation(double degrees);
  double get_alpha() const { return alpha_; }
  void set_alpha(double v);
  bool get_visible() const { return visible_; }
  void set_visible(bool v);
  const std::string& get_name() const { return extras().name; }
  void set_name(const std::string& v) {
    if (extras_ || !v.empty()) editExtras().name = v;
  }

  // Size of the bounds in the parent's space; setting it scales the object (nothing when it has no
  // width/height of its own).
  virtual double get_width() const;
  virtual double set_width(double v);
  virtual double get_height() const;
  virtual double set_height(double v);

  // --- transform ---
  const geom::Matrix& get_matrix() const { return matrix_; }
  void set_matrix(const geom::Matrix& m);
  const geom::ColorTransform& get_colorTransform() const { return extras().colorTransform; }
  void set_colorTransform(const geom::ColorTransform& ct);
  geom::Transform get_transform();
  void set_transform(const geom::Transform& t);
  // Local space to global (stage) space, scroll offsets included.
  geom::Matrix getConcatenatedMatrix() const { return worldMatrix(); }
  // The same, cached: a transform change marks the cached matrices of the object's subtree stale.
  const geom::Matrix& worldMatrix() const;
  // Global space to local space (the inverse of worldMatrix()).
  const geom::Matrix& worldInverse() const;
  geom::ColorTransform getConcatenatedColorTransform() const;
  // Alpha times the alphas of all ancestors.
  double getConcatenatedAlpha() const;

  BlendMode get_blendMode() const { return blendMode_; }
  void set_blendMode(BlendMode m);
  const std::optional<geom::Rectangle>& get_scrollRect() const { return extras().scrollRect; }
  void set_scrollRect(const std::optional<geom::Rectangle>& r);
  const std::shared_ptr<DisplayObject>& get_mask() const { return extras().mask; }
  void set_mask(const std::shared_ptr<DisplayObject>& m);
  const std::vector<std::shared_ptr<BitmapFilter>>& get_filters() const { return extras().filters; }
  void set_filters(const std::vector<std::shared_ptr<BitmapFilter>>& f);
  bool get_cacheAsBitmap() const { return extras().cacheAsBitmap; }
  void set_cacheAsBitmap(bool v);
  // Background colour (RGB) filled under the content, if any.
  const std::optional<std::uint32_t>& get_opaqueBackground() const { return extras().opaqueBackground; }
  void set_opaqueBackground(const std::optional<std::uint32_t>& c);

  // --- hierarchy ---
  std::shared_ptr<DisplayObjectContainer> get_parent() const { return parent_.lock(); }
  std::shared_ptr<Stage> get_stage() const;
  // The topmost ancestor (the object itself when it has no parent).
  std::shared_ptr<DisplayObject> get_root() const;
  // The stage this object is shown on: its stage reference, else a Stage at the top of its parents.
  std::shared_ptr<Stage> findStage() const;
  // True when `other` is this object or one of its ancestors.
  bool isSelfOrAncestor(const DisplayObject* other) const;
  std::shared_ptr<events::EventDispatcher> eventParent() const override;
  // Sets (or clears) the stage reference of this object and of every descendant.
  virtual void setStageReference(const std::shared_ptr<Stage>& stage);

  // --- geometry queries ---
  // Bounds in the space of `targetSpace`; null means global (stage) space. Strokes included.
  geom::Rectangle getBounds(const DisplayObject* targetSpace) const;
  geom::Rectangle getBounds(const std::shared_ptr<DisplayObject>& targetSpace) const { return getBounds(targetSpace.get()); }
  // As getBounds, without strokes.
  geom::Rectangle getRect(const DisplayObject* targetSpace) const;
  geom::Rectangle getRect(const std::shared_ptr<DisplayObject>& targetSpace) const { return getRect(targetSpace.get()); }
  geom::Point localToGlobal(const geom::Point& p) const;
  geom::Point globalToLocal(const geom::Point& p) const;
  // (x, y) in global space. Without shapeFlag the bounds decide, with it the drawn shapes (clipped
  // by the scroll rectangles and masks of the object and its ancestors).
  bool hitTestPoint(double x, double y, bool shapeFlag = false) const;
  bool hitTestObject(const DisplayObject& other) const;
  bool hitTestObject(const std::shared_ptr<DisplayObject>& other) const { return other && hitTestObject(*other); }
  // The pointer position in local space (0, 0 when the object is not on a stage).
  double get_mouseX() const;
  double get_mouseY() const;

  // --- rendering state ---
  // Marks the object for redraw and tells its ancestors. Objects whose drawing changes without a
  // property change (text, tiles) call it, so that cached pictures of them are made again.
  virtual void invalidate();
  // Counts invalidate() calls.
  std::uint64_t get_contentVersion() const { return contentVersion_; }
  bool isRenderDirty() const { return renderDirty_; }
  // The renderer clears it once the object is drawn (drawing does not change the object).
  void clearRenderDirty() const { renderDirty_ = false; }
  // Draws the object's own content and children with the state the session set for it
  // (session.matrix(), session.style()); transform, clips, filters and alpha are the session's job.
  virtual void render(render::RenderSession& session) const;
  // The renderer's cache of this object (cacheAsBitmap), so that no map keyed by object is needed.
  std::shared_ptr<void>& renderCache() const { return renderCache_; }
  // Some object uses this one as its mask (masks are not drawn as content).
  bool isUsedAsMask() const { return extras().maskUsers > 0; }

  // Broadcast events ("enterFrame", "exitFrame", "activate", "deactivate") reach the object whether
  // or not it is on a stage; registering a listener for one puts the object on its broadcast list.
  void addEventListener(const events::EventType& type, const events::Listener& listener, bool useCapture = false,
                        int priority = 0, bool useWeakReference = false) override;
  void removeEventListener(const events::EventType& type, const events::Listener& listener,
                           bool useCapture = false) override;
  // Sends a broadcast event to every registered object, in registration order. Objects that register
  // while it runs wait for the next call; objects that leave the list are skipped.
  static void broadcast(const events::EventType& type);

  // --- for subclasses and the tree ---
  // The matrix from this object's local (content) space to its parent's: scroll offset, then matrix.
  geom::Matrix contentToParent() const;
  // Adds this subtree's bounds, mapped by `toTarget` (local → target space), into `acc`.
  virtual void collectBounds(const geom::Matrix& toTarget, geom::Rectangle& acc, bool& any, bool withStroke) const;
  // Pointer picking at a global point: true when this subtree is hit. `target` receives the
  // interactive object that takes the event, or stays null when the hit content has none here
  // (its nearest interactive ancestor decides).
  bool hitTestPointer(const geom::Point& global, std::shared_ptr<InteractiveObject>& target) {
    return hitTestPointerAt(global, globalToLocal(global), target);
  }
  // Shape hit test at a global point over this subtree; invisible descendants are skipped.
  bool hitTestShape(const geom::Point& global, bool checkVisible) const {
    return hitTestShapeAt(global, globalToLocal(global), checkVisible);
  }
  // The two above with the point also given in this object's local (content) space, so that a
  // walk down the tree maps it once per level (see parentToLocal).
  virtual bool hitTestPointerAt(const geom::Point& global, const geom::Point& local,
                                std::shared_ptr<InteractiveObject>& target);
  virtual bool hitTestShapeAt(const geom::Point& global, const geom::Point& local, bool checkVisible) const;
  // A point of the parent's content space in this object's content space; false when the object's
  // matrix cannot be inverted (it is flat or not finite: nothing of it can be hit).
  bool parentToLocal(const geom::Point& inParent, geom::Point& out) const;

  // Where this subtree can be hit, in its local (content) space: a cached, generous box that the
  // pointer walk uses to skip whole subtrees. Property and content changes mark it stale on the
  // way up (see invalidate()).
  struct HitBounds {
    geom::Rectangle rect;
    bool any = false;        // rect holds something
    bool unbounded = false;  // the subtree can be hit anywhere (a hit area elsewhere, a bad matrix)
    void add(const geom::Rectangle& r);
    bool contains(const geom::Point& p) const { return unbounded || (any && rect.contains(p.x, p.y)); }
  };
  const HitBounds& hitBounds() const;

 protected:
  // The object's own drawn content, in local space; false when it has none.
  virtual bool ownBounds(geom::Rectangle& out, bool withStroke) const;
  // Own content hit at a local point.
  virtual bool hitTestOwn(double localX, double localY, bool shapeFlag) const;
  // Own content hit for the pointer (a sprite's hitArea replaces its content); `local` is `global`
  // in this object's content space.
  virtual bool hitTestOwnPointer(const geom::Point& global, const geom::Point& local) const;
  bool isMask() const { return extras().maskUsers > 0; }
  // Marks the object for redraw and its hit bounds and those of its ancestors stale.
  void setRenderDirty();
  // After a change of the matrix or scroll rectangle: the cached matrices of the subtree are stale.
  void transformChanged();
  // Clip tests at a point (global, and the same in local space): scrollRect and mask.
  bool passesClip(const geom::Point& global, const geom::Point& local) const;
  // Adds what this object can be hit on (its own content; a container adds its children) to `acc`.
  virtual void addHitBounds(HitBounds& acc) const;
  // Marks the cached world matrices of this object and its descendants stale.
  virtual void markWorldStale() const;

 private:
  friend class DisplayObjectContainer;
  friend struct BroadcastEntry;
  void updateMatrixFromParts();
  // Marks the object for redraw, and its ancestors for redraw with stale hit bounds.
  void markAncestorsDirty();
  const geom::Matrix& localInverse() const;
  void setParentInternal(const std::shared_ptr<DisplayObjectContainer>& p);
  void registerBroadcast(const events::EventType& type);
  void unregisterBroadcast(const events::EventType& type);

  geom::Matrix matrix_;
  double scaleX_ = 1;
  double scaleY_ = 1;
  double rotation_ = 0;
  double alpha_ = 1;
  bool visible_ = true;
  BlendMode blendMode_ = BlendMode::NORMAL;
  mutable std::shared_ptr<void> renderCache_;
  mutable bool renderDirty_ = true;
  std::uint64_t contentVersion_ = 0;
  bool beingRemoved_ = false;  // its parent's removeChild is sending the removal events

  // What most objects never set, made on the first change: a level holds hundreds of thousands of objects.
  struct Extras {
    std::string name;
    geom::ColorTransform colorTransform;
    std::optional<geom::Rectangle> scrollRect;
    std::shared_ptr<DisplayObject> mask;
    std::vector<std::shared_ptr<BitmapFilter>> filters;
    bool cacheAsBitmap = false;
    std::optional<std::uint32_t> opaqueBackground;
    int maskUsers = 0;  // how many objects use this one as their mask
    std::shared_ptr<BroadcastEntry> broadcastEntries[4];
  };
  const Extras& extras() const;
  Extras& editExtras();
  std::unique_ptr<Extras> extras_;

  // Caches of the transform (see worldMatrix, parentToLocal and hitBounds); a stale world matrix
  // implies stale ones in the whole subtree, stale hit bounds imply stale ones in all ancestors.
  // Made when the object is first drawn, hit or mapped: a picture that is never shown has none.
  struct HitCache {
    geom::Matrix world;
    geom::Matrix worldInverse;
    geom::Matrix localInverse;
    HitBounds hitBounds;
  };
  HitCache& hitCache() const;
  mutable std::unique_ptr<HitCache> hitCache_;
  mutable bool worldStale_ = true;
  mutable bool worldInverseStale_ = true;
  mutable bool localInverseStale_ = true;
  mutable bool localInvertible_ = true;
  mutable bool hitBoundsStale_ = true;

  std::weak_ptr<DisplayObjectContainer> parent_;
  std::weak_ptr<Stage> stage_;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace platform::display
