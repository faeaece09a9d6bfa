/*
 * Implements the state shared by objects in a display tree: transform, appearance, clipping,
 * bounds, hit tests and broadcast listeners. Setters store a value and raise stale or redraw flags
 * up the parent chain; matrices, inverses and hit boxes are recomputed lazily when a query finds
 * its flag set. Rarely used properties sit in a separately allocated block, with one shared set of
 * defaults standing in until the first real change. Broadcast events bypass the tree: objects with
 * a listener for one are entered in a global list per type, which a broadcast walks directly.
 */
#include "platform/display/DisplayObject.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapFilter.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Stage.hpp"
#include "platform/geom/ScaleRotation.hpp"
#include "platform/system/Resets.hpp"

namespace platform::display {

// One object's place on a broadcast list. The object clears `object` when it dies.
struct BroadcastEntry {
  DisplayObject* object = nullptr;
  // Cleared before the entry is taken off its list, so a broadcast already under way can tell that
  // it should pass over it.
  bool active = true;
};

namespace {

// The position in this table is also the index into the broadcast lists and into each object's
// broadcastEntries, so the table and both arrays of four must keep the same size and order.
const events::EventType kBroadcastTypes[4] = {events::Event::ENTER_FRAME, events::Event::EXIT_FRAME,
                                              events::Event::ACTIVATE, events::Event::DEACTIVATE};

// Returns -1 for a type that is not broadcast, which callers take as "nothing to do" so that
// ordinary events pass straight through.
int broadcastIndex(const events::EventType& type) {
  for (int i = 0; i < 4; ++i)
    if (type == kBroadcastTypes[i]) return i;
  return -1;
}

// The objects registered for one broadcast type. While a broadcast runs the list only grows (it walks
// it by index); entries that leave meanwhile are marked and dropped once it is done.
struct BroadcastList {
  std::vector<std::shared_ptr<BroadcastEntry>> entries;
  // A count, not a flag, because a listener may start another broadcast of the same type while one
  // is running.
  int running = 0;
  bool stale = false;

  void compact() {
    stale = false;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return !e->active; }),
                  entries.end());
  }
};

BroadcastList& broadcastList(int i) {
  // Never destroyed: objects that die during program exit still unregister safely.
  static auto* lists = new BroadcastList[4];
  return lists[i];
}

// Entries of objects from an earlier run of the display list.
const system::ResetRegistration resetOfBroadcasts{
    "platform::display broadcast lists", [] {
      for (int i = 0; i < 4; ++i) {
        auto& list = broadcastList(i);
        for (auto& entry : list.entries) entry->active = false;
        list.entries.clear();
        list.running = 0;
        list.stale = false;
      }
    },
    system::Resets::Layer::Platform};

// Expects an entry already marked inactive. Erasing while a broadcast runs would shift later
// entries under its index and make it skip some, so removal is then left to compact().
void eraseEntry(int i, const std::shared_ptr<BroadcastEntry>& entry) {
  auto& list = broadcastList(i);
  if (list.running > 0) {
    list.stale = true;  // the entry is inactive already, so the running broadcast skips it
    return;
  }
  list.entries.erase(std::remove(list.entries.begin(), list.entries.end(), entry), list.entries.end());
}

bool finite(const geom::Rectangle& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

DisplayObject::DisplayObject() = default;

// An object that never made its extras has no broadcast entry and no mask, so there is nothing to
// undo.
DisplayObject::~DisplayObject() {
  if (!extras_) return;
  for (int i = 0; i < 4; ++i) {
    if (auto& e = extras_->broadcastEntries[i]) {
      e->active = false;
      e->object = nullptr;
      eraseEntry(i, e);
    }
  }
  // The mask is still alive here because extras_ shares ownership of it. Its user count must be
  // given back, or it would go on being treated as a mask and stay out of pointer hits.
  if (const auto& mask = extras_->mask) --mask->editExtras().maskUsers;
}

// Reading never allocates: objects without extras share one default instance. Anything that writes
// has to go through editExtras(), which gives the object its own block.
const DisplayObject::Extras& DisplayObject::extras() const {
  static const Extras& none = *new Extras;  // never destroyed: objects may outlive the exit handlers
  return extras_ ? *extras_ : none;
}

DisplayObject::Extras& DisplayObject::editExtras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

// Once made, the cache is not replaced, so references returned by worldMatrix() and its siblings
// stay valid while the object lives, though a later recomputation changes what they refer to.
DisplayObject::HitCache& DisplayObject::hitCache() const {
  if (!hitCache_) hitCache_ = std::make_unique<HitCache>();
  return *hitCache_;
}

void DisplayObject::setRenderDirty() {
  hitBoundsStale_ = true;
  markAncestorsDirty();
}

void DisplayObject::markAncestorsDirty() {
  renderDirty_ = true;
  // The walk ends at the first ancestor with both flags set, since the ones above it were marked
  // along with it. Testing the redraw flag alone would not do: an ancestor may still await drawing
  // while its hit bounds have been recomputed, and those would then stay outdated.
  for (auto p = get_parent(); p && !(p->renderDirty_ && p->hitBoundsStale_); p = p->get_parent()) {
    p->renderDirty_ = true;
    p->hitBoundsStale_ = true;
  }
}

void DisplayObject::transformChanged() {
  localInverseStale_ = true;
  markWorldStale();
  // The object's own hit bounds are in its own space: only those of its ancestors change.
  markAncestorsDirty();
}

void DisplayObject::markWorldStale() const { worldStale_ = true; }

void DisplayObject::invalidate() {
  ++contentVersion_;
  setRenderDirty();
}

void DisplayObject::render(render::RenderSession&) const {}

double DisplayObject::set_x(double v) {
  // An unchanged value returns early and so causes no redraw. NaN compares unequal to itself and
  // is stored each time.
  if (matrix_.tx == v) return v;
  matrix_.tx = v;
  transformChanged();
  return v;
}

double DisplayObject::set_y(double v) {
  if (matrix_.ty == v) return v;
  matrix_.ty = v;
  transformChanged();
  return v;
}

// Scale and rotation are kept as separate numbers and the matrix is rebuilt from them, so a scale
// of 0 does not lose the rotation: it is there again when the scale is restored.
void DisplayObject::updateMatrixFromParts() {
  geom::setScaleRotation(matrix_, scaleX_, scaleY_, rotation_);
  transformChanged();
}

void DisplayObject::set_scaleX(double v) {
  scaleX_ = v;
  updateMatrixFromParts();
}

void DisplayObject::set_scaleY(double v) {
  scaleY_ = v;
  updateMatrixFromParts();
}

void DisplayObject::set_rotation(double degrees) {
  rotation_ = geom::normaliseDegrees(degrees);
  updateMatrixFromParts();
}

void DisplayObject::set_alpha(double v) {
  // NaN has to be caught first, because std::clamp would let it through: its comparisons with both
  // limits are false.
  if (std::isnan(v)) v = 1;
  alpha_ = std::clamp(v, 0.0, 1.0);
  setRenderDirty();
}

void DisplayObject::set_visible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  setRenderDirty();
}

void DisplayObject::set_matrix(const geom::Matrix& m) {
  matrix_ = m;
  // The matrix itself is stored as given; the parts are derived from it so that the scale and
  // rotation getters agree with it. The previous scaleX_ is passed along to the decomposition.
  const geom::ScaleRotation parts = geom::scaleRotationOf(m, scaleX_);
  scaleX_ = parts.scaleX;
  scaleY_ = parts.scaleY;
  rotation_ = parts.rotation;
  transformChanged();
}

void DisplayObject::set_colorTransform(const geom::ColorTransform& ct) {
  // Assigning the default to an object without extras leaves it without them. Once extras exist
  // the value has to be written, as it may replace an earlier one.
  if (!extras_ && ct == geom::ColorTransform()) return setRenderDirty();
  editExtras().colorTransform = ct;
  setRenderDirty();
}

geom::Transform DisplayObject::get_transform() {
  return geom::Transform(std::static_pointer_cast<DisplayObject>(weak_from_this().lock()));
}

void DisplayObject::set_transform(const geom::Transform& t) {
  if (!t.owner()) return;
  set_matrix(t.get_matrix());
  set_colorTransform(t.get_colorTransform());
}

geom::Matrix DisplayObject::contentToParent() const {
  const auto& scrollRect = get_scrollRect();
  if (!scrollRect) return matrix_;
  // The scroll offset is undone before the object's own matrix applies. With a scrollRect at (10,
  // 20) and a matrix that only moves by (100, 50), the content point (10, 20) goes to (0, 0) and
  // then to (100, 50).
  geom::Matrix m(1, 0, 0, 1, -scrollRect->x, -scrollRect->y);
  m.concat(matrix_);
  return m;
}

// Recomputes up the parent chain only as far as matrices are stale. Correct only if a changed
// ancestor has marked its whole subtree, because a matrix not marked stale is returned without
// looking at the parents.
const geom::Matrix& DisplayObject::worldMatrix() const {
  if (worldStale_) {
    auto& world = hitCache().world;
    world = contentToParent();
    if (auto p = parent_.lock()) world.concat(p->worldMatrix());
    worldStale_ = false;
    // The inverse is derived from this matrix but computed separately on request, so it has to be
    // invalidated here.
    worldInverseStale_ = true;
  }
  return hitCache().world;
}

const geom::Matrix& DisplayObject::worldInverse() const {
  const geom::Matrix& world = worldMatrix();
  auto& cache = hitCache();
  if (worldInverseStale_) {
    cache.worldInverse = world.inverted();
    worldInverseStale_ = false;
  }
  return cache.worldInverse;
}

const geom::Matrix& DisplayObject::localInverse() const {
  auto& cache = hitCache();
  if (localInverseStale_) {
    const geom::Matrix m = contentToParent();
    const double det = m.determinant();
    // A scale of 0 on one axis gives determinant 0: the content is flattened to a line and no
    // parent point maps back to a single local one.
    localInvertible_ = det != 0 && std::isfinite(det) && std::isfinite(m.tx) && std::isfinite(m.ty);
    cache.localInverse = m.inverted();
    localInverseStale_ = false;
  }
  return cache.localInverse;
}

bool DisplayObject::parentToLocal(const geom::Point& inParent, geom::Point& out) const {
  const geom::Matrix& inv = localInverse();
  // localInvertible_ is brought up to date by localInverse(), so it must be read after that call.
  // On false, `out` is left untouched.
  if (!localInvertible_) return false;
  out = inv.transformPoint(inParent);
  return true;
}

// Works outwards from the object, with each ancestor's transform as the receiver and the result so
// far as the argument. The order matters, since multipliers and offsets do not combine the same
// way when swapped.
geom::ColorTransform DisplayObject::getConcatenatedColorTransform() const {
  geom::ColorTransform acc = get_colorTransform();
  for (auto p = get_parent(); p; p = p->get_parent()) {
    geom::ColorTransform outer = p->get_colorTransform();
    outer.concat(acc);
    acc = outer;
  }
  return acc;
}

double DisplayObject::getConcatenatedAlpha() const {
  double a = alpha_;
  for (auto p = get_parent(); p; p = p->get_parent()) a *= p->alpha_;
  return a;
}

void DisplayObject::set_blendMode(BlendMode m) {
  blendMode_ = m;
  setRenderDirty();
}

void DisplayObject::set_scrollRect(const std::optional<geom::Rectangle>& r) {
  if (extras_ || r) editExtras().scrollRect = r;
  // transformChanged() marks hit bounds stale for the ancestors but not for the object itself, so
  // this flag has to be set separately.
  hitBoundsStale_ = true;  // the window is this object's hit bounds
  transformChanged();
}

void DisplayObject::set_mask(const std::shared_ptr<DisplayObject>& m) {
  if (m.get() == this) return;  // an object cannot clip itself
  if (!extras_ && !m) return setRenderDirty();
  auto& extras = editExtras();
  // The old mask gives up its user before the new one gains one, so assigning the same mask again
  // leaves its count unchanged. The count lets one mask serve several objects.
  if (extras.mask) --extras.mask->editExtras().maskUsers;
  extras.mask = m;
  if (extras.mask) ++extras.mask->editExtras().maskUsers;
  setRenderDirty();
}

void DisplayObject::set_filters(const std::vector<std::shared_ptr<BitmapFilter>>& f) {
  // The list is copied, as assigning filters copies them: later edits of the caller's filters do
  // not reach this object until assigned again.
  if (!extras_ && f.empty()) return setRenderDirty();
  auto& filters = editExtras().filters;
  filters.clear();
  for (const auto& filter : f)
    if (filter) filters.push_back(filter->clone());
  setRenderDirty();
}

void DisplayObject::set_cacheAsBitmap(bool v) {
  if (extras_ || v) editExtras().cacheAsBitmap = v;
  setRenderDirty();
}

void DisplayObject::set_opaqueBackground(const std::optional<std::uint32_t>& c) {
  if (extras_ || c) editExtras().opaqueBackground = c;
  setRenderDirty();
}

// --- hierarchy ---

std::shared_ptr<Stage> DisplayObject::get_stage() const { return stage_.lock(); }

// Below a stage this yields the stage's direct child, not the stage. In a detached tree it is the
// topmost ancestor, and for an object without a parent, a stage included, the object itself.
std::shared_ptr<DisplayObject> DisplayObject::get_root() const {
  auto self = std::static_pointer_cast<DisplayObject>(std::const_pointer_cast<EventDispatcher>(
      weak_from_this().lock()));
  std::shared_ptr<DisplayObject> below = self;
  for (auto p = get_parent(); p; p = p->get_parent()) {
    if (std::dynamic_pointer_cast<Stage>(p)) return below;  // the stage's child on the way up
    below = p;
  }
  return below;
}

std::shared_ptr<Stage> DisplayObject::findStage() const {
  if (auto s = stage_.lock()) return s;
  std::shared_ptr<DisplayObject> top;
  for (auto p = get_parent(); p; p = p->get_parent()) top = p;
  // Without parents the object may itself be the stage; the cast gives null when it is not.
  if (!top) return std::dynamic_pointer_cast<Stage>(std::const_pointer_cast<EventDispatcher>(weak_from_this().lock()));
  return std::dynamic_pointer_cast<Stage>(top);
}

bool DisplayObject::isSelfOrAncestor(const DisplayObject* other) const {
  if (!other) return false;
  if (other == this) return true;
  for (auto p = get_parent(); p; p = p->get_parent())
    if (p.get() == other) return true;
  return false;
}

std::shared_ptr<events::EventDispatcher> DisplayObject::eventParent() const { return parent_.lock(); }

void DisplayObject::setStageReference(const std::shared_ptr<Stage>& stage) { stage_ = stage; }

// The world matrix depends on the parent, but the local inverse and hit bounds are in terms of the
// object's own and its parent's space, so they stay valid.
void DisplayObject::setParentInternal(const std::shared_ptr<DisplayObjectContainer>& p) {
  parent_ = p;
  markWorldStale();
}

// --- size ---

double DisplayObject::get_width() const {
  geom::Rectangle r;
  bool any = false;
  collectBounds(contentToParent(), r, any, true);
  return any ? r.width : 0;
}

double DisplayObject::get_height() const {
  geom::Rectangle r;
  bool any = false;
  collectBounds(contentToParent(), r, any, true);
  return any ? r.height : 0;
}

double DisplayObject::set_width(double v) {
  geom::Rectangle r;
  bool any = false;
  // Measured with the identity matrix, so the current scale does not enter the result. For content
  // 50 wide, setting 100 gives scaleX 2 whatever it was before, or -2 if the object was mirrored.
  collectBounds(geom::Matrix(), r, any, true);
  // Without a positive width there is nothing to divide by, so the scale stays as it is and the
  // value is still returned.
  if (!any || r.width <= 0 || !std::isfinite(v)) return v;
  set_scaleX(v / r.width * (scaleX_ < 0 ? -1 : 1));
  return v;
}

double DisplayObject::set_height(double v) {
  geom::Rectangle r;
  bool any = false;
  collectBounds(geom::Matrix(), r, any, true);
  if (!any || r.height <= 0 || !std::isfinite(v)) return v;
  set_scaleY(v / r.height * (scaleY_ < 0 ? -1 : 1));
  return v;
}

// --- geometry ---

bool DisplayObject::ownBounds(geom::Rectangle&, bool) const { return false; }

bool DisplayObject::hitTestOwn(double, double, bool) const { return false; }

bool DisplayObject::hitTestOwnPointer(const geom::Point&, const geom::Point& local) const {
  return hitTestOwn(local.x, local.y, true);
}

// An infinite or NaN rectangle cannot be merged into a box, so it makes the bounds match every
// point. That costs a closer test but does not lose a hit.
void DisplayObject::HitBounds::add(const geom::Rectangle& r) {
  if (!finite(r)) {
    unbounded = true;
    return;
  }
  geom::includeRect(r, rect, any);
}

const DisplayObject::HitBounds& DisplayObject::hitBounds() const {
  if (hitBoundsStale_) {
    HitBounds hb;
    if (const auto& scrollRect = get_scrollRect()) {
      hb.add(*scrollRect);  // hits are clipped to it
    } else {
      addHitBounds(hb);
    }
    hitCache().hitBounds = hb;
    hitBoundsStale_ = false;
  }
  return hitCache().hitBounds;
}

void DisplayObject::addHitBounds(HitBounds& acc) const {
  geom::Rectangle own;
  if (!ownBounds(own, true)) return;
  // Content from (0, 0) to (10, 10) becomes a box from (-1, -1) to (11, 11).
  own.inflate(1, 1);  // a margin for hairlines and edges
  acc.add(own);
}

void DisplayObject::collectBounds(const geom::Matrix& toTarget, geom::Rectangle& acc, bool& any,
                                  bool withStroke) const {
  // The scroll window stands in for the content completely, even where the content is smaller or
  // absent.
  if (const auto& scrollRect = get_scrollRect()) {
    geom::includeRect(toTarget.transformRect(*scrollRect), acc, any);
    return;
  }
  geom::Rectangle own;
  if (ownBounds(own, withStroke)) geom::includeRect(toTarget.transformRect(own), acc, any);
}

geom::Rectangle DisplayObject::getBounds(const DisplayObject* targetSpace) const {
  geom::Matrix m = worldMatrix();
  // Goes through global space: local to global, then global to the target's local space.
  if (targetSpace) m.concat(targetSpace->worldInverse());
  geom::Rectangle r;
  bool any = false;
  collectBounds(m, r, any, true);
  // With no content, the result is an empty rectangle at the point where the object's local origin
  // lands in the target space.
  if (!any) return {m.tx, m.ty, 0, 0};
  return r;
}

geom::Rectangle DisplayObject::getRect(const DisplayObject* targetSpace) const {
  geom::Matrix m = worldMatrix();
  if (targetSpace) m.concat(targetSpace->worldInverse());
  geom::Rectangle r;
  bool any = false;
  collectBounds(m, r, any, false);
  if (!any) return {m.tx, m.ty, 0, 0};
  return r;
}

geom::Point DisplayObject::localToGlobal(const geom::Point& p) const { return worldMatrix().transformPoint(p); }

geom::Point DisplayObject::globalToLocal(const geom::Point& p) const { return worldInverse().transformPoint(p); }

bool DisplayObject::passesClip(const geom::Point& global, const geom::Point& local) const {
  const auto& scrollRect = get_scrollRect();
  if (scrollRect && !scrollRect->contains(local.x, local.y)) return false;
  if (const auto& mask = get_mask()) {
    // A mask that (wrongly) contains its owner would recurse forever; the guard stops that.
    static int depth = 0;
    // The counter is shared by all objects, so it also limits chains of masks that have masks
    // themselves. Past the limit the point counts as inside. Each increment needs its decrement,
    // so no return may come between them.
    if (depth > 16) return true;
    ++depth;
    // Visibility is not checked, because hitTestShapeAt() would otherwise reject the object for
    // being a mask.
    bool inside = mask->hitTestShape(global, false);
    --depth;
    if (!inside) return false;
  }
  return true;
}

bool DisplayObject::hitTestShapeAt(const geom::Point& global, const geom::Point& local, bool checkVisible) const {
  if (checkVisible && (!visible_ || isMask())) return false;
  if (!passesClip(global, local)) return false;
  return hitTestOwn(local.x, local.y, true);
}

bool DisplayObject::hitTestPoint(double x, double y, bool shapeFlag) const {
  // Bounds alone decide here; scroll windows and masks of ancestors are not consulted.
  if (!shapeFlag) return getBounds(nullptr).contains(x, y);
  // Ancestors' scroll windows and masks clip the shape as they clip what is shown.
  for (auto p = get_parent(); p; p = p->get_parent())
    if (!p->passesClip({x, y}, p->globalToLocal({x, y}))) return false;
  return hitTestShape({x, y}, false);
}

// Compares the two global bounding boxes, so objects whose drawn shapes do not touch can still
// count as hitting.
bool DisplayObject::hitTestObject(const DisplayObject& other) const {
  return getBounds(nullptr).intersects(other.getBounds(nullptr));
}

bool DisplayObject::hitTestPointerAt(const geom::Point& global, const geom::Point& local,
                                     std::shared_ptr<InteractiveObject>& target) {
  if (!visible_ || isMask() || !passesClip(global, local)) return false;
  if (!hitTestOwnPointer(global, local)) return false;
  target.reset();  // plain content: the nearest interactive ancestor takes it
  return true;
}

double DisplayObject::get_mouseX() const {
  auto s = findStage();
  if (!s) return 0;
  return globalToLocal({s->get_mouseX(), s->get_mouseY()}).x;
}

double DisplayObject::get_mouseY() const {
  auto s = findStage();
  if (!s) return 0;
  return globalToLocal({s->get_mouseX(), s->get_mouseY()}).y;
}

// --- broadcast events ---

void DisplayObject::addEventListener(const events::EventType& type, const events::Listener& listener,
                                     bool useCapture, int priority, bool useWeakReference) {
  EventDispatcher::addEventListener(type, listener, useCapture, priority, useWeakReference);
  // Asks after the base class has handled the call, so the object is listed only if a listener is
  // really present. Repeated calls are harmless, as registerBroadcast() keeps one entry per type.
  if (hasEventListener(type)) registerBroadcast(type);
}

void DisplayObject::removeEventListener(const events::EventType& type, const events::Listener& listener,
                                        bool useCapture) {
  EventDispatcher::removeEventListener(type, listener, useCapture);
  // The object stays on the list while another listener for the type remains.
  if (!hasEventListener(type)) unregisterBroadcast(type);
}

void DisplayObject::registerBroadcast(const events::EventType& type) {
  int i = broadcastIndex(type);
  if (i < 0 || extras().broadcastEntries[i]) return;
  auto entry = std::make_shared<BroadcastEntry>();
  entry->object = this;
  editExtras().broadcastEntries[i] = entry;
  broadcastList(i).entries.push_back(std::move(entry));
}

void DisplayObject::unregisterBroadcast(const events::EventType& type) {
  int i = broadcastIndex(type);
  if (i < 0 || !extras().broadcastEntries[i]) return;
  // The entry is moved out first, so this local pointer keeps it alive until it is marked and
  // taken off the list.
  auto entry = std::move(extras_->broadcastEntries[i]);
  extras_->broadcastEntries[i].reset();
  entry->active = false;
  entry->object = nullptr;
  eraseEntry(i, entry);
}

void DisplayObject::broadcast(const events::EventType& type) {
  int i = broadcastIndex(type);
  if (i < 0) return;
  auto& list = broadcastList(i);
  // One event object serves every object of this broadcast, re-targeted for each.
  events::Event event(type);
  const std::size_t count = list.entries.size();  // objects registering now wait for the next call
  ++list.running;
  for (std::size_t k = 0; k < count; ++k) {
    // This refers to the entry, not to the vector's slot, so it stays valid when a listener
    // registers another object and the vector reallocates.
    BroadcastEntry& entry = *list.entries[k];
    if (!entry.active || !entry.object) continue;
    DisplayObject* obj = entry.object;
    // Hold the object while its listeners run; one that is not shared is called as it is.
    auto keep = obj->weak_from_this().lock();
    obj->dispatchReused(event);
  }
  // Only the outermost broadcast cleans up. If a listener started a second one, `running` drops
  // from 2 to 1 when that ends, and the entries stay in place for the first.
  if (--list.running == 0 && list.stale) list.compact();
}

}  // namespace platform::display
