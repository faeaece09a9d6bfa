// A pile of 2,000 dynamic boxes stepped through our physics layer and through Chipmunk directly, from the same
// start, for the same number of steps. BM_PhysicsPileRatio reports layer time / engine time.
// A burst of 1,000 fast particles in a closed room, once as bullets and once as plain bodies (the walls are thick
// enough to hold the plain ones too); BM_PhysicsBurstRatio reports bullet time / plain time. BM_PhysicsCratesRatio
// does the same for the burst among 100 crates thrown about the room, which the particles hit.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Body.hpp"
#include "platform/physics/Circle.hpp"
#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Listener.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"

namespace {

namespace ph = platform::physics;

constexpr int kColumns = 50;
constexpr int kRows = 40;  // 2,000 boxes
constexpr double kSize = 20;
constexpr double kDt = 1.0 / 30;
constexpr int kSteps = 90;  // three seconds: the pile falls, lands and settles, still awake

double boxX(int i) { return (i % kColumns) * (kSize + 1) - kColumns * (kSize + 1) / 2 + (i / kColumns % 2) * 3; }
double boxY(int i) { return -kSize / 2 - 1 - (i / kColumns) * (kSize + 1); }

// A floor with two walls, so that the boxes stay a pile.
const cpBB kContainer[] = {cpBBNew(-700, 0, 700, 40), cpBBNew(-720, -1200, -700, 40), cpBBNew(700, -1200, 720, 40)};

struct LayerWorld {
  std::shared_ptr<ph::Space> space = std::make_shared<ph::Space>(ph::Vec2{0, 300});
  std::vector<std::shared_ptr<ph::Body>> boxes;
  int events = 0;

  explicit LayerWorld(bool listeners) {
    auto ground = std::make_shared<ph::Body>(ph::BodyType::STATIC);
    for (const cpBB& bb : kContainer)
      ground->addShape(std::make_shared<ph::Polygon>(ph::Polygon::rect(bb.l, bb.b, bb.r - bb.l, bb.t - bb.b)));
    ground->set_space(space);
    auto material = std::make_shared<ph::Material>(0, 1, 2, 1, 0.001);
    for (int i = 0; i < kColumns * kRows; ++i) {
      auto box = std::make_shared<ph::Body>(ph::BodyType::DYNAMIC, ph::Vec2{boxX(i), boxY(i)});
      box->addShape(std::make_shared<ph::Polygon>(ph::Polygon::box(kSize, kSize), material));
      box->set_space(space);
      boxes.push_back(box);
    }
    if (listeners) {
      auto any = ph::CbType::ANY_BODY();
      for (auto event : {ph::CbEvent::BEGIN, ph::CbEvent::END})
        space->get_listeners().add(std::make_shared<ph::InteractionListener>(
            event, ph::InteractionType::ANY, any, any, [this](ph::InteractionCallback&) { ++events; }));
      space->get_listeners().add(
          std::make_shared<ph::BodyListener>(ph::CbEvent::SLEEP, any, [this](ph::BodyCallback&) { ++events; }));
    }
  }
  void step() { space->step(kDt); }
};

struct EngineWorld {
  cpSpace* space = cpSpaceNew();
  std::vector<cpShape*> shapes;
  std::vector<cpBody*> bodies;

  EngineWorld() {
    cpSpaceSetGravity(space, cpv(0, 300));
    cpSpaceSetIterations(space, 10);
    cpSpaceSetSleepTimeThreshold(space, 0.5);
    cpBody* ground = cpSpaceGetStaticBody(space);
    for (const cpBB& bb : kContainer) shapes.push_back(cpSpaceAddShape(space, cpBoxShapeNew2(ground, bb, 0)));
    for (cpShape* s : shapes) cpShapeSetFriction(s, 1);
    double mass = kSize * kSize / 1000.0;
    for (int i = 0; i < kColumns * kRows; ++i) {
      cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForBox(mass, kSize, kSize)));
      cpBodySetPosition(body, cpv(boxX(i), boxY(i)));
      cpShape* shape = cpSpaceAddShape(space, cpBoxShapeNew(body, kSize, kSize, 0));
      cpShapeSetFriction(shape, 1);
      bodies.push_back(body);
      shapes.push_back(shape);
    }
  }
  ~EngineWorld() {
    for (cpShape* s : shapes) {
      cpSpaceRemoveShape(space, s);
      cpShapeFree(s);
    }
    for (cpBody* b : bodies) {
      cpSpaceRemoveBody(space, b);
      cpBodyFree(b);
    }
    cpSpaceFree(space);
  }
  void step() { cpSpaceStep(space, kDt); }
};

constexpr int kParticles = 1000;
constexpr double kWall = 60;  // thicker than any plain particle moves in a step
constexpr int kCrates = 100;

struct BurstWorld {
  std::shared_ptr<ph::Space> space = std::make_shared<ph::Space>(ph::Vec2{0, 300});

  explicit BurstWorld(bool bullets, int crates = 0) {
    auto room = std::make_shared<ph::Body>(ph::BodyType::STATIC);
    auto bouncy = std::make_shared<ph::Material>(0.6);
    for (const cpBB& bb : {cpBBNew(-400 - kWall, 0, 400 + kWall, kWall),
                           cpBBNew(-400 - kWall, -600 - kWall, 400 + kWall, -600), cpBBNew(-400 - kWall, -600, -400, 0),
                           cpBBNew(400, -600, 400 + kWall, 0)})
      room->addShape(std::make_shared<ph::Polygon>(ph::Polygon::rect(bb.l, bb.b, bb.r - bb.l, bb.t - bb.b), bouncy));
    room->set_space(space);
    // Particles meet the walls but not each other, so that both scenes solve the same kind of contacts.
    auto apart = std::make_shared<ph::InteractionFilter>(2, ~2);
    // From a few emitters, thrown every way at 300 to 1,500 px/s (10 to 50 px a step).
    for (int i = 0; i < kParticles; ++i) {
      double angle = i * 2.399963, speed = 300 + (i * 337 % 1200);
      ph::Vec2 at{-300.0 + (i % 7) * 100, -300.0 + (i % 3) * 100 - (i / 7 % 10)};
      auto p = std::make_shared<ph::Body>(ph::BodyType::DYNAMIC, at);
      auto spark = std::make_shared<ph::Circle>(3, ph::Vec2{}, bouncy);
      spark->set_filter(apart);
      p->addShape(spark);
      p->set_isBullet(bullets);
      p->set_velocity({speed * std::cos(angle), speed * std::sin(angle)});
      p->set_space(space);
    }
    // Five rows above the emitters, falling through the spray and thrown sideways and up at up to 200 px/s.
    for (int i = 0; i < crates; ++i) {
      auto crate =
          std::make_shared<ph::Body>(ph::BodyType::DYNAMIC, ph::Vec2{-380.0 + 40 * (i % 20), -560.0 + 40 * (i / 20)});
      crate->addShape(std::make_shared<ph::Polygon>(ph::Polygon::box(16, 16), bouncy));
      crate->set_velocity({(i * 73 % 400) - 200.0, -(i * 41 % 200) * 1.0});
      crate->set_angularVel((i % 5) - 2.0);
      crate->set_space(space);
    }
  }
  void step() { space->step(kDt); }
};

template <class World, class... Args>
void runPile(benchmark::State& state, Args... args) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>(args...);
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) world->step();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_PhysicsPileLayer(benchmark::State& state) { runPile<LayerWorld>(state, false); }
void BM_PhysicsPileLayerWithListeners(benchmark::State& state) { runPile<LayerWorld>(state, true); }
void BM_PhysicsPileChipmunk(benchmark::State& state) { runPile<EngineWorld>(state); }
void BM_PhysicsBurstPlain(benchmark::State& state) { runPile<BurstWorld>(state, false); }
void BM_PhysicsBurstBullets(benchmark::State& state) { runPile<BurstWorld>(state, true); }
void BM_PhysicsCratesPlain(benchmark::State& state) { runPile<BurstWorld>(state, false, kCrates); }
void BM_PhysicsCratesBullets(benchmark::State& state) { runPile<BurstWorld>(state, true, kCrates); }

// Two worlds from the same start in turn, each timed on its own: milliseconds per step of each, and the counter
// "ratio", first time / second time.
template <class MakeFirst, class MakeSecond>
void runInTurn(benchmark::State& state, const char* first, const char* second, MakeFirst makeFirst,
               MakeSecond makeSecond) {
  using Clock = std::chrono::steady_clock;
  double a = 0, b = 0;
  for (auto _ : state) {
    auto one = makeFirst();
    auto other = makeSecond();
    auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) one.step();
    auto t1 = Clock::now();
    for (int s = 0; s < kSteps; ++s) other.step();
    auto t2 = Clock::now();
    a += std::chrono::duration<double>(t1 - t0).count();
    b += std::chrono::duration<double>(t2 - t1).count();
  }
  const double steps = kSteps * static_cast<double>(state.iterations());
  state.counters[std::string(first) + "_ms_per_step"] = a * 1000 / steps;
  state.counters[std::string(second) + "_ms_per_step"] = b * 1000 / steps;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

void BM_PhysicsPileRatio(benchmark::State& state) {
  runInTurn(state, "layer", "chipmunk", [] { return LayerWorld(false); }, [] { return EngineWorld(); });
}
void BM_PhysicsBurstRatio(benchmark::State& state) {
  runInTurn(state, "bullet", "plain", [] { return BurstWorld(true); }, [] { return BurstWorld(false); });
}
void BM_PhysicsCratesRatio(benchmark::State& state) {
  runInTurn(
      state, "bullet", "plain", [] { return BurstWorld(true, kCrates); }, [] { return BurstWorld(false, kCrates); });
}

BENCHMARK(BM_PhysicsPileLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsPileLayerWithListeners)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsPileChipmunk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsPileRatio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PhysicsBurstPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsBurstBullets)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsBurstRatio)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsCratesPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsCratesBullets)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsCratesRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
