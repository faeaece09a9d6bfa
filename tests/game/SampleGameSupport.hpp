#pragma once
// The shipped game started as the program starts it, driven by keys on the platform's keyboard and counted in
// logic frames.
#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "support/SdlPointer.hpp"
#include "widgets/HUDButton.hpp"
#include "widgets/HUDWindow.hpp"

namespace shelltest {

// Keeps a frame read back as a PNG file beside the test binary.
inline void savePng(const platform::display::BitmapData& picture, const std::string& name) {
  const auto bytes = picture.encode({0, 0, double(picture.get_width()), double(picture.get_height())});
  std::ofstream(std::string(MOBRA_BUILD_DIR) + "/tests/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SampleGameShell : public ShellTest {
 protected:
  // A headless application started on the game laid out in `dir`, even when its assets cannot be read (the
  // start-up then says why).
  platform::app::Application& startGameIn(const std::string& dir) {
    auto& app = startApp();
    platform::assets::Assets::init(dir);
    Main::launch(app.stage());
    return app;
  }
  // A headless application on the packaged game, run until its first level is loaded; the level, or null.
  std::shared_ptr<game::Level> launchSampleGame() { return launchGame(std::string(MOBRA_BUILD_DIR)); }
  // The same on the game laid out in `dir`, waiting up to `frames` frames for start-up and again for the level (a big one loads in
  // batches).
  std::shared_ptr<game::Level> launchGame(const std::string& dir, int frames = 300) {
    auto& app = startApp();
    if (!platform::assets::Assets::init(dir)) return nullptr;
    Main::launch(app.stage());
    if (!runUntil([] { return Builder::startupComplete; }, frames)) return nullptr;
    auto world = game::World::get_instance();
    if (!runUntil([&] { return world->get_level() && world->get_level()->get_loaded(); }, frames)) return nullptr;
    return world->get_level();
  }
  void key(SDL_Keycode sym, SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    app_->handleEvent(e);
  }
  bool logicFrames(int count) {
    const std::int32_t until = game::World::frame + count;
    return runUntil([&] { return game::World::frame >= until; }, count * 8);
  }
  // The first display object of type T under `root`, depth first, shown or not.
  template <class T>
  static std::shared_ptr<T> find(const std::shared_ptr<platform::display::DisplayObject>& root) {
    if (auto hit = std::dynamic_pointer_cast<T>(root)) return hit;
    const auto box = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(root);
    for (int i = 0; box && i < box->get_numChildren(); ++i)
      if (auto hit = find<T>(box->getChildAt(i))) return hit;
    return nullptr;
  }
  // The alert window on the level's interface while it shows; null otherwise.
  static std::shared_ptr<ui::hud::HUDWindow> shownAlert(const game::Level& level) {
    const auto window = find<ui::hud::HUDWindow>(level.uiLayer);
    return window && window->get_visible() ? window : nullptr;
  }
  // A click of the left button (SDL events) in the middle of the window's button.
  void clickButtonOf(const std::shared_ptr<ui::hud::HUDWindow>& window) {
    const auto button = find<ui::hud::HUDButton>(window);
    if (!button) return;
    const auto middle = button->localToGlobal({button->get_width() / 2, button->get_height() / 2});
    testsupport::SdlPointer(*app_).click(static_cast<int>(middle.x), static_cast<int>(middle.y));
  }
  // The level's entities of a class, held weakly so that a test sees them go.
  static std::vector<std::weak_ptr<core::Entity>> allOf(const game::Level& level, const std::string& name) {
    std::vector<std::weak_ptr<core::Entity>> found;
    for (const auto& entity : level.entities)
      if (entity->entityClass->get_name() == name) found.push_back(entity);
    return found;
  }
  // Despawned: out of the level's entities (a placed entity stays in memory for the level's restart).
  static bool gone(const game::Level& level, const std::weak_ptr<core::Entity>& held) {
    const auto entity = held.lock();
    return !entity || std::find(level.entities.begin(), level.entities.end(), entity) == level.entities.end();
  }
  // Right held and Up pressed for two logic frames out of every `every` (the player jumps only from the ground,
  // so it hops over what stands in its way), until `done` holds, at most `frames` logic frames. Right stays held.
  template <class Done>
  bool walkRightHopping(Done done, int frames, int every = 12) {
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      if (i % every == 0 || i % every == 2) key(SDLK_UP, SDL_SCANCODE_UP, i % every == 0);
      if (!logicFrames(1)) return false;
    }
    return done();
  }
};

// A sample-game shell with a folder of its own (named by `prefix` and the process) for an edited copy of the
// packaged game; the folder goes after each test.
class GameCopyShell : public SampleGameShell {
 protected:
  explicit GameCopyShell(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    SampleGameShell::SetUp();
    dir_ = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(::getpid()));
  }
  void TearDown() override {
    SampleGameShell::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace shelltest
