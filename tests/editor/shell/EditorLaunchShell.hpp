#pragma once
// The program started on an editor run folder (the packaged game served by the local game server, a test page
// as the page bridge) as the editor launcher starts it: online and not play-only, in play mode until Escape.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/SampleGameSupport.hpp"
#include "platform/display/Shape.hpp"
#include "platform/net/Network.hpp"
#include "support/EditorRun.hpp"

namespace shelltest {

class EditorLaunchShell : public SampleGameShell {
 protected:
  // The run folder's name in the temporary folder, before the process id.
  explicit EditorLaunchShell(std::string folder = "editor-run") : folder_(std::move(folder)) {}

  void SetUp() override {
    SampleGameShell::SetUp();
    runDir_ = (fs::temp_directory_path() / (folder_ + "-" + std::to_string(::getpid()))).string();
    run_ = std::make_unique<editorrun::EditorRun>(MOBRA_BUILD_DIR, runDir_);
  }
  void TearDown() override {
    SampleGameShell::TearDown();
    run_.reset();
    std::error_code ec;
    fs::remove_all(runDir_, ec);
  }

  // Starts the program on the run folder as the launcher does, and runs it until the first level has loaded.
  bool launch() {
    auto& app = startApp();
    if (!platform::assets::Assets::init(run_->runDir())) return false;
    Main::launch(app.stage());
    if (!online([] { return Builder::startupComplete; })) return false;
    auto world = game::World::get_instance();
    return online([&] { return world->get_level() && world->get_level()->get_loaded(); });
  }
  // Runs frames, letting the transfers in, until the condition holds; false when it does not within the cap.
  bool online(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      platform::net::waitForEvents(2);
      app_->stepFrame();
    }
    return true;
  }
  // Launched and switched to the editor, the level's cover faded: until then it takes the pointer.
  bool launchEditor() {
    if (!launch()) return false;
    escape();
    const auto world = game::World::get_instance();
    return Builder::mode == Builder::BUILD_MODE && online([&] { return !world->transition->get_visible(); });
  }
  void escape() {
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
    app_->stepFrame();
  }

  // A key with Ctrl held or not, pressed and released.
  void keyPress(SDL_Keycode sym, SDL_Scancode scancode, bool ctrl = false) {
    for (const bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = sym;
      e.key.keysym.scancode = scancode;
      e.key.keysym.mod = ctrl ? KMOD_LCTRL : KMOD_NONE;
      app_->handleEvent(e);
    }
    app_->stepFrame();
  }

  std::string folder_;
  std::string runDir_;
  std::unique_ptr<editorrun::EditorRun> run_;
};

}  // namespace shelltest
