// Widget faces resized every frame: 200 sliced rectangles (tiles moved and scaled), and 200 panels that
// wear them, against the same rounded rectangles drawn as vector shapes, rendered headless. The sliced
// faces should be at least ten times faster and upload no texture after the first frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AllocCounter.hpp"
#include "HeadlessRenderer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/GraphicsRasterizer.hpp"
#include "platform/render/Renderer.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"

using com::corvix::components::Component;
using com::corvix::components::NineSlice;
using com::corvix::components::Panel;
using com::corvix::components::SlicedRect;

namespace {

constexpr int kWidth = 512, kHeight = 288;  // the game's stage size
constexpr int kFaces = 200;                 // 20 columns × 10 rows
constexpr int kSlice = 8;

using benchsupport::headlessRenderer;

// Face i's rectangle in frame f: a grid cell that breathes, each face a little out of step.
struct FaceRect {
  double x, y, w, h;
};
FaceRect faceAt(int i, long frame) {
  const double cellW = kWidth / 20.0, cellH = kHeight / 10.0;
  const double t = 0.5 + 0.5 * std::sin(0.1 * double(frame) + 0.37 * i);
  return {(i % 20) * cellW, (i / 20) * cellH, 2 * kSlice + t * (cellW - 2 * kSlice - 1),
          2 * kSlice + t * (cellH - 2 * kSlice - 1)};
}

// The 200 faces of one slice set, their tile maps on `root`.
std::vector<std::unique_ptr<SlicedRect>> slicedFaces(platform::display::Sprite& root) {
  auto slices = std::make_shared<NineSlice>(0x434C5E, kSlice, kSlice);
  std::vector<std::unique_ptr<SlicedRect>> faces;
  for (int i = 0; i < kFaces; ++i) {
    faces.push_back(std::make_unique<SlicedRect>(slices));
    faces.back()->addChildren(root);
  }
  return faces;
}

// The same face as a vector round rectangle.
void drawVectorFace(platform::display::Graphics& g, const FaceRect& r) {
  g.clear();
  g.beginFill(0x434C5E);
  g.drawRoundRect(0, 0, std::trunc(r.w), std::trunc(r.h), kSlice);
  g.endFill();
}

// Each iteration updates the faces for its frame and renders the whole stage; reports the rate, the draw calls
// and the texture uploads after the first frame.
template <class Update>
void renderFrames(benchmark::State& state, platform::render::Renderer& renderer, platform::display::Sprite& root,
                  Update update) {
  long frame = 0;
  int uploads = 0;
  for (auto _ : state) {
    update(frame);
    auto picture = renderer.renderToNewBitmap(root, kWidth, kHeight, 0xFF000000);
    benchmark::DoNotOptimize(picture);
    if (frame++ > 0) uploads += renderer.lastStats().textureUploads;
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = renderer.lastStats().drawCalls;
  state.counters["uploadsAfterFirstFrame"] = uploads;
}

void BM_SlicedFaces(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  auto root = std::make_shared<platform::display::Sprite>();
  const auto faces = slicedFaces(*root);
  renderFrames(state, *renderer, *root, [&](long frame) {
    for (int i = 0; i < kFaces; ++i) {
      const FaceRect r = faceAt(i, frame);
      faces[i]->move(int(r.x), int(r.y));
      faces[i]->resize(r.w, r.h);
    }
  });
}
BENCHMARK(BM_SlicedFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same faces as vector round rectangles, redrawn for their new size every frame.
void BM_VectorFaces(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  auto root = std::make_shared<platform::display::Sprite>();
  std::vector<std::shared_ptr<platform::display::Shape>> faces;
  for (int i = 0; i < kFaces; ++i) {
    faces.push_back(std::make_shared<platform::display::Shape>());
    root->addChild(faces.back());
  }
  renderFrames(state, *renderer, *root, [&](long frame) {
    for (int i = 0; i < kFaces; ++i) {
      const FaceRect r = faceAt(i, frame);
      drawVectorFace(faces[i]->get_graphics(), r);
      faces[i]->set_x(int(r.x));
      faces[i]->set_y(int(r.y));
    }
  });
}
BENCHMARK(BM_VectorFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

// The faces' own work without drawing a frame (which, on a software GL, costs the same for both): the
// tiles moved and scaled against each shape redrawn and rasterised by Cairo into the picture it uploads.
void BM_SlicedFacesResizeOnly(benchmark::State& state) {
  auto root = std::make_shared<platform::display::Sprite>();
  const auto faces = slicedFaces(*root);
  long frame = 0;
  bench::AllocScope allocs;
  for (auto _ : state) {
    for (int i = 0; i < kFaces; ++i) {
      const FaceRect r = faceAt(i, frame);
      faces[i]->move(int(r.x), int(r.y));
      faces[i]->resize(r.w, r.h);
      faces[i]->tilemap->clearRenderDirty();
    }
    ++frame;
  }
  allocs.report(state);  // a resize allocates nothing
}
BENCHMARK(BM_SlicedFacesResizeOnly)->Unit(benchmark::kMicrosecond);

void BM_VectorFacesRasterOnly(benchmark::State& state) {
  std::vector<std::shared_ptr<platform::display::Shape>> faces;
  for (int i = 0; i < kFaces; ++i) faces.push_back(std::make_shared<platform::display::Shape>());
  long frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFaces; ++i) {
      const FaceRect r = faceAt(i, frame);
      auto& g = faces[i]->get_graphics();
      drawVectorFace(g, r);
      auto picture = platform::render::GraphicsRasterizer::rasterize(g, platform::geom::Matrix());
      benchmark::DoNotOptimize(picture);
    }
    ++frame;
  }
}
BENCHMARK(BM_VectorFacesRasterOnly)->Unit(benchmark::kMicrosecond);

// 200 panels on one slice set: the owner sets each panel's size and the frame's redraw pass lays out its face
// and clip.
std::vector<std::shared_ptr<Panel>> panels(const std::shared_ptr<platform::display::Sprite>& root) {
  auto slices = std::make_shared<NineSlice>(0x434C5E, kSlice, kSlice);
  std::vector<std::shared_ptr<Panel>> list;
  for (int i = 0; i < kFaces; ++i) list.push_back(Panel::create(root, 0, 0, 100, 100, slices));
  Component::drawAll();
  return list;
}

void resizePanels(const std::vector<std::shared_ptr<Panel>>& list, long frame) {
  for (int i = 0; i < kFaces; ++i) {
    const FaceRect r = faceAt(i, frame);
    list[i]->move(r.x, r.y);
    list[i]->setSize(std::trunc(r.w), std::trunc(r.h));
  }
  Component::drawAll();
}

void BM_Panels(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  auto root = std::make_shared<platform::display::Sprite>();
  const auto list = panels(root);
  renderFrames(state, *renderer, *root, [&](long frame) { resizePanels(list, frame); });
}
BENCHMARK(BM_Panels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The panels' own work: sizes set, the redraw pass, no frame drawn (compare with BM_VectorFacesRasterOnly).
void BM_PanelsResizeOnly(benchmark::State& state) {
  auto root = std::make_shared<platform::display::Sprite>();
  const auto list = panels(root);
  long frame = 0;
  bench::AllocScope allocs;
  for (auto _ : state) resizePanels(list, frame++);
  allocs.report(state);
}
BENCHMARK(BM_PanelsResizeOnly)->Unit(benchmark::kMicrosecond);

// A frame's redraw pass with nothing queued: it allocates nothing.
void BM_EmptyDrawPass(benchmark::State& state) {
  Component::needsDraw.clear();
  bench::AllocScope allocs;
  for (auto _ : state) Component::drawAll();
  allocs.report(state);
}
BENCHMARK(BM_EmptyDrawPass);

}  // namespace
