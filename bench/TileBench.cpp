// Frames per second of a tilemap with 10,000 moving tiles from one atlas, rendered headless.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "HeadlessRenderer.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"

using namespace platform::display;

namespace {

constexpr int kWidth = 512, kHeight = 288;  // the game's stage size
constexpr int kTiles = 10000;

struct Scene {
  std::shared_ptr<Sprite> root = std::make_shared<Sprite>();
  std::shared_ptr<Tilemap> map;
  std::vector<std::shared_ptr<Tile>> tiles;
  std::vector<float> vx, vy;

  explicit Scene(int count) {
    // A 128 × 128 atlas of sixty-four 16 × 16 frames.
    auto bd = std::make_shared<BitmapData>(128, 128, true, 0);
    for (int i = 0; i < 64; ++i)
      bd->fillRect({double(i % 8 * 16), double(i / 8 * 16), 16, 16}, 0xFF000000u | (0x00FFFFFFu & (i * 0x2F4A63u)));
    auto ts = std::make_shared<Tileset>(bd);
    for (int i = 0; i < 64; ++i) ts->addRect({double(i % 8 * 16), double(i / 8 * 16), 16, 16});
    map = std::make_shared<Tilemap>(kWidth, kHeight, ts);
    root->addChild(map);

    std::uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / double(1 << 24);
    };
    for (int i = 0; i < count; ++i) {
      auto t = std::make_shared<Tile>(i % 64, next() * kWidth, next() * kHeight, 1, 1, 0, 8, 8);
      map->addTile(t);
      tiles.push_back(t);
      vx.push_back(float(next() * 4 - 2));
      vy.push_back(float(next() * 4 - 2));
    }
  }

  // Moves every tile (wrapping at the map's edges); with `spin`, also turns and fades them.
  void step(bool spin) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      Tile& t = *tiles[i];
      double x = t.get_x() + vx[i], y = t.get_y() + vy[i];
      if (x < 0) x += kWidth;
      if (x >= kWidth) x -= kWidth;
      if (y < 0) y += kHeight;
      if (y >= kHeight) y -= kHeight;
      t.set_x(x);
      t.set_y(y);
      if (spin) {
        t.set_rotation(t.get_rotation() + 3);
        t.set_alpha(0.5 + 0.5 * double(i % 2));
      }
    }
  }
};

using benchsupport::headlessRenderer;

// arg 0: tiles only move; arg 1: they also turn and fade.
void BM_TilemapMovingTiles(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  Scene scene(kTiles);
  bool spin = state.range(0) != 0;
  for (auto _ : state) {
    scene.step(spin);
    auto frame = renderer->renderToNewBitmap(*scene.root, kWidth, kHeight, 0xFF000000);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
  state.counters["quads"] = renderer->lastStats().quads;
}
BENCHMARK(BM_TilemapMovingTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with no tiles: what the frame costs without them (clear and read-back).
void BM_TilemapEmptyFrame(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  Scene scene(0);
  for (auto _ : state) {
    auto frame = renderer->renderToNewBitmap(*scene.root, kWidth, kHeight, 0xFF000000);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TilemapEmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Moving the tiles alone, without drawing: the cost of the tile updates and change notices.
void BM_TilemapStepOnly(benchmark::State& state) {
  Scene scene(kTiles);
  for (auto _ : state) {
    scene.step(true);
    scene.map->clearRenderDirty();
  }
}
BENCHMARK(BM_TilemapStepOnly)->Unit(benchmark::kMicrosecond);

// A frame of a big level: `count` 16 × 16 tiles in rows of 500 inside one group, as a level's foreground
// is, the view over a corner of it, and a few of them moving as the level's moving entities do.
void BM_TilemapBigLevelFrame(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  Scene scene(0);
  auto group = std::make_shared<TileContainer>();
  scene.map->addTile(group);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) group->addTile(std::make_shared<Tile>(i % 64, i % 500 * 16, i / 500 * 16));
  group->set_x(-160);
  std::vector<std::shared_ptr<Tile>> moving;
  for (int i = 0; i < 20; ++i) moving.push_back(group->getTileAt(i * (count / 20)));
  double t = 0;
  for (auto _ : state) {
    t += 1;
    for (std::size_t i = 0; i < moving.size(); ++i) moving[i]->set_x(160 + double(i) * 16 + (int(t) % 32));
    auto frame = renderer->renderToNewBitmap(*scene.root, kWidth, kHeight, 0xFF000000);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["quads"] = renderer->lastStats().quads;
}
BENCHMARK(BM_TilemapBigLevelFrame)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
