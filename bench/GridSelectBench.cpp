// The editing grid's rubber band over a level of 10,000 entities, one to a cell: a band of 120 x 80 cells
// widened by one column (80 more entities lifted into the select layer), and a pointer move inside one cell,
// which must cost no look-up at all.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/Grid.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Resets.hpp"
#include "render/TileRenderSurface.hpp"

namespace {

constexpr int kColumns = 125, kRows = 80;  // 10,000 cells, one entity each
constexpr int kBandColumns = 120;

struct EditedLevel {
  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<Grid> grid;

  EditedLevel() {
    RunState::mode = RunState::BUILD_MODE;
    RunState::setCellSize(32);
    world = game::World::get_instance();
    level = game::Level::create(platform::Dynamic::record({{"id", 3}, {"name", "L"}}));
    auto surface = render::TileRenderSurface::create();
    surface->set_spriteMode(true);
    level->renderSurface = surface;
    world->set_level(level);
    grid = Grid::create(world, 32);
    auto cls =
        core::EntityClass::create(1, std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFF3366CC), 1);
    for (int i = 0; i < kColumns * kRows; ++i) {
      auto e = core::Entity::create(cls, (i % kColumns) * 32, (i / kColumns) * 32, cls->get_image()->clone(), 3);
      e->set_id(i + 1);
      level->insert(e);
    }
  }
  ~EditedLevel() { platform::system::Resets::runAll(); }

  void band(int columns) {
    grid->selectedRect = platform::geom::Rectangle(0, 0, columns - 1, kRows - 1);
    grid->findSelectedEntities();
  }
};

void BM_GridBandWidenedByOneColumn(benchmark::State& state) {
  EditedLevel edited;
  for (auto _ : state) {
    state.PauseTiming();
    edited.band(kBandColumns);
    state.ResumeTiming();
    edited.band(kBandColumns + 1);
  }
  state.counters["selected"] = static_cast<double>(edited.grid->selectedList.size());
}
BENCHMARK(BM_GridBandWidenedByOneColumn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridBandMoveInsideOneCell(benchmark::State& state) {
  EditedLevel edited;
  edited.band(kBandColumns);
  for (auto _ : state) {
    // The same cell rectangle: the cached evaluation stands.
    edited.grid->findSelectedEntities();
    benchmark::DoNotOptimize(edited.grid->selectedList.data());
  }
  state.counters["selected"] = static_cast<double>(edited.grid->selectedList.size());
}
BENCHMARK(BM_GridBandMoveInsideOneCell)->Unit(benchmark::kNanosecond);

}  // namespace
