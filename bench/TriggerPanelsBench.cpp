// The Collision panel's pickers on a level of 10,000 entities of two classes (names of mixed case, sorted case
// aside): the entity picker of one class built with its class picker, filled again when the class picker's
// choice changes, and the whole Collision panel opened on a block of that class and drawn in a frame, each
// within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/panels/CollisionProperties.hpp"
#include "editor/pickers/Pickers.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/List.hpp"

namespace {

// Times pickers and a panel against a level that reaches them through the shared World: none of
// them is handed the level, so DoorsAndKeys has to register its classes and set the level before
// they are built. Each benchmark makes its own DoorsAndKeys ahead of the objects that use it, so
// those locals go first and its destructor then runs the resets. Row counts are checked outside
// the measured time, after the loop for the entity picker and with the clock paused for the panel.
constexpr std::int32_t kDoorClass = 5112, kKeyClass = 5113;
constexpr int kTriggerBenchEntities = 10000;

// The world's current level: every fourth entity a key, the rest doors, named out of order.
struct DoorsAndKeys {
  // Declared first, so it exists before the constructor body builds the level and is destroyed
  // last, after the destructor body has run the resets.
  platform::system::TraceCapture quiet{false, false};
  std::shared_ptr<platform::display::Sprite> parent = std::make_shared<platform::display::Sprite>();

  DoorsAndKeys() {
    const auto world = game::World::get_instance();
    auto doors = core::EntityClass::create(kDoorClass);
    doors->set_name("Door");
    world->library->insert(doors);
    auto keys = core::EntityClass::create(kKeyClass);
    keys->set_name("Key");
    world->library->insert(keys);
    auto level = game::Level::create(platform::Dynamic::record({{"id", 2}, {"name", "Doors"}}));
    for (int i = 0; i < kTriggerBenchEntities; ++i) {
      // Multiples of four are keys, giving 2,500 keys and 7,500 doors. With the ids below, 200000
      // is a key and 200001 a door, which is what the benchmarks select.
      const bool key = i % 4 == 0;
      auto e = (key ? keys : doors)->createEntity(0, 0, false);
      e->set_id(200000 + i);
      // 104729 shares no factor with 10,000, so every number from 0 to 9999 appears once, in
      // scattered order: i = 1 gives "door 4729", i = 3 gives "Door 4187". The largest product,
      // about 1.05 billion, still fits a 32-bit int.
      e->name = std::string(i % 3 ? "door " : "Door ") + std::to_string((i * 104729) % kTriggerBenchEntities);
      level->insert(e);
    }
    world->set_level(level);
  }
  ~DoorsAndKeys() { platform::system::Resets::runAll(); }
};

void BM_CollisionEntityPickerBuilt(benchmark::State& state) {
  DoorsAndKeys level;
  for (auto _ : state) {
    const auto classes = util::Pickers::buildEntityClassPicker(level.parent, -1, kDoorClass, "Any Type", false, true);
    const auto entities = util::Pickers::buildEntityPicker(true, classes, 200001);
    benchmark::DoNotOptimize(entities->get_pendingItems().size());
    // Part of the timed pass: without it the pickers of earlier passes would pile up under the
    // parent.
    level.parent->removeChildren();
  }
  if (level.parent->get_numChildren() == 0) {
    const auto classes = util::Pickers::buildEntityClassPicker(level.parent, -1, kDoorClass, "Any Type", false, true);
    const auto entities = util::Pickers::buildEntityPicker(true, classes, 200001);
    // One row for Any Object plus 10,000 * 3 / 4 = 7,500 doors makes 7,501.
    if (entities->get_pendingItems().size() != 1 + kTriggerBenchEntities * 3 / 4)
      state.SkipWithError("the picker does not list the doors and Any Object");
  }
}
BENCHMARK(BM_CollisionEntityPickerBuilt)->Unit(benchmark::kMillisecond);

void BM_CollisionEntityPickerRefilledOnAClassChange(benchmark::State& state) {
  DoorsAndKeys level;
  const auto classes = util::Pickers::buildEntityClassPicker(level.parent, -1, kKeyClass, "Any Type", false, true);
  const auto entities = util::Pickers::buildEntityPicker(true, classes, 200000);
  platform::events::Event click("click");
  classes->onDropDown(click);
  entities->onDropDown(click);
  // The class picker starts on Key, so the first pass picks Door and later passes alternate;
  // choosing the same class twice running would leave no change to measure.
  bool doors = true;
  for (auto _ : state) {
    classes->get_list()->set_selectedItem(platform::Dynamic(doors ? "Door" : "Key"));
    doors = !doors;
    benchmark::DoNotOptimize(entities->get_list()->get_items()->size());
  }
}
BENCHMARK(BM_CollisionEntityPickerRefilledOnAClassChange)->Unit(benchmark::kMillisecond);

void BM_CollisionPanelOpensOn10000Entities(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  DoorsAndKeys level;
  auto stage = benchsupport::editorStage();
  auto overlay = benchsupport::overlayOn(*stage);
  auto cls = core::EntityClass::create(4300);
  auto block = logic::Node::create("logic.triggers.Collision", cls,
                                   platform::Dynamic::record({{"targetClassId", kDoorClass}, {"targetEntityId", 200001},
                                                              {"collisionFilter", 5}}));
  cls->graph->addNode(block);
  // Drops what was captured during setup; the loop clears again after each panel so that captured
  // output does not build up over the passes.
  level.quiet.clear();
  for (auto _ : state) {
    auto panel = ui::nodeproperties::CollisionProperties::create(block);
    stage->addChild(panel);
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *stage);
    // The check and the teardown are not part of opening a panel, so the clock stops here. A
    // failed cast leaves the picker null and counts as a failed check, and the pass still goes on
    // to remove its panel.
    state.PauseTiming();
    const auto form = std::dynamic_pointer_cast<ui::forms::FormPanel>(panel);
    const auto entities = form ? form->widgetAs<com::corvix::components::ComboBox>("entityPicker") : nullptr;
    if (!entities || entities->get_pendingItems().size() != 1 + kTriggerBenchEntities * 3 / 4)
      state.SkipWithError("the panel's object picker does not list the doors and Any Object");
    panel->cleanup();
    stage->removeChild(panel);
    level.quiet.clear();
    state.ResumeTiming();
  }
  block = nullptr;
  cls = nullptr;
  overlay = nullptr;
  stage = nullptr;
  // Unlike the pointers above, this is not a local and would keep its value after the function
  // returns.
  RunState::overlay = nullptr;
}
BENCHMARK(BM_CollisionPanelOpensOn10000Entities)->Unit(benchmark::kMillisecond);

}  // namespace
