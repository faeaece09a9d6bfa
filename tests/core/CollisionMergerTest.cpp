// Static solid rectangles joined into boxes: along rows, then down columns, one body per box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/NapeSim.hpp"

namespace {

using platform::geom::Rectangle;

// Entities placed through rebuildPhysics become candidates of the simulation's merger, and
// buildColliders then joins them into boxes with one body each. Placing must come before building,
// because a second build is refused until the first is destroyed. Tests compare the merged
// rectangles with the number of bodies in the space.
class CollisionMergerTest : public shelltest::ShellTest {
 protected:
  std::shared_ptr<core::EntityClass> wall(std::int32_t id = 1, double size = 32) {
    auto cls = core::EntityClass::create(id);
    cls->collider = std::string("rectangle");
    cls->solid = true;
    cls->collides = true;
    cls->get_image()->bounds = {0, 0, size, size};
    return cls;
  }
  // The id is set before the physics are built, so each candidate can be told apart by it. Holding
  // the entity keeps it alive while the merger works with it.
  std::shared_ptr<core::Entity> place(const std::shared_ptr<core::EntityClass>& cls, double x, double y) {
    auto e = core::Entity::create(cls, 0, 0, nullptr, 0);
    e->set_id(++ids);
    e->displayPos = math::Vector2D(x, y);
    e->rebuildPhysics(sim);
    kept.push_back(e);
    return e;
  }
  // Only entries with a body are boxes; the others in the list were joined into a neighbour or
  // ignored.
  std::vector<Rectangle> boxes() {
    std::vector<Rectangle> out;
    for (const auto& t : *sim->collisionMerger->rectTuples)
      if (t.body) out.push_back(*t.rect);
    return out;
  }
  std::shared_ptr<sim::NapeSim> sim = std::make_shared<sim::NapeSim>();
  std::vector<std::shared_ptr<core::Entity>> kept;
  std::int32_t ids = 0;
};

TEST_F(CollisionMergerTest, RowsThenColumnsBecomeBoxes) {
  struct Case {
    std::string name;
    std::vector<std::tuple<int, double, double>> cells;  // class 0 or 1, x, y
    std::vector<Rectangle> expected;
  };
  // "stack" first becomes two rows of 64 × 32, then one 64 × 64 box. "wider below" stays apart
  // because the rows are 32 and 64 wide, and so do rows of different classes. In "half overlap"
  // the tiles span 0–32, 16–48 and 32–64, giving 0–64. Tiles with a fractional top are not joined
  // even side by side.
  for (const auto& c : std::vector<Case>{
           {"row", {{0, 0, 64}, {0, 32, 64}, {0, 64, 64}}, {{0, 64, 96, 32}}},
           {"gap", {{0, 0, 64}, {0, 64, 64}}, {{0, 64, 32, 32}, {64, 64, 32, 32}}},
           {"stack", {{0, 0, 64}, {0, 32, 64}, {0, 0, 96}, {0, 32, 96}}, {{0, 64, 64, 64}}},
           {"other class below", {{0, 0, 64}, {0, 32, 64}, {1, 0, 96}, {1, 32, 96}}, {{0, 64, 64, 32}, {0, 96, 64, 32}}},
           {"wider below", {{0, 0, 64}, {0, 0, 96}, {0, 32, 96}}, {{0, 64, 32, 32}, {0, 96, 64, 32}}},
           {"half overlap", {{0, 0, 0}, {0, 16, 0}, {0, 32, 0}}, {{0, 0, 64, 32}}},
           {"fractional top", {{0, 0, 10.5}, {0, 32, 10.5}}, {{0, 10.5, 32, 32}, {32, 10.5, 32, 32}}},
       }) {
    SCOPED_TRACE(c.name);
    // A new simulation per case, so no candidates or bodies carry over from the one before.
    sim = std::make_shared<sim::NapeSim>();
    const std::vector<std::shared_ptr<core::EntityClass>> classes{wall(1), wall(2)};
    std::shared_ptr<core::Entity> first;
    for (const auto& [k, x, y] : c.cells) {
      auto e = place(classes[k], x, y);
      if (!first) first = e;
    }
    sim->collisionMerger->buildColliders(sim->space);
    EXPECT_EQ(boxes(), c.expected);
    EXPECT_EQ(sim->space->get_bodies().size(), c.expected.size());
    // The merged body names one owner, the entity placed first, although it stands for several.
    EXPECT_EQ(sim->collisionMerger->rectTuples->front().body->get_userData().get<core::Entity>("entity"), first);
  }
}

// Doubling a 32-pixel square about its centre at (16, 16) gives 64, starting at 16 - 32 = -16.
TEST_F(CollisionMergerTest, ScaledCandidatesGrowAboutTheirCentre) {
  auto e = core::Entity::create(wall(), 0, 0, nullptr, 0);
  e->displayPos = math::Vector2D(0, 0);
  e->initialScale = math::Vector2D(2, 2);
  Rectangle r;
  sim::CollisionMerger::entityColliderRect(*e, r);
  EXPECT_EQ(r, Rectangle(-16, -16, 64, 64));
}

TEST_F(CollisionMergerTest, BuildsOnceDestroysAndBuildsAgain) {
  platform::system::TraceCapture trace;
  auto& merger = *sim->collisionMerger;
  merger.buildColliders(sim->space);
  EXPECT_TRUE(trace.contains("nothing to merge, return."));
  // A build without candidates does not count as built, so the real build below is not refused.
  EXPECT_FALSE(merger.built());

  const auto cls = wall();
  place(cls, 0, 0);
  place(cls, 32, 0);
  merger.buildColliders(sim->space);
  EXPECT_TRUE(trace.contains("+++ BUILD MERGED COLLISIONS +++"));
  EXPECT_TRUE(trace.contains("merged collisions in "));
  // Cleared so that the next check can compare the complete list of messages: a repeated build
  // must say only this one thing.
  trace.clear();
  merger.buildColliders(sim->space);
  EXPECT_EQ(trace.messages(), std::vector<std::string>{"do not rebuild colliders, we already have them"});
  EXPECT_EQ(sim->space->get_bodies().size(), 1u);

  merger.destroyColliders();
  EXPECT_TRUE(sim->space->get_bodies().empty());
  trace.clear();
  merger.destroyColliders();
  EXPECT_EQ(trace.messages(), std::vector<std::string>{"do not re-destroy colliders, we already destroyed them"});
  RunState::mode = 0;
  // The candidates outlive destroyColliders, so reset can build the same box without placing the
  // entities again.
  merger.reset(sim->space);  // play mode builds them again from the same candidates
  EXPECT_EQ(boxes(), std::vector<Rectangle>{Rectangle(0, 0, 64, 32)});
  RunState::mode = RunState::BUILD_MODE;
  merger.reset(sim->space);
  // In build mode reset removes the boxes and makes no new ones.
  EXPECT_FALSE(merger.built());
  // The mode is shared state, so it is put back for whatever runs next.
  RunState::mode = 0;
}

TEST_F(CollisionMergerTest, BlacklistedAndEmptyCandidatesGetNoBox) {
  platform::system::TraceCapture trace;
  auto a = place(wall(), 0, 0);
  auto singled = place(wall(), 32, 0);
  place(wall(3, 0), 96, 0);  // a picture with no visible pixels
  // The id must be listed before the build. Without it, the two neighbouring tiles would join into
  // one box 64 wide.
  sim::CollisionMerger::blacklistedEntityIds.insert(singled->get_id());
  // Passing the simulation lets the singled-out entity get a body of its own in place of a share
  // in a box.
  sim->collisionMerger->buildColliders(sim->space, sim);
  EXPECT_EQ(boxes(), std::vector<Rectangle>{Rectangle(0, 0, 32, 32)});
  EXPECT_TRUE(trace.contains("Error! degenerate rect found, ignoring w:0 h:0"));
  EXPECT_FALSE(sim->collisionMerger->isMerged(singled));
  ASSERT_TRUE(singled->physics);
  EXPECT_EQ(sim->space->get_bodies().size(), 2u);  // the box and the singled-out entity's own body
}

}  // namespace
