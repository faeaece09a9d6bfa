// The sprite editor's canvas within one 60 Hz frame (16.7 ms) on a 1024 x 1024 picture, the largest the
// editor makes: a bucket fill over the whole picture with the release that follows it (the buffer merged and
// cleared, the picture copied as the drawing history keeps it), and the pointer move that adds the 4,000th
// pixel to a pixel-perfect stroke (its segment and the corner pass over the whole stroke).
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "base/RunState.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Resets.hpp"

namespace {

using ui::imageeditor::v2::EditableBitmap2;

constexpr int kSpriteBenchSide = 1024;

std::shared_ptr<EditableBitmap2> spriteBenchCanvas() {
  RunState::setCellSize(32);
  return EditableBitmap2::create(
      nullptr, std::make_shared<platform::display::BitmapData>(kSpriteBenchSide, kSpriteBenchSide, true, 0xFF336699));
}

void BM_SpriteBucketFillWholePicture(benchmark::State& state) {
  auto canvas = spriteBenchCanvas();
  const std::uint32_t colors[] = {0xFFCC2200, 0xFF336699};
  int turn = 0;
  for (auto _ : state) {
    canvas->fill(kSpriteBenchSide / 2, kSpriteBenchSide / 2, colors[turn]);
    turn ^= 1;
    // The release merges whatever the buffer shows; the history keeps a copy of the picture.
    canvas->bufferDirty = true;
    canvas->onMouseUp();
    auto kept = canvas->get_bitmapData()->clone();
    benchmark::DoNotOptimize(kept->getPixel32(0, 0));
  }
  state.counters["pixels"] = double(kSpriteBenchSide) * kSpriteBenchSide;
  platform::system::Resets::runAll();
}

void BM_SpritePixelPerfectStroke4000thPixel(benchmark::State& state) {
  auto canvas = spriteBenchCanvas();
  canvas->pixelPerfect = true;
  canvas->startLine();
  // A serpentine one pixel per move: rows 1,000 pixels long, two rows apart, so that the stroke keeps its
  // pixels but for the corners of its turns.
  int x = 0, y = 0, dir = 1;
  auto next = [&] {
    if (y % 2 == 1) {
      ++y;
      dir = -dir;
      return;
    }
    if (dir > 0 ? x == 999 : x == 0)
      ++y;
    else
      x += dir;
  };
  canvas->drawLine(0, 0, 0, 0, 0xFFFFFFFF, 1);
  while (canvas->path->size() < 3999) {
    const int px = x, py = y;
    next();
    canvas->drawLine(px, py, x, y, 0xFFFFFFFF, 1);
  }
  const auto stroke = *canvas->path;
  const int fromX = x, fromY = y;
  next();
  const int toX = x, toY = y;
  for (auto _ : state) {
    state.PauseTiming();
    canvas->path = stroke;
    state.ResumeTiming();
    canvas->drawLine(fromX, fromY, toX, toY, 0xFFFFFFFF, 1);
  }
  state.counters["stroke"] = double(canvas->path->size());
  canvas->endLine();
  platform::system::Resets::runAll();
}

BENCHMARK(BM_SpriteBucketFillWholePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritePixelPerfectStroke4000thPixel)->Unit(benchmark::kMillisecond);

}  // namespace
