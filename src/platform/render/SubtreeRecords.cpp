#include "platform/render/SubtreeRecords.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/RenderSession.hpp"

namespace platform::render {

namespace {

// Masks outside a subtree are followed this deep (a mask may itself hold masked objects).
constexpr int kSignatureMaskDepth = 4;

void mixSubtree(PictureKey& h, const display::DisplayObject& o, const display::DisplayObject& root, int maskDepth);

// A node's part of its subtree's signature, without its children.
void mixOwnState(PictureKey& h, const display::DisplayObject& o, const display::DisplayObject& root, int maskDepth) {
  auto mixd = [&h](double d) { h.mixNumber(d); };
  h.mix(o.get_contentVersion());
  if (&o != &root) {
    const auto& m = o.get_matrix();
    for (double d : {m.a, m.b, m.c, m.d, m.tx, m.ty, o.get_alpha()}) mixd(d);
    const auto& ct = o.get_colorTransform();
    for (double d : {ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier, ct.alphaMultiplier, ct.redOffset,
                     ct.greenOffset, ct.blueOffset, ct.alphaOffset})
      mixd(d);
    h.mix(o.get_visible() ? 1 : 2);
    h.mix(static_cast<std::uint64_t>(o.get_blendMode()));
    const auto& mask = o.get_mask();
    h.mix(reinterpret_cast<std::uintptr_t>(mask.get()));
    // A mask outside the subtree moves and changes on its own: where it stands relative to the root, and
    // what it draws. One inside is walked as a child anyway.
    if (mask && maskDepth < kSignatureMaskDepth && !mask->isSelfOrAncestor(&root) && !o.isSelfOrAncestor(mask.get())) {
      const geom::Matrix rel = mask->worldMatrix() * root.worldInverse();
      for (double d : {rel.a, rel.b, rel.c, rel.d, rel.tx, rel.ty}) mixd(d);
      mixSubtree(h, *mask, *mask, maskDepth + 1);
    }
    h.mix(o.get_filters().size());
    if (const auto& r = o.get_scrollRect()) {
      for (double d : {r->x, r->y, r->width, r->height}) mixd(d);
    }
  }
  if (const auto& bg = o.get_opaqueBackground()) h.mix(0x100000000ull | *bg);
  if (auto* shape = dynamic_cast<const display::Shape*>(&o)) h.mix(shape->get_graphics().get_version());
  if (auto* sprite = dynamic_cast<const display::Sprite*>(&o)) h.mix(sprite->get_graphics().get_version());
  if (auto* bitmap = dynamic_cast<const display::Bitmap*>(&o)) {
    const auto& bd = bitmap->get_bitmapData();
    h.mix(reinterpret_cast<std::uintptr_t>(bd.get()));
    if (bd) h.mix(bd->get_version());
  }
}

void mixSubtree(PictureKey& h, const display::DisplayObject& o, const display::DisplayObject& root, int maskDepth) {
  mixOwnState(h, o, root, maskDepth);
  if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o))
    for (const auto& child : c->children()) {
      h.mix(reinterpret_cast<std::uintptr_t>(child.get()));
      mixSubtree(h, *child, root, maskDepth);
    }
}

}  // namespace

std::uint64_t contentSignature(const display::DisplayObject& root) {
  PictureKey h;
  mixSubtree(h, root, root, 0);
  return h.value();
}

void SubtreeRecords::read(const display::DisplayObject& root) {
  records_.clear();
  measured_ = false;
  readNode(root, root);
}

std::uint64_t SubtreeRecords::readNode(const display::DisplayObject& o, const display::DisplayObject& root) {
  const std::size_t at = records_.size();
  records_.emplace_back();
  PictureKey own;
  mixOwnState(own, o, root, 0);
  PictureKey subtree;
  subtree.mix(own.value());
  const bool ownFilters = !o.get_filters().empty();
  bool filters = ownFilters;
  if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o))
    for (const auto& child : c->children()) {
      const std::size_t childAt = records_.size();
      subtree.mix(reinterpret_cast<std::uintptr_t>(child.get())).mix(readNode(*child, root));
      filters = filters || records_[childAt].filters;
    }
  Record& r = records_[at];
  r.object = &o;
  r.alive.reset();
  r.own = own.value();
  r.subtree = subtree.value();
  r.count = static_cast<std::uint32_t>(records_.size() - at);
  r.ownFilters = ownFilters;
  r.filters = filters;
  r.any = false;
  return r.subtree;
}

void SubtreeRecords::measure(const display::DisplayObject& root, const geom::Matrix& contentToPicture) {
  std::size_t at = 0;
  measured_ = !records_.empty() && measureNode(root, contentToPicture, nullptr, at) && at == records_.size();
}

bool SubtreeRecords::measureNode(const display::DisplayObject& o, const geom::Matrix& toPicture,
                                 const geom::Rectangle* clip, std::size_t& at) {
  if (at >= records_.size() || records_[at].object != &o) return false;  // the tree is not the one read
  const std::size_t self = at++;
  geom::Rectangle bounds;
  bool any = false;
  // Its own drawing, or its scroll rectangle, which clips what its children draw.
  o.DisplayObject::collectBounds(toPicture, bounds, any, true);
  geom::Rectangle scrollClip;
  if (o.get_scrollRect() && any) {
    scrollClip = clip ? bounds.intersection(*clip) : bounds;
    clip = &scrollClip;
  }
  if (auto* c = dynamic_cast<const display::DisplayObjectContainer*>(&o))
    for (const auto& child : c->children()) {
      const std::size_t childAt = at;
      if (!measureNode(*child, child->contentToParent() * toPicture, clip, at)) return false;
      // Masks too: where one inside moves, what it masks shows otherwise.
      const Record& cr = records_[childAt];
      if (cr.any) geom::includeRect(cr.bounds, bounds, any);
    }
  if (any && clip) {
    bounds = bounds.intersection(*clip);
    any = !bounds.isEmpty();
  }
  Record& r = records_[self];
  r.alive = o.weak_from_this();
  r.any = any;
  r.bounds = bounds;
  return true;
}

struct SubtreeRecords::Diff {
  const std::vector<Record>& before;
  const std::vector<Record>& now;
  std::vector<std::uint32_t>& stack;
  geom::Rectangle area;
  bool any = false;
  bool all = false;

  bool sameObject(const Record& a, const Record& b) const { return a.object == b.object && !a.alive.expired(); }
  void changed(const Record& r) {
    if (r.filters) all = true;  // filters draw past the bounds, by margins only their code knows
    if (r.any) geom::includeRect(r.bounds, area, any);
  }
  void node(std::uint32_t bi, std::uint32_t ni, bool root) {
    if (all) return;
    const Record& b = before[bi];
    const Record& n = now[ni];
    const bool same = sameObject(b, n);
    if (same && b.subtree == n.subtree) return;
    // Below a node with filters (the root's are the stages' own), a change spreads as they do.
    if (same && b.own == n.own && (root || !n.ownFilters)) {
      children(bi, ni);
      return;
    }
    if (root) {
      all = true;
      return;
    }
    changed(b);
    changed(n);
  }
  // Children kept at both ends of the list are compared one by one; those between (added, removed,
  // moved in the order) changed where they were and where they are.
  void children(std::uint32_t bi, std::uint32_t ni) {
    const std::size_t base = stack.size();
    for (std::uint32_t j = bi + 1; j < bi + before[bi].count; j += before[j].count) stack.push_back(j);
    const std::size_t mid = stack.size();
    for (std::uint32_t k = ni + 1; k < ni + now[ni].count; k += now[k].count) stack.push_back(k);
    const std::size_t end = stack.size();
    const std::size_t nb = mid - base, nn = end - mid;
    std::size_t head = 0;
    while (head < nb && head < nn && sameObject(before[stack[base + head]], now[stack[mid + head]])) ++head;
    std::size_t tail = 0;
    while (tail < nb - head && tail < nn - head && sameObject(before[stack[mid - 1 - tail]], now[stack[end - 1 - tail]]))
      ++tail;
    // By index: the nested calls push onto the same stack.
    for (std::size_t i = 0; i < head; ++i) node(stack[base + i], stack[mid + i], false);
    for (std::size_t i = 0; i < tail; ++i) node(stack[mid - 1 - i], stack[end - 1 - i], false);
    for (std::size_t i = base + head; i < mid - tail; ++i) changed(before[stack[i]]);
    for (std::size_t i = mid + head; i < end - tail; ++i) changed(now[stack[i]]);
    stack.resize(base);
  }
};

bool SubtreeRecords::changedArea(const SubtreeRecords& before, geom::Rectangle& area) const {
  if (!measured_ || !before.measured_) return false;
  stack_.clear();
  Diff diff{before.records_, records_, stack_, {}, false, false};
  diff.node(0, 0, true);
  if (diff.all) return false;
  area = diff.any ? diff.area : geom::Rectangle();
  return true;
}

}  // namespace platform::render
