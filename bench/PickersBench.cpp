// The editor's pickers at 1280 x 720. The sprite browser's strip of 2,000 thumbnails (500 rows) scrolled by the
// pointer resting near the panel's bottom edge: each frame's `think` (the strip moved, then every thumbnail pruned
// off the strip or brought back) must stay under 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/RunState.hpp"
#include "editor/edits/SpriteEdits.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/EditorSession.hpp"
#include "model/User.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Style.hpp"

namespace {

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

}  // namespace
