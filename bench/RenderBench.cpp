// Frames per second of the display-list renderer, headless: 10,000 moving bitmaps sharing one
// picture, a stage of vector shapes whose rasterisations are cached, and a full-size frame with one
// container drawn as a group and blended in a mode that reads the target.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "HeadlessRenderer.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"

using namespace platform::display;

namespace {

// The frame size of the first two benchmarks; BM_GroupBlend has its own.
constexpr int kWidth = 512, kHeight = 288;

using benchsupport::headlessRenderer;

void BM_MovingBitmaps(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  // With no renderer there is nothing to time, so the benchmark ends before it builds a scene.
  if (!renderer) return;
  auto root = std::make_shared<Sprite>();
  auto picture = std::make_shared<BitmapData>(16, 16, true, 0xFF3366CC);
  std::vector<std::shared_ptr<Bitmap>> bitmaps;
  std::uint32_t seed = 7;
  // A linear congruential generator whose 32-bit product wraps by design. Its top 24 bits divided
  // by 2^24 give a value from 0 up to but not including 1. The fixed seed repeats the same layout
  // on each run: the first value is about 0.2388, which puts the first bitmap at x = 122.3.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int i = 0; i < state.range(0); ++i) {
    auto b = std::make_shared<Bitmap>(picture);
    b->set_x(next() * kWidth);
    b->set_y(next() * kHeight);
    root->addChild(b);
    bitmaps.push_back(b);
  }
  for (auto _ : state) {
    for (auto& b : bitmaps) {
      double x = b->get_x() + 1.5;
      // Taking off the width, rather than going back to 0, keeps the spacing between bitmaps: 511
      // moves to 512.5 and wraps to 0.5.
      b->set_x(x >= kWidth ? x - kWidth : x);
    }
    auto frame = renderer->renderToNewBitmap(*root, kWidth, kHeight, 0xFF000000);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Read after the loop, so this is the count for the last frame and not a total.
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
}
BENCHMARK(BM_MovingBitmaps)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CachedShapes(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  auto root = std::make_shared<Sprite>();
  std::vector<std::shared_ptr<Shape>> shapes;
  for (int i = 0; i < state.range(0); ++i) {
    auto s = std::make_shared<Shape>();
    // Adding i gives each circle its own colour, and the radius runs from 6 to 10, so the shapes
    // are not copies of one drawing.
    s->get_graphics().beginFill(0x00FF00u + static_cast<std::uint32_t>(i));
    s->get_graphics().drawCircle(0, 0, 6 + i % 5);
    s->set_x(i * 7 % kWidth);
    s->set_y(i * 13 % kHeight);
    root->addChild(s);
    shapes.push_back(s);
  }
  renderer->renderToNewBitmap(*root, kWidth, kHeight, 0xFF000000);  // first rasterisation, not timed
  for (auto _ : state) {
    // Only the transform changes; the drawing commands stay as they were, which is what lets a
    // cached rasterisation serve again.
    for (auto& s : shapes) s->set_rotation(s->get_rotation() + 3);
    auto frame = renderer->renderToNewBitmap(*root, kWidth, kHeight, 0xFF000000);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // The last frame's count, which shows how many shapes were rasterised again in spite of the
  // cache.
  state.counters["rasterized"] = renderer->lastStats().graphicsRasterized;
}
BENCHMARK(BM_CachedShapes)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GroupBlend(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  constexpr int kFullWidth = 1280, kFullHeight = 720;
  auto root = std::make_shared<Sprite>();
  auto ground = std::make_shared<BitmapData>(kFullWidth, kFullHeight, true, 0xFF406080);
  // The left half gets a second colour, so the group is blended over two different backgrounds.
  ground->fillRect({0, 0, kFullWidth / 2.0, kFullHeight}, 0xFFC0A060);
  root->addChild(std::make_shared<Bitmap>(ground));
  auto group = std::make_shared<Sprite>();
  // Benchmark arguments are integers, so the blend mode comes as its enum value and alpha as a
  // percentage: 80 becomes 0.8.
  group->set_blendMode(static_cast<BlendMode>(state.range(1)));
  group->set_alpha(state.range(2) / 100.0);
  auto picture = std::make_shared<BitmapData>(96, 96, true, 0xFF3366CC);
  std::vector<std::shared_ptr<Bitmap>> children;
  for (int i = 0; i < state.range(0); ++i) {
    auto b = std::make_shared<Bitmap>(picture);
    // The remainders keep each 96 px picture wholly inside the frame: x stays below 1184 and y
    // below 624. Child 13 would be at 1261 and comes to 77.
    b->set_x(i * 97 % (kFullWidth - 96));
    b->set_y(i * 53 % (kFullHeight - 96));
    group->addChild(b);
    children.push_back(b);
  }
  // Added after the ground, so the group is drawn over it and has something to blend with.
  root->addChild(group);
  for (auto _ : state) {
    // A child at 1183 has its right edge at 1279 and goes back to 0 on the next frame, so none
    // ever crosses the frame's edge.
    for (auto& b : children) b->set_x(b->get_x() >= kFullWidth - 97 ? 0 : b->get_x() + 1);
    auto frame = renderer->renderToNewBitmap(*root, kFullWidth, kFullHeight, 0xFF000000);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
}
BENCHMARK(BM_GroupBlend)
    ->ArgNames({"children", "mode", "alpha%"})
    ->Args({100, static_cast<int>(BlendMode::OVERLAY), 100})
    ->Args({100, static_cast<int>(BlendMode::NORMAL), 80})    // a faded group
    ->Args({100, static_cast<int>(BlendMode::NORMAL), 100})   // no group: child by child
    ->Unit(benchmark::kMillisecond);

}  // namespace
