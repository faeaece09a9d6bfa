// The pickers of block settings panels over a big level: an entity picker over a level of 10,000 entities (all of
// one class, names of mixed case) built with its class picker, and filled again when the class picker's choice
// changes after its list was opened, must populate within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/pickers/Pickers.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/List.hpp"

namespace {

constexpr std::int32_t kCrate = 3106, kRock = 3109;

// The world's current level holding `n` crates and one rock.
struct CrateLevel {
  std::shared_ptr<platform::display::Sprite> panel = std::make_shared<platform::display::Sprite>();
  platform::system::TraceCapture quiet{false, false};

  explicit CrateLevel(int n) {
    const auto world = game::World::get_instance();
    auto crate = core::EntityClass::create(kCrate);
    crate->set_name("Crate");
    world->library->insert(crate);
    auto rock = core::EntityClass::create(kRock);
    rock->set_name("Rock");
    world->library->insert(rock);
    auto level = game::Level::create(platform::Dynamic::record({{"id", 1}, {"name", "Big"}}));
    for (int i = 0; i < n; ++i) {
      auto e = crate->createEntity(0, 0, false);
      e->set_id(100000 + i);
      e->name = (i % 2 ? "crate " : "Crate ") + std::to_string((i * 7919) % n);
      level->insert(e);
    }
    auto r = rock->createEntity(0, 0, false);
    r->set_id(99);
    r->name = "Rock";
    level->insert(r);
    world->set_level(level);
  }
  ~CrateLevel() { platform::system::Resets::runAll(); }
};

void BM_EntityPickerPopulates10000(benchmark::State& state) {
  CrateLevel level(10000);
  for (auto _ : state) {
    const auto classes = util::Pickers::buildEntityClassPicker(level.panel, -1, kCrate, "Any Type", false, true);
    const auto entities = util::Pickers::buildEntityPicker(true, classes, 100500);
    benchmark::DoNotOptimize(entities->get_pendingItems().size());
    level.panel->removeChildren();
  }
}
BENCHMARK(BM_EntityPickerPopulates10000)->Unit(benchmark::kMillisecond);

void BM_EntityPickerRefills10000(benchmark::State& state) {
  CrateLevel level(10000);
  const auto classes = util::Pickers::buildEntityClassPicker(level.panel, -1, kRock, "Any Type", false, true);
  const auto entities = util::Pickers::buildEntityPicker(true, classes, 99);
  platform::events::Event click("click");
  classes->onDropDown(click);
  entities->onDropDown(click);
  bool crates = true;
  for (auto _ : state) {
    // The user's pick in the class picker's list: the entity picker's rows are made again.
    classes->get_list()->set_selectedItem(platform::Dynamic(crates ? "Crate" : "Rock"));
    crates = !crates;
    benchmark::DoNotOptimize(entities->get_list()->get_items()->size());
  }
}
BENCHMARK(BM_EntityPickerRefills10000)->Unit(benchmark::kMillisecond);

}  // namespace
