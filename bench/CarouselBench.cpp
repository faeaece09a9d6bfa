// The games carousel full of games (three pages of nine at 1280 x 720): one frame of a glide, its step and the
// whole stage rendered, must fit one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "editor/shell/Editor.hpp"
#include "editor/shell/playgames/PlayGamesPage.hpp"
#include "editor/shell/playgames/PlayGamesScreen.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"

namespace {

// Nine games of a page, the first of each from `first` on, with long titles.
platform::Dynamic carouselPage(int first) {
  std::string list = "[";
  for (int i = 0; i < 9; ++i)
    list += std::string(i ? "," : "") + "{\"game\":{\"id\":" + std::to_string(first + i) +
            ",\"name\":\"A Game With A Longer Title " + std::to_string(first + i) + "\",\"username\":\"author\"}}";
  return platform::dynamic::Json::parse(list + "]").value_or(platform::Dynamic());
}

void BM_CarouselGlideFrame(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto carousel = ui::playgames::PlayGamesScreen::create(false);
  stage->addChild(carousel);
  for (std::size_t p = 0; p < carousel->pages.size(); ++p) {
    server::RESTClientEvent reply(server::RESTClientEvent::SUCCESS);
    reply.response = carouselPage(static_cast<int>(p) * 9 + 1);
    carousel->pages[p]->gotPage(reply);
  }
  if (carousel->get_loadedWidth() != (432 + 144) * 27 + 144) {
    state.SkipWithError("the carousel did not fill with 27 games");
    return;
  }
  benchsupport::windowFrame(*renderer, *stage);
  for (auto _ : state) {
    // A throw left, glided out frame by frame; at the end the next throw goes right.
    if (carousel->velocity == 0) carousel->velocity = carousel->get_x() > -5000 ? -300 : 300;
    carousel->tick();
    benchsupport::windowFrame(*renderer, *stage);
    quiet.clear();
  }
  carousel->cleanup();
  carousel = nullptr;
  stage = nullptr;
  platform::system::Resets::runAll();
}
BENCHMARK(BM_CarouselGlideFrame)->Unit(benchmark::kMillisecond);

}  // namespace
