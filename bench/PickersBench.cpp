// The editor's pickers, each within a frame: an entity picker over a level of 10,000 entities (all of one class,
// names of mixed case) built with its class picker, and filled again when the class picker's choice changes after
// its list was opened, within one 60 Hz frame (16.7 ms); the sprite browser's strip of 2,000 thumbnails (500 rows)
// at 1280 x 720 scrolled by the pointer resting near the panel's bottom edge: each frame's `think` (the strip
// moved, then every thumbnail pruned off the strip or brought back) under 1 ms;
// the sound picker on a folder of 1,000 sounds: the column laid out (its buttons made, the window sized) and its
// first frame drawn within 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessRenderer.hpp"
#include "assets/SoundList.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/edits/SpriteEdits.hpp"
#include "editor/pickers/Pickers.hpp"
#include "editor/pickers/SoundSelect.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/EditorSession.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/Style.hpp"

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

void BM_SpriteBrowserThinkHoverScrolls2000Thumbnails(benchmark::State& state) {
  platform::system::TraceCapture quiet;
  com::corvix::components::Style::setStyle("zembrix");
  RunState::WIDTH = 1280;
  RunState::HEIGHT = 720;
  model::User::id = 0;
  // The lists as an earlier browser of the run kept them: nothing is asked of a server.
  auto session = EditorSession::current();
  session->spriteBrowserReplies = std::make_shared<edits::SpriteBrowserReplies>();
  session->spriteBrowserReplies->groups.emplace();
  auto stage = platform::display::Stage::create(1280, 720);
  auto browser = ui::SpriteBrowserNew::create(stage, 1280 - 340, 20, 700);
  browser->clearScroller();
  const auto picture = std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFF3366AA);
  for (int i = 0; i < 2000; ++i) browser->addToScroller(picture);
  // Below the bottom zone (460): the strip scrolls up, 20 pixels a frame.
  stage->onMouseMove(1000, 20 + 650);
  browser->checkScroll();
  if (browser->scrollDiff >= 0) {
    state.SkipWithError("the pointer is not in the bottom zone");
    return;
  }
  for (auto _ : state) {
    const double before = browser->scroller->get_y();
    browser->think();
    if (browser->scroller->get_y() == before) {
      // The last row reached the bottom: back to the top, out of the timing.
      state.PauseTiming();
      browser->scroller->set_y(browser->maxY);
      browser->pruneScroller(1);
      for (auto& thumb : browser->buttonsOnScreen) {
        if (thumb.attached || thumb.sprite->get_y() > RunState::HEIGHT + ui::SpriteBrowserNew::SCROLL_BUFFER) continue;
        browser->scroller->addChild(thumb.sprite);
        thumb.attached = true;
      }
      quiet.clear();
      state.ResumeTiming();
    }
  }
  browser->cleanup();
  browser = nullptr;
  stage = nullptr;
  platform::system::Resets::runAll();
}
BENCHMARK(BM_SpriteBrowserThinkHoverScrolls2000Thumbnails)->Unit(benchmark::kMicrosecond);

void BM_SoundPickerLaysOut1000Sounds(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto overlay = benchsupport::overlayOn(*stage);
  std::string list = "[{\"effects\":[";
  for (int i = 0; i < 1000; ++i) list += (i ? ",\"" : "\"") + std::string("effects/sound_") + std::to_string(i) + ".mp3\"";
  // The list is the run's already, so the picker builds at once.
  EditorSession::current()->soundList = std::make_shared<assets::SoundList>(list + "]}]");
  auto picker = ui::SoundSelect::create(overlay, 0, 0, 24);
  const auto sounds = ui::SoundSelect::nextLevel(picker->selectedLevel.at("effects"));
  picker->crumbs = {"effects"};
  com::corvix::components::Component::drawAll();
  benchsupport::windowFrame(*renderer, *stage);
  for (auto _ : state) {
    picker->updateDims(picker->populate(sounds, "effects"));
    com::corvix::components::Component::drawAll();
    benchsupport::windowFrame(*renderer, *stage);
    state.PauseTiming();
    if (!picker->scrollPane || picker->scrollPane->contentHeight != 32000)
      state.SkipWithError("the column does not hold 1,000 sounds");
    quiet.clear();
    state.ResumeTiming();
  }
  picker->close();
  picker = nullptr;
  overlay = nullptr;
  stage = nullptr;
  RunState::overlay = nullptr;
  platform::system::Resets::runAll();
}
BENCHMARK(BM_SoundPickerLaysOut1000Sounds)->Unit(benchmark::kMillisecond);

}  // namespace
