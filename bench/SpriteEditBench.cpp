// The sprite editor's canvas within one 60 Hz frame (16.7 ms) on a 1024 x 1024 picture, the largest the
// editor makes: a bucket fill over the whole picture with the release that follows it (the buffer merged and
// cleared, the picture copied as the drawing history keeps it), and the pointer move that adds the 4,000th
// pixel to a pixel-perfect stroke (its segment and the corner pass over the whole stroke); and the editor's
// frame at zoom 2 with a grid of 2 after a one-pixel pencil edit (press and release through the drawing area,
// the history's copy, the widgets' draw pass and the stage rendered at 1280 x 720).
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "assets/Image.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Component.hpp"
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

void BM_SpriteEditorFrameAfterOnePixel(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto overlay = benchsupport::overlayOn(*stage);
  RunState::setCellSize(32);
  auto cls = core::EntityClass::create(7100);
  cls->get_image()->set_bitmapData(
      std::make_shared<platform::display::BitmapData>(kSpriteBenchSide, kSpriteBenchSide, true, 0xFF336699));
  auto editor = ui::imageeditor::v2::SpriteEdit::create(overlay, cls);
  // The icons would come from the loader on the main loop; the drawing area is built at once without them.
  editor->addImage();
  editor->editableBitmap->set_zoom(2);
  ui::imageeditor::v2::SpriteTools::gSetting = 2;
  editor->resizeGrid();
  com::corvix::components::Component::drawAll();
  benchsupport::windowFrame(*renderer, *stage);
  const auto press = [&](const char* type, int px, int py) {
    const auto& canvas = editor->editableBitmap;
    const double zoom = canvas->get_zoom();
    editor->container->dispatchEvent(std::make_shared<platform::events::MouseEvent>(
        type, true, false, canvas->get_x() + (px + 0.5) * zoom, canvas->get_y() + (py + 0.5) * zoom));
  };
  int turn = 0;
  for (auto _ : state) {
    const int px = 100 + (turn++ % 200);
    if (state.range(0)) {
      press(platform::events::MouseEvent::MOUSE_DOWN, px, 100);
      press(platform::events::MouseEvent::MOUSE_UP, px, 100);
    }
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *stage);
    quiet.clear();
  }
  if (state.range(0) && editor->editableBitmap->get_bitmapData()->getPixel32(100, 100) == 0xFF336699)
    state.SkipWithError("the pencil painted nothing");
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
  // The window's shadowed picture, kept while nothing in the window changes.
  state.counters["picturesReused"] = renderer->lastStats().picturesReused;
  // Drawn again only around what the edit changed.
  state.counters["partialRedraws"] = renderer->lastStats().partialRedraws;
  state.counters["offscreenPixels"] = double(renderer->lastStats().offscreenPixels);
  editor->close();
  platform::system::Resets::runAll();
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
// 0: the same frame with no edit, to tell the edit's cost from the frame's.
BENCHMARK(BM_SpriteEditorFrameAfterOnePixel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
