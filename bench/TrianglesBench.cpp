// A behaviour-editor link layer, headless: 1,000 links as 5-px half-width bands along curves across a
// 1,900 x 1,300 canvas, about 50,000 triangles in one drawTriangles with a repeating 32 x 128 bitmap fill.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "HeadlessRenderer.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/GraphicsRasterizer.hpp"
#include "platform/render/Renderer.hpp"

namespace {

// The canvas the links are spread over: a large graph at zoom 1, or the editor's window (1280 x 720) with the
// same links crowded into it.
constexpr int kCanvasW = 1900, kCanvasH = 1300;
constexpr int kLinks = 1000;
constexpr int kQuadsPerLink = 25;  // 50 triangles a link
constexpr double kHalfWidth = 5;

struct LinkLayer {
  std::vector<double> verts;
  std::vector<int> idx;
  std::vector<double> uvs;
};

// Rows of bars and dots, partly transparent, like the editor's link texture.
std::shared_ptr<platform::display::BitmapData> linkBenchTexture() {
  auto tex = std::make_shared<platform::display::BitmapData>(32, 128, true, 0);
  const std::uint32_t colours[7] = {0xD6A0A0A0, 0xD6FFCC00, 0xD6FF3030, 0xD630FF30, 0xD63080FF, 0xD6C060FF, 0xD660FFFF};
  for (int row = 0; row < 7; ++row)
    for (int y = 4; y < 12; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool dot = (x - 16) * (x - 16) + (y - 8) * (y - 8) < 36;
        if (dot || (y >= 6 && y < 10)) tex->setPixel32(x, row * 16 + y, colours[row]);
      }
  return tex;
}

LinkLayer linkBenchLayer(double phase, int canvasW = kCanvasW, int canvasH = kCanvasH) {
  LinkLayer layer;
  std::uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int link = 0; link < kLinks; ++link) {
    // An S-bend from an output pin to an input pin, as a cubic.
    // Blocks link to blocks nearby, mostly to the right.
    const double x0 = 20 + next() * (canvasW - 40), y0 = 20 + next() * (canvasH - 40);
    const double x3 = std::clamp(x0 - 300 + next() * 900, 20.0, canvasW - 20.0);
    const double y3 = std::clamp(y0 - 400 + next() * 800, 20.0, canvasH - 20.0);
    const double mx = (x0 + x3) / 2;
    const double px[4] = {x0, mx, mx, x3}, py[4] = {y0, y0, y3, y3};
    const double v = double(int(next() * 7)) * 0.125;
    const int base = static_cast<int>(layer.verts.size() / 2);
    double d = 0, lastX = x0, lastY = y0;
    for (int i = 0; i <= kQuadsPerLink; ++i) {
      const double t = double(i) / kQuadsPerLink, s = 1 - t;
      const double bx = s * s * s * px[0] + 3 * s * s * t * px[1] + 3 * s * t * t * px[2] + t * t * t * px[3];
      const double by = s * s * s * py[0] + 3 * s * s * t * py[1] + 3 * s * t * t * py[2] + t * t * t * py[3];
      const double dx = 3 * s * s * (px[1] - px[0]) + 6 * s * t * (px[2] - px[1]) + 3 * t * t * (px[3] - px[2]);
      const double dy = 3 * s * s * (py[1] - py[0]) + 6 * s * t * (py[2] - py[1]) + 3 * t * t * (py[3] - py[2]);
      const double len = std::hypot(dx, dy);
      const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 1;
      d += std::hypot(bx - lastX, by - lastY);
      lastX = bx;
      lastY = by;
      layer.verts.insert(layer.verts.end(), {bx + nx * kHalfWidth, by + ny * kHalfWidth, bx - nx * kHalfWidth,
                                             by - ny * kHalfWidth});
      const double u = d / 20 - phase;
      layer.uvs.insert(layer.uvs.end(), {u, v, u, v + 0.125});
      if (i > 0) {
        const int a = base + 2 * (i - 1);
        layer.idx.insert(layer.idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
      }
    }
  }
  return layer;
}

struct LinkScene {
  explicit LinkScene(int w = kCanvasW, int h = kCanvasH)
      : stage(platform::display::Stage::create(w, h)), layer(linkBenchLayer(0, w, h)) {
    stage->addChild(layerSprite);
  }
  std::shared_ptr<platform::display::Stage> stage;
  std::shared_ptr<platform::display::Sprite> layerSprite = std::make_shared<platform::display::Sprite>();
  std::shared_ptr<platform::display::BitmapData> texture = linkBenchTexture();
  LinkLayer layer;
  // What the editor does for a layer each time it redraws its links.
  void record() {
    auto& g = layerSprite->get_graphics();
    g.clear();
    g.beginBitmapFill(texture, std::nullopt, true, false);
    g.drawTriangles(layer.verts, layer.idx, layer.uvs);
    g.endFill();
  }
};

// Links scroll every frame: the command is recorded again and the frame rendered.
void BM_LinkLayerRedrawnFrame(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  LinkScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // Scrolling edits texture coordinates in place.
    for (std::size_t i = 0; i < scene.layer.uvs.size(); i += 2) scene.layer.uvs[i] -= 0.04;
    scene.record();
    auto frame = renderer->screenshot(*scene.stage);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["triangles"] = double(scene.layer.idx.size() / 3);
  state.counters["rasterized"] = renderer->lastStats().graphicsRasterized;
}
BENCHMARK(BM_LinkLayerRedrawnFrame)->Args({kCanvasW, kCanvasH})->Args({1280, 720})->Args({960, 640})->Unit(benchmark::kMillisecond);

// The same frame with the layer unchanged since the last one.
void BM_LinkLayerSteadyFrame(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  LinkScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  scene.record();
  renderer->screenshot(*scene.stage);
  for (auto _ : state) {
    auto frame = renderer->screenshot(*scene.stage);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_LinkLayerSteadyFrame)->Args({kCanvasW, kCanvasH})->Args({1280, 720})->Args({960, 640})->Unit(benchmark::kMillisecond);

// The layer's picture alone, without the GPU: what a changed layer costs the CPU.
void BM_LinkLayerRasterize(benchmark::State& state) {
  LinkScene scene;
  scene.record();
  platform::render::RasterizeOptions options;
  options.premultiplied = true;
  for (auto _ : state) {
    auto result = platform::render::GraphicsRasterizer::rasterize(scene.layerSprite->get_graphics(), {}, options);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_LinkLayerRasterize)->Unit(benchmark::kMillisecond);

// Recording alone: clear, fill, triangles.
void BM_LinkLayerRecord(benchmark::State& state) {
  LinkScene scene;
  for (auto _ : state) {
    scene.record();
    benchmark::DoNotOptimize(scene.layerSprite->get_graphics().get_version());
  }
}
BENCHMARK(BM_LinkLayerRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
