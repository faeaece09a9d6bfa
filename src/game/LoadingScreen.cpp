#include "game/LoadingScreen.hpp"

#include "app/Grid.hpp"
#include "app/RunState.hpp"
#include "game/World.hpp"
#include "math/Vector2D.hpp"
#include "model/User.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "render/TileRenderSurface.hpp"
#include "ui/IconButton.hpp"
#include "util/AssetLoader.hpp"

namespace game {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

bool LoadingScreen::isEditing = false;

namespace {
const platform::system::ResetRegistration resetOfLoadingScreen{
    "game::LoadingScreen", [] { LoadingScreen::isEditing = false; }};

double viewWidthOfWorld() { return World::_instance ? World::_instance->get_viewWidth() : 0; }
double viewHeightOfWorld() { return World::_instance ? World::_instance->get_viewHeight() : 0; }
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
  if (RunState::splashLogoX && RunState::splashLogoY)
    screen->manualPos = std::make_shared<math::Vector2D>(*RunState::splashLogoX, *RunState::splashLogoY);

  if (RunState::bundled) {
    screen->loadLogo("splash", false, &LoadingScreen::imgLoadHandler);
  } else if (screen->hasSplash) {
    auto world = World::_instance;
    const std::string folder = model::User::assetPath(world ? world->authorId : 0, RunState::gameId);
    // An editor must see an image it has just uploaded, not a cached one.
    screen->loadLogo(folder + "splash.png", edit, &LoadingScreen::imgLoadHandler);
  } else {
    screen->loadLogo(std::string(LOGO_FOLDER) + DEFAULT_LOGO, false, &LoadingScreen::imgLoadHandler);
  }
  // The editor's tool bar has no side bar to hide in this system.
  return screen;
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::loadLogo(const std::string& url, bool stamp, void (LoadingScreen::*handler)(Event&)) {
  if (auto previous = loader) {
    // A reset before the first image arrived: that image must not land in the new loader's place.
    previous->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &LoadingScreen::imgLoadHandler));
    previous->removeEventListener(util::AssetLoader::LOAD_COMPLETE,
                                  Listener::method(this, &LoadingScreen::onDefaultImageLoad));
    previous->cleanup();
  }
  auto request = std::make_shared<util::AssetLoader>(std::nullopt, stamp);
  if (World::_instance) request->assetVersion = World::_instance->gameVersion;
  loader = request;
  request->enqueue(url, std::string("splash"));
  request->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, handler));
  // A packaged image completes inside load.
  request->load();
}

std::shared_ptr<platform::display::BitmapData> LoadingScreen::takeLoadedSplash(void (LoadingScreen::*handler)(Event&)) {
  std::shared_ptr<platform::display::BitmapData> data;
  auto request = loader;
  if (request && request->hasBitmapData("splash")) data = request->getBitmapData("splash");
  if (!data) TRACE("Error: unable to find loaded Splash data!");
  if (request) {
    request->cleanup();
    request->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, handler));
  }
  loader = nullptr;
  return data;
}

void LoadingScreen::imgLoadHandler(Event&) {
  splashData = takeLoadedSplash(&LoadingScreen::imgLoadHandler);
  imgLoaded = true;
  if (bgLayer) showSplashImage();
}

void LoadingScreen::load() {
  TRACE("[LoadingScreen] load");
  renderSurface = std::make_shared<render::TileRenderSurface>();
  _loaded = true;
  loading = false;
  bgLayer = std::make_shared<platform::display::Sprite>();
  addChild(bgLayer);
  isEditing = edit;
  if (imgLoaded) showSplashImage();
  if (Grid::instance) Grid::instance->editLevel(false);
  if (edit) createResetButton();
}

void LoadingScreen::showSplashImage() {
  if (worldLoadingComplete) {
    TRACE("We're too late, the game has loaded!");
    return;
  }
  if (!splashData) {
    TRACE("Erro: no bitmap data");
    return;
  }
  TRACE("[LoadingScreen] showSplashImage");
  splashHolder = std::make_shared<platform::display::Sprite>();
  splashImage = std::make_shared<platform::display::Bitmap>(splashData);
  splashHolder->addChild(splashImage);
  bgLayer->addChild(splashHolder);
  positionSplash();
  if (auto stage = findStage()) stage->set_quality(platform::display::StageQuality::High);
  if (edit) {
    splashImage->set_alpha(1);
  } else {
    // Not quite opaque: the background shows through the logo.
    splashImage->set_alpha(0);
    platform::tween::Tween::to(splashImage, 0.5, {{"alpha", 0.8}}).ease(platform::tween::Cubic::easeOut);
  }
  buildLoadingBar();
}

platform::geom::Point LoadingScreen::centredSplash() const {
  if (!splashImage) return {};
  return {(viewWidthOfWorld() - splashImage->get_width()) / 2, (viewHeightOfWorld() - splashImage->get_height()) / 2};
}

void LoadingScreen::positionSplash() {
  if (!bgLayer || !splashImage) return;
  double scale = 1;
  const auto& data = splashImage->get_bitmapData();
  const double half = viewWidthOfWorld() * 0.5;
  // Only the default logo is fitted; a game's own splash keeps its size even when it overhangs.
  if (!hasSplash && data && data->get_width() > half) scale = half / data->get_width();
  splashImage->set_scaleX(scale);
  splashImage->set_scaleY(scale);
  platform::geom::Point at = centredSplash();
  if (manualPos) at = {manualPos->x, manualPos->y};
  splashHolder->set_x(at.x);
  splashHolder->set_y(at.y);
}

void LoadingScreen::buildLoadingBar() {
  loadingBar = std::make_shared<platform::display::Sprite>();
  drawBar();
  if (!edit) loadingBar->set_visible(false);
  bgLayer->addChild(loadingBar);
  if (edit) addClickHanders();
}

void LoadingScreen::drawBar() {
  auto& g = loadingBar->get_graphics();
  g.clear();
  g.beginFill(barColor & 0xFFFFFF);
  g.drawRect(0, 0, viewWidthOfWorld(), BAR_HEIGHT);
  g.endFill();
  loadingBar->set_x(0);
  loadingBar->set_y(viewHeightOfWorld() - BAR_HEIGHT);
}

std::int32_t LoadingScreen::set_loadCount(std::int32_t count) {
  loadCount_ = count;
  if (loadingBar) {
    // A screen with nothing to load is full (rather than a scale of NaN).
    loadingBar->set_scaleX(loadMax > 0 ? 1.0 - static_cast<double>(loadCount_) / loadMax : 1.0);
    if (!loadingBar->get_visible()) loadingBar->set_visible(true);
  }
  return count;
}

void LoadingScreen::buildBG() {
  TRACE("[LoadingScreen] buildBG");
  fillBackground();
  if (loadingBar) drawBar();
  positionSplash();
  if (resetBtn) resetBtn->move(RunState::WIDTH - 60, RunState::HEIGHT - 108);
}

void LoadingScreen::unload() {
  TRACE("[LoadingScreen] unload");
  isEditing = false;
  worldLoadingComplete = true;
  if (auto stage = findStage()) stage->set_quality(platform::display::StageQuality::Low);
  removeClickHandlers();
  cleanRestHandlers();
  if (resetBtn) {
    if (auto parent = resetBtn->get_parent()) parent->removeChild(resetBtn);
  }
}

}  // namespace game
