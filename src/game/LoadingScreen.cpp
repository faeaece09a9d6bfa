#include "game/LoadingScreen.hpp"

#include "app/Grid.hpp"
#include "app/RunState.hpp"
#include "game/World.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace game {

using platform::Dynamic;

bool LoadingScreen::isEditing = false;

namespace {
const platform::system::ResetRegistration resetOfLoadingScreen{
    "game::LoadingScreen", [] { LoadingScreen::isEditing = false; }};
}  // namespace

std::shared_ptr<LoadingScreen> LoadingScreen::create(bool edit) {
  auto screen = std::make_shared<LoadingScreen>();
  screen->edit = edit;
  isEditing = edit;
  const std::int64_t bg = RunState::splashBg ? *RunState::splashBg : static_cast<std::int64_t>(DEFAULT_BG_COLOR);
  screen->readRecord(Dynamic::record({{"ordinal", -1}, {"name", "Loading Screen"}, {"id", 0}, {"bg_color", bg}}));
  TRACE("[LoadingScreen] created");
  screen->barColor = RunState::splashBar ? static_cast<std::uint32_t>(*RunState::splashBar) : DEFAULT_BAR_COLOR;
  screen->hasSplash = RunState::splashLogo;
  // The splash image ("splash" when packaged, else the game's or the default logo) is queued here once
  // the image loader exists; the logo and the bar are shown when it arrives.
  return screen;
}

void LoadingScreen::load() {
  TRACE("[LoadingScreen] load");
  _loaded = true;
  loading = false;
  bgLayer = std::make_shared<platform::display::Sprite>();
  addChild(bgLayer);
  isEditing = edit;
  if (Grid::instance) Grid::instance->editLevel(false);
}

void LoadingScreen::unload() {
  TRACE("[LoadingScreen] unload");
  isEditing = false;
  worldLoadingComplete = true;
  if (auto stage = findStage()) stage->set_quality(platform::display::StageQuality::Low);
}

void LoadingScreen::buildBG() {
  TRACE("[LoadingScreen] buildBG");
  if (!bgLayer) return;
  fillBackground();
  if (loadingBar) drawBar();
}

void LoadingScreen::buildLoadingBar() {
  loadingBar = std::make_shared<platform::display::Sprite>();
  drawBar();
  if (!edit) loadingBar->set_visible(false);
  if (bgLayer) bgLayer->addChild(loadingBar);
}

void LoadingScreen::drawBar() {
  auto world = World::_instance;
  const double w = world ? world->get_viewWidth() : 0;
  const double h = world ? world->get_viewHeight() : 0;
  auto& g = loadingBar->get_graphics();
  g.clear();
  g.beginFill(barColor & 0xFFFFFF);
  g.drawRect(0, 0, w, BAR_HEIGHT);
  g.endFill();
  loadingBar->set_x(0);
  loadingBar->set_y(h - BAR_HEIGHT);
}

std::int32_t LoadingScreen::set_loadCount(std::int32_t count) {
  loadCount_ = count;
  if (loadingBar) {
    // A screen with nothing to load is full.
    loadingBar->set_scaleX(loadMax > 0 ? 1.0 - static_cast<double>(loadCount_) / loadMax : 1.0);
    if (!loadingBar->get_visible()) loadingBar->set_visible(true);
  }
  return count;
}

}  // namespace game
