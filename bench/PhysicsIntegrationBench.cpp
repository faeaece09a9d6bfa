// 1,000 small crates, built as entities through rebuildPhysics, fall into a 16 × 9-cell level walled with merged
// ground tiles. A step is the simulator's step plus each crate's pos and rot; BM_CratesRatio reports that time
// over the time of the same bodies stepped and read on the physics layer alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/NapeSim.hpp"

namespace {

namespace ph = platform::physics;

// These make 20 full rows of 49 crates and a last row of 20.
constexpr int kCrates = 1000;
// At a pitch of 9 px, 49 crates span x = 36 to 476, which leaves 4 px clear of the side walls,
// whose inner faces are at 32 and 480. A fiftieth crate would end at 485, inside the right wall.
constexpr int kPerRow = 49;
constexpr double kCrate = 8;
constexpr double kPitch = 9;
constexpr double kCell = 32;
constexpr int kColumns = 16;
constexpr int kRows = 9;
constexpr double kDt = 1.0 / 30;
constexpr int kSteps = 90;
constexpr ph::Vec2 kGravity{0, 300};

// Both functions give a crate's top-left corner, filling rows from the bottom up. Crate 0 is at
// (36, 246), its lower edge 2 px above the ground at 256; crate 999 is column 19 of row 20, at
// (207, 66), still inside the level.
double crateX(int i) { return kCell + 4 + (i % kPerRow) * kPitch; }
double crateY(int i) { return (kRows - 1) * kCell - 2 - kCrate - (i / kPerRow) * kPitch; }

// Ground along the bottom row and up both sides.
std::vector<std::pair<int, int>> groundCells() {
  std::vector<std::pair<int, int>> cells;
  for (int c = 0; c < kColumns; ++c) cells.emplace_back(c, kRows - 1);
  // Stops short of the bottom row, whose corners the first loop has already added, so no cell
  // comes twice: 16 + 2 * 8 = 32 cells.
  for (int r = 0; r < kRows - 1; ++r) {
    cells.emplace_back(0, r);
    cells.emplace_back(kColumns - 1, r);
  }
  return cells;
}

// Ground and crates differ only in id, size and whether they move. The centre is half the size,
// (4, 4) for a crate, which matches the kCrate / 2 that LayerLevel adds.
std::shared_ptr<core::EntityClass> classOf(std::int32_t id, double size, bool moves) {
  auto cls = core::EntityClass::create(id);
  cls->collider = std::string(core::EntityClass::COLLIDER_RECTANGLE);
  cls->set_moves(moves);
  cls->solid = true;
  cls->collides = true;
  cls->gravityEnabled = true;
  cls->get_image()->bounds = {0, 0, size, size};
  cls->get_image()->boundCenter = {size / 2, size / 2};
  return cls;
}

struct EntityLevel {
  std::shared_ptr<sim::NapeSim> sim = std::make_shared<sim::NapeSim>();
  std::vector<std::shared_ptr<core::Entity>> entities;
  // A running sum of the values read, with no meaning of its own. The runners pass it to
  // DoNotOptimize so that the reads cannot be dropped as unused.
  double sink = 0;

  EntityLevel() {
    sim->space->set_gravity(kGravity);
    auto ground = classOf(1, kCell, false);
    auto crate = classOf(2, kCrate, true);
    std::int32_t id = 0;
    auto place = [&](const std::shared_ptr<core::EntityClass>& cls, double x, double y) {
      // The casts lose nothing, because cell corners and crate positions are whole numbers.
      auto e = core::Entity::create(cls, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), nullptr, 0);
      e->set_id(++id);
      e->displayPos = math::Vector2D(x, y);
      e->rebuildPhysics(sim);
      entities.push_back(e);
    };
    for (const auto& [c, r] : groundCells()) place(ground, c * kCell, r * kCell);
    // All 32 ground tiles are placed before the merge that joins them, and the crates come in
    // after it.
    sim->collisionMerger->buildColliders(sim->space, sim);
    for (int i = 0; i < kCrates; ++i) place(crate, crateX(i), crateY(i));
  }
  void step() {
    sim->update();  // 1 / RunState::FPS, 30 at start
    // Walks the ground entities as well as the crates, 1,032 in all, and passes over those with no
    // physics.
    for (const auto& e : entities)
      if (e->physics) sink += e->physics->get_pos().x + e->physics->get_rot();
  }
};

// The baseline for EntityLevel: gravity, drag, walls and crate positions must stay the same in
// both, or the ratio compares different scenes.
struct LayerLevel {
  std::shared_ptr<ph::Space> space = std::make_shared<ph::Space>(kGravity);
  std::vector<std::shared_ptr<ph::Body>> crates;
  double sink = 0;

  LayerLevel() {
    space->set_worldLinearDrag(sim::NapeSim::_drag);  // as every level's space has
    space->set_worldAngularDrag(sim::NapeSim::_drag);
    // The same three boxes the merge makes.
    const double bottom = (kRows - 1) * kCell;
    // As x, y, width, height: left wall (0, 0, 32, 256), right wall (480, 0, 32, 256) and floor
    // (0, 256, 512, 32). The walls end where the floor begins, so the boxes touch without
    // overlapping.
    for (const auto& [x, y, w, h] : {std::tuple{0.0, 0.0, kCell, bottom}, std::tuple{(kColumns - 1) * kCell, 0.0, kCell, bottom},
                                     std::tuple{0.0, bottom, kColumns * kCell, kCell}}) {
      auto body = std::make_shared<ph::Body>(ph::BodyType::STATIC);
      body->addShape(std::make_shared<ph::Polygon>(ph::Polygon::rect(x, y, w, h), std::make_shared<ph::Material>(0, 0.5, 1, 1, 0.0005)));
      body->set_space(space);
    }
    auto material = std::make_shared<ph::Material>(0, 0.5, 1, 1, 0.0005);
    for (int i = 0; i < kCrates; ++i) {
      // A body's position is its centre here, so half a crate is added to the corner: crate 0 is
      // at (40, 250).
      auto body = std::make_shared<ph::Body>(ph::BodyType::DYNAMIC, ph::Vec2{crateX(i) + kCrate / 2, crateY(i) + kCrate / 2});
      body->addShape(std::make_shared<ph::Polygon>(ph::Polygon::box(kCrate, kCrate), material));
      // Collisions cannot turn the crates; step still reads the rotation, as EntityLevel does.
      body->set_allowRotation(false);
      body->set_space(space);
      crates.push_back(body);
    }
  }
  void step() {
    space->step(kDt);
    for (const auto& b : crates) sink += b->get_position().x + b->get_rotation();
  }
};

template <class Level>
void runCrates(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // A new level for each iteration, so that each one times the same fall from the start and not
    // a pile already at rest. Building it is kept out of the timing.
    Level level;
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) level.step();
    benchmark::DoNotOptimize(level.sink);
  }
  // As a rate, this shows steps per second.
  state.counters["steps"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_CratesEntities(benchmark::State& state) { runCrates<EntityLevel>(state); }
void BM_CratesLayer(benchmark::State& state) { runCrates<LayerLevel>(state); }

// Both in turn, each timed on its own; "ratio" is entity time / layer time.
void BM_CratesRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double entities = 0, layer = 0;
  for (auto _ : state) {
    // Both levels are built before the first clock reading, so the two sums hold stepping and
    // reading only.
    EntityLevel a;
    LayerLevel b;
    auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) a.step();
    auto t1 = Clock::now();
    for (int s = 0; s < kSteps; ++s) b.step();
    auto t2 = Clock::now();
    entities += std::chrono::duration<double>(t1 - t0).count();
    layer += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(a.sink + b.sink);
  }
  // Five iterations of 90 steps make 450 steps for each level.
  const double steps = kSteps * static_cast<double>(state.iterations());
  state.counters["entity_ms_per_step"] = entities * 1000 / steps;
  state.counters["layer_ms_per_step"] = layer * 1000 / steps;
  state.counters["ratio"] = layer > 0 ? entities / layer : 0;
}

BENCHMARK(BM_CratesEntities)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CratesLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CratesRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
