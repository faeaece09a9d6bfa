/*
 * Builds a loading screen from the run's splash settings and asks for its logo. The image and the
 * display layers can be ready in either order: the image handler and showLayers each check for the
 * other's result, and the later one shows the logo and builds the bar. Progress then arrives as a
 * count of what is left plus a part share, and drawShare turns both into the bar's horizontal
 * scale. Unloading marks the screen finished, so an image arriving afterwards is not shown.
 */
#include "game/LoadingScreen.hpp"

#include <algorithm>

#include "base/RunState.hpp"
#include "base/math/Vector2D.hpp"
#include "game/LevelEditor.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "render/TileRenderSurface.hpp"
#include "widgets/AssetLoader.hpp"

namespace game {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

bool LoadingScreen::isEditing = false;

namespace {
const platform::system::ResetRegistration resetOfLoadingScreen{
    "game::LoadingScreen", [] { LoadingScreen::isEditing = false; }};

// Without a world the view counts as 0 by 0, and the layout code still runs.
double viewWidthOfWorld() { return World::_instance ? World::_instance->get_viewWidth() : 0; }
double viewHeightOfWorld() { return World::_instance ? World::_instance->get_viewHeight() : 0; }
}  // namespace

std::shared_ptr<LoadingScreen> LoadingScreen::create(bool edit) {
  auto screen = std::make_shared<LoadingScreen>();
  screen->edit = edit;
  isEditing = edit;
  // Held in 64 bits, so the default 0xFF000000 goes into the record as 4278190080 and not as a
  // negative number.
  const std::int64_t bg = RunState::splashBg ? *RunState::splashBg : static_cast<std::int64_t>(DEFAULT_BG_COLOR);
  screen->readRecord(Dynamic::record({{"ordinal", -1}, {"name", "Loading Screen"}, {"id", 0}, {"bg_color", bg}}));
  TRACE("[LoadingScreen] created");
  screen->barColor = RunState::splashBar ? static_cast<std::uint32_t>(*RunState::splashBar) : DEFAULT_BAR_COLOR;
  screen->hasSplash = RunState::splashLogo;
  // Both coordinates must be set; with only one, the logo is centred.
  if (RunState::splashLogoX && RunState::splashLogoY)
    screen->manualPos = std::make_shared<math::Vector2D>(*RunState::splashLogoX, *RunState::splashLogoY);

  if (edit) screen->editing = LevelHooks::editor().editLoadingScreen(screen);
  const auto loaded = Listener::method(screen.get(), &LoadingScreen::imgLoadHandler);
  // The bundled case comes first and ignores hasSplash when choosing the image. That flag still
  // decides later whether the logo is scaled to fit.
  if (RunState::bundled) {
    screen->loadLogo("splash", false, loaded);
  } else if (screen->hasSplash) {
    auto world = World::_instance;
    const std::string folder = model::User::assetPath(world ? world->authorId : 0, RunState::gameId);
    // An editor must see an image it has just uploaded, not a cached one.
    screen->loadLogo(folder + "splash.png", edit, loaded);
  } else {
    screen->loadLogo(std::string(LOGO_FOLDER) + DEFAULT_LOGO, false, loaded);
  }
  // The editor's tool bar has no side bar to hide in this system.
  return screen;
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::loadLogo(const std::string& url, bool stamp, const Listener& handler) {
  if (auto previous = loader) {
    // A reset before the first image arrived: that image must not land in the new loader's place.
    previous->removeEventListener(util::AssetLoader::LOAD_COMPLETE, logoListener_);
    previous->cleanup();
  }
  auto request = std::make_shared<util::AssetLoader>(std::nullopt, stamp);
  if (World::_instance) request->assetVersion = World::_instance->gameVersion;
  // The loader and its listener are stored before load starts, because a handler called inside
  // load finds the picture through the loader member and removes the listener kept here.
  loader = request;
  logoListener_ = handler;
  request->enqueue(url, std::string("splash"));
  request->addEventListener(util::AssetLoader::LOAD_COMPLETE, handler);
  // A packaged image completes inside load.
  request->load();
}

// The picture is fetched before the clean-up, and the local pointer keeps the loader alive until
// its listener is off. Returns null if the picture is missing.
std::shared_ptr<platform::display::BitmapData> LoadingScreen::takeLoadedSplash() {
  std::shared_ptr<platform::display::BitmapData> data;
  auto request = loader;
  if (request && request->hasBitmapData("splash")) data = request->getBitmapData("splash");
  if (!data) TRACE("Error: unable to find loaded Splash data!");
  if (request) {
    request->cleanup();
    request->removeEventListener(util::AssetLoader::LOAD_COMPLETE, logoListener_);
  }
  loader = nullptr;
  return data;
}

// imgLoaded means that the request was answered, even if no picture came; showSplashImage checks
// the picture itself. Without a background layer yet, showLayers shows the logo later.
void LoadingScreen::imgLoadHandler(Event&) {
  splashData = takeLoadedSplash();
  imgLoaded = true;
  if (bgLayer) showSplashImage();
}

void LoadingScreen::load() {
  TRACE("[LoadingScreen] load");
  renderSurface = render::TileRenderSurface::create();
  showLayers();
  LevelHooks::editor().editLevel(false);
  // If the image was already there, showLayers has built the bar by now, so the editing hears
  // onBarBuilt before onLoad.
  if (editing) editing->onLoad();
}

// Unlike load, this makes no render surface and sends no onLoad; it runs the layout itself.
void LoadingScreen::loadOver() {
  TRACE("[LoadingScreen] load over a level still building");
  showLayers();
  buildBG();
}

void LoadingScreen::showLayers() {
  _loaded = true;
  loading = false;
  bgLayer = std::make_shared<platform::display::Sprite>();
  addChild(bgLayer);
  // The flag is shared by all loading screens and cleared by unload, so it is set again for this
  // one.
  isEditing = edit;
  if (imgLoaded) showSplashImage();
}

// The bar works from what is left: 3 of 10 built gives a maximum of 10 and a count of 7, so a
// scale of 0.3. Capping built at total keeps the unsigned subtraction from wrapping. The maximum
// is set first because set_loadCount redraws at once.
void LoadingScreen::showProgress(std::size_t built, std::size_t total) {
  loadMax = static_cast<std::int32_t>(std::min<std::size_t>(total, 0x7fffffff));
  set_loadCount(static_cast<std::int32_t>(std::min<std::size_t>(total - std::min(built, total), 0x7fffffff)));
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
  // Raised for the logo; unload sets the quality to low.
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

// The scale is set before centring, since centredSplash uses the displayed size. With a view 640
// wide, a default logo 800 wide gets scale 320 / 800 = 0.4 and x = (640 - 320) / 2 = 160. A saved
// position replaces the centred one but not the scale.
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
  // Stays hidden until drawShare first runs with a bar; in edit mode it shows at full width.
  if (!edit) loadingBar->set_visible(false);
  bgLayer->addChild(loadingBar);
  if (editing) editing->onBarBuilt();
}

// Drawn at the full view width from x 0, with progress applied only as scaleX, so a redraw keeps
// the progress. The mask drops the alpha byte of the colour.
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
  // The part share belonged to the class that was loading before the count changed.
  partLoaded_ = 0;
  drawShare();
  return count;
}

void LoadingScreen::set_partLoaded(double share) {
  partLoaded_ = std::clamp(share, 0.0, 1.0);
  drawShare();
}

// With 10 in all, 7 left and half of the next one done, left is 6.5 and the scale 0.35. Before the
// bar exists the numbers are only stored, and the next call after it is built uses them.
void LoadingScreen::drawShare() {
  if (!loadingBar) return;
  // A screen with nothing to load is full (rather than a scale of NaN).
  const double left = loadCount_ - partLoaded_;
  loadingBar->set_scaleX(loadMax > 0 ? 1.0 - left / loadMax : 1.0);
  if (!loadingBar->get_visible()) loadingBar->set_visible(true);
}

void LoadingScreen::buildBG() {
  TRACE("[LoadingScreen] buildBG");
  fillBackground();
  if (loadingBar) drawBar();
  positionSplash();
  if (editing) editing->onLayout();
}

void LoadingScreen::unload() {
  TRACE("[LoadingScreen] unload");
  isEditing = false;
  // Makes showSplashImage turn away a logo that arrives after this.
  worldLoadingComplete = true;
  if (auto stage = findStage()) stage->set_quality(platform::display::StageQuality::Low);
  if (editing) editing->onUnload();
}

}  // namespace game
