/*
 * Collects candidate entities, joins their rectangles and gives each resulting box a static body.
 * Candidates are held weakly, but a finished record owns its entity until the boxes are destroyed.
 * A build runs mergeRects first, which fills rectTuples, and then addCollisions, which turns those
 * records into bodies; whether rectTuples holds a value is also the flag for being built. Rows
 * must be joined before columns, because a column step accepts only boxes with equal left edge and
 * width.
 */
#include "sim/CollisionMerger.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/ISim.hpp"
#include "util/Profiler.hpp"

namespace sim {

namespace physics = platform::physics;
using platform::geom::Rectangle;

std::set<std::int32_t> CollisionMerger::blacklistedEntityIds;

namespace {
const platform::system::ResetRegistration resetOfBlacklist{"sim::CollisionMerger",
                                                           [] { CollisionMerger::blacklistedEntityIds.clear(); }};

std::shared_ptr<ISim> currentSim() {
  auto world = game::World::_instance;
  auto level = world ? world->get_level() : nullptr;
  return level ? level->simulator : nullptr;
}

// Row keys are the whole part of a top edge.
std::int32_t rowKey(double y) { return static_cast<std::int32_t>(std::clamp(std::trunc(y), -2.0e9, 2.0e9)); }
}  // namespace

void CollisionMerger::canMerge(const std::shared_ptr<core::Entity>& entity) {
  if (entity) entities[entity] = false;
}

// True as soon as an entity is a candidate, even before any box exists.
bool CollisionMerger::isMerged(const std::shared_ptr<core::Entity>& entity) const {
  return entity && entities.contains(entity);
}

// Only the candidate goes; a box already built from it stays until the next destroyColliders.
void CollisionMerger::remove(const std::shared_ptr<core::Entity>& entity) {
  if (entity) entities.erase(entity);
}

void CollisionMerger::reset(const std::shared_ptr<physics::Space>& space, const std::shared_ptr<ISim>& sim) {
  if (RunState::mode == RunState::BUILD_MODE)
    destroyColliders();
  else
    buildColliders(space, sim);
}

void CollisionMerger::buildColliders(const std::shared_ptr<physics::Space>& space, const std::shared_ptr<ISim>& sim) {
  if (rectTuples) {
    TRACE("do not rebuild colliders, we already have them");
    return;
  }
  TRACE("+++ BUILD MERGED COLLISIONS +++");
  const double start = util::Profiler::markStart();
  // With no candidates left to merge this returns without setting rectTuples, so a later call
  // tries again instead of stopping at the check above.
  mergeRects(sim);
  addCollisions(space);
  util::Profiler::markEnd(start, "merged collisions");
}

void CollisionMerger::destroyColliders() {
  if (!rectTuples) {
    TRACE("do not re-destroy colliders, we already destroyed them");
    return;
  }
  TRACE("--- DESTROY MERGED COLLISIONS ---");
  // A record has no body when its rectangle was rejected or the physics layer threw.
  for (const auto& record : *rectTuples)
    if (record.body) record.body->set_space(nullptr);
  rectTuples.reset();
}

void CollisionMerger::entityColliderRect(const core::Entity& entity, Rectangle& rect) {
  const auto& image = entity.entityClass ? entity.entityClass->get_image() : nullptr;
  const Rectangle bounds = image ? image->bounds : Rectangle();
  rect = Rectangle(entity.displayPos.x + bounds.x, entity.displayPos.y + bounds.y, bounds.width, bounds.height);
  const auto& scale = entity.initialScale;
  if (scale.x != 1 || scale.y != 1) {
    // About the rectangle's centre.
    const double w0 = rect.width / 2, h0 = rect.height / 2;
    rect.width *= scale.x;
    rect.height *= scale.y;
    // The centre stays put: a rectangle at x 100, 10 wide, scaled by 2 becomes 20 wide and moves
    // by 10 - 5 to x 95.
    rect.x -= rect.width / 2 - w0;
    rect.y -= rect.height / 2 - h0;
  }
}

void CollisionMerger::mergeRects(const std::shared_ptr<ISim>& sim) {
  std::vector<std::shared_ptr<core::Entity>> merged, singled;
  for (auto it = entities.begin(); it != entities.end();) {
    // Dead, cleaned or classless candidates are dropped during the walk; erase returns the next
    // position, so the loop must not advance as well.
    auto entity = it->first.lock();
    if (!entity || entity->get_cleaned() || !entity->entityClass) {
      it = entities.erase(it);
      continue;
    }
    (blacklistedEntityIds.contains(entity->get_id()) ? singled : merged).push_back(entity);
    ++it;
  }
  // Rebuilding takes the entity out of the candidates, so it runs after the walk.
  if (!singled.empty()) {
    const auto target = sim ? sim : currentSim();
    for (const auto& entity : singled) entity->rebuildPhysics(target);
  }
  if (merged.empty()) {
    TRACE("nothing to merge, return.");
    return;
  }
  // Row order: top to bottom, then left to right.
  std::vector<std::pair<Rectangle, std::shared_ptr<core::Entity>>> sorted;
  sorted.reserve(merged.size());
  for (const auto& entity : merged) {
    Rectangle r;
    entityColliderRect(*entity, r);
    sorted.emplace_back(r, entity);
  }
  // The run builder below compares each box only with the current run, so neighbours in a row have
  // to arrive next to each other, left to right.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.first.y < b.first.y || (a.first.y == b.first.y && a.first.x < b.first.x);
  });

  // Horizontal runs of one class, each row keyed by the whole part of its top edge.
  std::map<std::int32_t, Row> rows;
  std::optional<Rectangle> run;
  std::shared_ptr<core::Entity> first;
  std::int32_t rowAt = 0;
  for (const auto& [r, entity] : sorted) {
    if (!run) {
      run = r;
      rowAt = rowKey(r.y);
      first = entity;
      continue;
    }
    Rectangle& c = *run;
    // The test against rowAt admits only whole top edges: a box at y 10.5 has row key 10 and so
    // never joins a run. Height and class must match too, since one rectangle and one entity stand
    // for the whole run.
    if (r.y == c.y && r.height == c.height && c.x + c.width >= r.x && r.y == rowAt &&
        entity->entityClass == first->entityClass) {
      // Touching boxes 0 to 32 and 32 to 64 give a width of 64; overlapping ones 0 to 32 and 20 to
      // 52 give 52.
      c.width = c.x + c.width == r.x ? c.width + r.width : r.x + r.width - c.x;
      continue;
    }
    Row& row = rows[rowAt];
    if (r.y == c.y && c.x + c.width > r.x + r.width) {
      // The run stays open after this, so a later box can still extend it.
      row.push_back(Record{entity, nullptr, r});  // inside the run's span, kept on its own
      continue;
    }
    row.push_back(Record{first, nullptr, c});
    run = r;
    first = entity;
    if (rowAt != r.y) rowAt = rowKey(r.y);
  }
  // The loop stores a run only when another box ends it, so the last one is stored here. At least
  // one candidate exists, so run holds a value.
  rows[rowAt].push_back(Record{first, nullptr, *run});

  // Down the columns: each box takes in at most one box per following row, passing over rows that start
  // within its height.
  std::vector<Row*> ordered;
  std::vector<std::int32_t> keys;
  // The map yields keys in ascending order, so rows go top to bottom and keys[i] belongs to
  // ordered[i].
  for (auto& [key, row] : rows) {
    keys.push_back(key);
    ordered.push_back(&row);
  }
  rectTuples.emplace();
  const std::size_t n = ordered.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (auto& slot : *ordered[i]) {
      if (!slot || !slot->rect) continue;
      Record& t = *slot;
      std::size_t j = i + 1;
      Row* next = j < n ? ordered[j] : nullptr;
      auto bottom = [&t] { return rowKey(t.rect->y + t.rect->height); };
      std::int32_t limit = bottom();
      // A 16 pixel box at y 0 has limit 16. A row at 8 with no match is passed over, a touching
      // match at 16 makes the box 32 high and the limit 32, and the search goes on from there. A
      // row at 17 instead would end it. Past the last row next is null and both conditions fail.
      while (mergeCol(t, next) || (j < n && keys[j] <= limit)) {
        ++j;
        next = j < n ? ordered[j] : nullptr;
        limit = bottom();
      }
      rectTuples->push_back(std::move(t));
      slot.reset();
    }
  }
}

bool CollisionMerger::mergeCol(Record& t, Row* row) {
  if (!row || !t.rect || !t.entity) return false;
  Rectangle& a = *t.rect;
  for (auto& slot : *row) {
    if (!slot || !slot->rect || !slot->entity) continue;
    const Rectangle& o = *slot->rect;
    if (o.x != a.x || o.width != a.width || slot->entity->entityClass != t.entity->entityClass) continue;
    // Touching boxes add their heights. An overlapping one extends the bottom edge: 0 to 20 with a
    // box from 12 to 28 gives 28. A gap leaves both as they are.
    if (a.y + a.height == o.y)
      a.height += o.height;
    else if (a.y + a.height > o.y)
      a.height = o.y + o.height - a.y;
    else
      continue;
    // The emptied slot tells mergeRects to skip this box when its walk reaches the row.
    slot.reset();
    return true;
  }
  return false;
}

void CollisionMerger::addCollisions(const std::shared_ptr<physics::Space>& space) {
  if (!rectTuples) return;
  for (auto& t : *rectTuples) {
    if (!t.rect || !t.entity) {
      TRACE("Error! null rectangle collision found for entity:" + (t.entity ? t.entity->toString() : "null"));
      continue;
    }
    const Rectangle& r = *t.rect;
    // Written as negated comparisons so that a NaN size is rejected too.
    if (!(r.width >= 1) || !(r.height >= 1)) {
      TRACE("Error! degenerate rect found, ignoring w:" + platform::system::num::numberToString(r.width) +
            " h:" + platform::system::num::numberToString(r.height));
      continue;
    }
    try {
      const auto& cls = *t.entity->entityClass;
      // The corners are level coordinates and the body gets no position, unlike entity bodies,
      // whose shapes surround their origin.
      auto shape = std::make_shared<physics::Polygon>(physics::Polygon::rect(r.x, r.y, r.width, r.height));
      auto body = std::make_shared<physics::Body>(physics::BodyType::STATIC);
      body->set_owner(BodyBuilder::ownerOf(*t.entity));
      body->get_cbTypes().add(BodyBuilder::collisionAny());
      BodyBuilder::addClassTypes(*body, cls);
      body->get_userData().set("entity", t.entity);
      shape->set_material(BodyBuilder::classMaterial(cls));
      body->addShape(shape);
      body->set_space(space);
      // Recorded only after joining the space, so destroyColliders finds the bodies it has to take
      // out. An error before this point costs just this box, and the loop goes on.
      t.body = body;
    } catch (const physics::PhysicsError& error) {
      TRACE("ERROR - cannot make the merged collider of " + t.entity->toString() + ": " + error.what());
    }
  }
}

}  // namespace sim
