// A level's foreground of 10,000 entities of one class, inserted through the level's tile renderer and drawn
// headless each frame: milliseconds per frame, and the foreground's draw calls (one tile set: one batch).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Resets.hpp"
#include "render/TileRenderSurface.hpp"

namespace {

// Fills one surface with entities at pseudo-random positions from a fixed seed, then times a
// surface render followed by a renderer pass into a new bitmap. Setup and cleanup lie outside the
// timed loop. Without a usable GL context the benchmark is marked as skipped before anything is
// built.
constexpr int kWidth = 512, kHeight = 288;  // the game's view
constexpr int kEntities = 10000;
constexpr std::int32_t kForeground = 1;

void BM_TileSurfaceForeground(benchmark::State& state) {
  auto* gl = platform::render::HeadlessGL::shared();
  if (!gl || !gl->makeCurrent()) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  auto& renderer = gl->renderer();
  {
    // The enclosing block ends before Resets::runAll, so the surface, class and entity pointers
    // held here are released first.
    auto surface = render::TileRenderSurface::create();
    auto cls = core::EntityClass::create(1, std::make_shared<platform::display::BitmapData>(16, 16, true, 0xFF3366CC),
                                         kForeground);
    std::vector<std::shared_ptr<core::Entity>> entities;
    entities.reserve(kEntities);
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps at 32 bits; dropping the low 8 bits leaves a 24-bit number, and
    // the remainder keeps it in 0 to range - 1, so x is 0 to 511 and y 0 to 287.
    auto next = [&seed](int range) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < kEntities; ++i) {
      auto entity = core::Entity::create(cls, next(kWidth), next(kHeight), cls->get_image()->clone(), 0);
      entity->set_id(i + 1);
      surface->insert(entity, kForeground, false);
      entities.push_back(entity);
    }
    for (auto _ : state) {
      surface->render();
      auto frame = renderer.renderToNewBitmap(*surface, kWidth, kHeight, 0xFF000000);
      benchmark::DoNotOptimize(frame);
    }
    // These describe the last frame only, not a sum or average over the iterations.
    state.counters["drawCalls"] = renderer.lastStats().drawCalls;
    state.counters["quads"] = renderer.lastStats().quads;
    surface->cleanup();
    for (const auto& entity : entities) entity->cleanup();
  }
  platform::system::Resets::runAll();
}
BENCHMARK(BM_TileSurfaceForeground)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
