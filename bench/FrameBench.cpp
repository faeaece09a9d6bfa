// One frame of the display list, part by part, with the heap allocations each part makes per
// frame: the "enterFrame" broadcast, the stage's hover hit test, and the render traversal
// (headless, through EGL). Scenes are 1,000-odd objects; "moving" moves every leaf each frame,
// as a level full of entities does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "AllocCounter.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"

using namespace platform::display;

namespace {

constexpr int kWidth = 512, kHeight = 288;

// stage → 2 layers → 10 groups → 100 holders → 900 leaves: 1,012 objects, the leaves at depth 4.
// The leaves are bitmaps sharing one picture, so that the GPU work stays small beside the walk.
struct Scene {
  std::shared_ptr<Stage> stage = Stage::create(kWidth, kHeight);
  std::shared_ptr<BitmapData> picture = std::make_shared<BitmapData>(12, 12, true, 0xFF3366CC);
  std::vector<std::shared_ptr<Bitmap>> leaves;

  Scene() {
    for (int l = 0; l < 2; ++l) {
      auto layer = std::make_shared<Sprite>();
      layer->set_x(l * 3);
      stage->addChild(layer);
      for (int g = 0; g < 5; ++g) {
        auto group = std::make_shared<Sprite>();
        group->set_y(g * 55);
        layer->addChild(group);
        for (int h = 0; h < 10; ++h) {
          auto holder = std::make_shared<Sprite>();
          holder->set_x(h * 50 + l * 10);
          holder->set_scaleX(1.1);
          group->addChild(holder);
          for (int i = 0; i < 9; ++i) {
            auto leaf = std::make_shared<Bitmap>(picture);
            leaf->set_x((i % 3) * 14);
            leaf->set_y((i / 3) * 14);
            holder->addChild(leaf);
            leaves.push_back(leaf);
          }
        }
      }
    }
    stage->onMouseMove(235, 116);  // inside a leaf, however it moves: the hover has a steady target
  }

  // Every leaf steps one pixel right on even frames and back on odd ones.
  void move(std::int64_t frame) {
    const double dx = frame % 2 == 0 ? 1 : -1;
    for (auto& leaf : leaves) leaf->set_x(leaf->get_x() + dx);
  }
};

void reportAllocations(benchmark::State& state, std::uint64_t before) {
  const double perFrame = double(bench::allocations() - before) / double(state.iterations());
  state.counters["allocs/frame"] = benchmark::Counter(perFrame);
}

void BM_Frame_EnterFrameBroadcast(benchmark::State& state) {
  std::vector<std::shared_ptr<Sprite>> listeners;
  std::int64_t calls = 0;
  for (int i = 0; i < state.range(0); ++i) {
    auto s = std::make_shared<Sprite>();
    s->addEventListener(platform::events::Event::ENTER_FRAME,
                        platform::events::Listener([&calls](platform::events::Event&) { ++calls; }));
    listeners.push_back(s);
  }
  DisplayObject::broadcast(platform::events::Event::ENTER_FRAME);
  const std::uint64_t before = bench::allocations();
  for (auto _ : state) DisplayObject::broadcast(platform::events::Event::ENTER_FRAME);
  reportAllocations(state, before);
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_Frame_EnterFrameBroadcast)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The stage's per-frame hover update under a still pointer (no frame listeners in this scene).
void BM_Frame_HoverHitTest(benchmark::State& state) {
  Scene scene;
  const bool moving = state.range(0) != 0;
  scene.stage->onEnterFrame();
  std::int64_t frame = 0;
  const std::uint64_t before = bench::allocations();
  for (auto _ : state) {
    if (moving) scene.move(frame++);
    scene.stage->onEnterFrame();
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_Frame_HoverHitTest)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Frame_Render(benchmark::State& state) {
  auto* gl = platform::render::HeadlessGL::shared();
  if (!gl) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  auto& renderer = gl->renderer();
  Scene scene;
  const bool moving = state.range(0) != 0;
  renderer.renderStage(*scene.stage, kWidth, kHeight);  // rasterises the shapes once, not timed
  std::int64_t frame = 0;
  const std::uint64_t before = bench::allocations();
  for (auto _ : state) {
    if (moving) scene.move(frame++);
    renderer.renderStage(*scene.stage, kWidth, kHeight);
  }
  reportAllocations(state, before);
  state.counters["drawCalls"] = renderer.lastStats().drawCalls;
}
BENCHMARK(BM_Frame_Render)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
