// A pile of 2,000 dynamic boxes stepped through our physics layer and through Chipmunk directly, from the same
// start, for the same number of steps. BM_PhysicsPileRatio reports layer time / engine time.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/physics/Body.hpp"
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

// Both worlds in turn, each timed on its own; the counter "ratio" is layer time / engine time.
void BM_PhysicsPileRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double layer = 0, engine = 0;
  for (auto _ : state) {
    LayerWorld a(false);
    EngineWorld b;
    auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) a.step();
    auto t1 = Clock::now();
    for (int s = 0; s < kSteps; ++s) b.step();
    auto t2 = Clock::now();
    layer += std::chrono::duration<double>(t1 - t0).count();
    engine += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["layer_ms_per_step"] = layer * 1000 / (kSteps * static_cast<double>(state.iterations()));
  state.counters["chipmunk_ms_per_step"] = engine * 1000 / (kSteps * static_cast<double>(state.iterations()));
  state.counters["ratio"] = engine > 0 ? layer / engine : 0;
}

BENCHMARK(BM_PhysicsPileLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsPileLayerWithListeners)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsPileChipmunk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhysicsPileRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
