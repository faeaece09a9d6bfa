#pragma once
// The level editor on a loaded level: a 960 x 640 headless stage with the world and, above it, an enabled
// grid of 32-pixel cells in build mode; classes of 32 x 32 opaque pictures; entities placed by cell; the
// pointer as SDL reports it; and a web service on 127.0.0.1 that records the editor's requests and answers
// them as a test says.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"
#include "support/PageText.hpp"
#include "support/SdlPointer.hpp"
#include "support/TestServer.hpp"

namespace gridtest {

using platform::Dynamic;

// One request the editor sent to the "entity" controller: its action and its form variables.
struct EntityRequest {
  std::string action;
  std::map<std::string, std::string> vars;
  std::string var(const std::string& name) const {
    const auto it = vars.find(name);
    return it == vars.end() ? std::string() : it->second;
  }
};

class GridTest : public shelltest::ShellTest {
 protected:
  static constexpr std::int32_t kLevelId = 3;
  static constexpr std::int32_t kGameId = 7;

  void SetUp() override {
    ShellTest::SetUp();
    http.fallback([this](const nettest::Request& r) { return answer(r); });
    pkg.addConfig(http.url("/api"));
    pkg.addAnswer("entity", kLevelId, "for_level", "[]");
    pkg.use();
    config.load();
    startApp(960, 640);
    world = game::World::get_instance();
    world->zembrixVersion = 2;
    world->id = kGameId;
    app_->stage()->addChild(world);
    RunState::setCellSize(32);
    RunState::mode = RunState::BUILD_MODE;
    RunState::startupComplete = true;
    core::Perms::perms = core::Perms::PERM_SAVE;
    core::Perms::initialized = true;
    level = game::Level::create(Dynamic::record({{"id", kLevelId}, {"name", "L"}}));
    level->renderSurface = render::TileRenderSurface::create();
    world->set_level(level);
    level->processEntityList(10);
    grid = Grid::create(world, 32);
    app_->stage()->addChild(grid);
    grid->set_enabled(true);
    pointer = std::make_unique<testsupport::SdlPointer>(*app_);
  }

  void TearDown() override {
    pointer.reset();
    ShellTest::TearDown();
  }

  // A class of 32 x 32 opaque pictures in the game's library.
  std::shared_ptr<core::EntityClass> makeClass(std::int32_t id, const std::string& name = "Crate") {
    auto cls = core::EntityClass::create(id);
    cls->set_name(name);
    auto bits = std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFF8040C0);
    auto& image = *cls->get_image();
    image.set_bitmapData(bits);
    image.bounds = {0, 0, 32, 32};
    image.boundCenter = {16, 16};
    cls->imageRect = {0, 0, 32, 32};
    world->library->insert(cls);
    return cls;
  }

  // An entity of the class with its picture's top-left corner on the cell, in the level.
  std::shared_ptr<core::Entity> place(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id, std::int32_t col,
                                      std::int32_t row) {
    auto e = cls->createEntity(col * 32, row * 32, false);
    e->set_id(id);
    level->insert(e);
    e->preRender();
    return e;
  }

  // Frames of the application: the pointer's hover and the stage's pointer events settle.
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) app_->stepFrame();
  }

  // Press at one stage point, move in `steps` even steps to another, release there.
  void drag(double x0, double y0, double x1, double y1, int steps = 4) {
    pointer->moveTo(static_cast<int>(x0), static_cast<int>(y0));
    pointer->press();
    for (int i = 1; i <= steps; ++i)
      pointer->moveTo(static_cast<int>(x0 + (x1 - x0) * i / steps), static_cast<int>(y0 + (y1 - y0) * i / steps));
    pointer->release();
  }

  // The editor's requests to the "entity" controller so far, after waiting for `n` of them (0: no wait).
  std::vector<EntityRequest> entityRequests(std::size_t n = 0) {
    if (n > 0) {
      nettest::pumpUntil([&] { return parsedRequests().size() >= n; });
    }
    return parsedRequests();
  }
  // Lets every reply that has arrived reach its listeners.
  void settle() { nettest::drain(http); }

  // What the service answers each "entity" action (default: {"method": action}).
  std::map<std::string, nettest::Response> replies;

  nettest::TestServer http;
  shelltest::Package pkg;
  util::Config config;
  platform::system::TraceCapture trace;
  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<Grid> grid;
  std::unique_ptr<testsupport::SdlPointer> pointer;

 private:
  nettest::Response answer(const nettest::Request& r) {
    const auto action = actionOf(r.path);
    if (const auto it = replies.find(action); it != replies.end()) return it->second;
    return nettest::Response{200, "{\"method\":\"" + action + "\"}", {}, false};
  }
  static std::string actionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  std::vector<EntityRequest> parsedRequests() const {
    std::vector<EntityRequest> out;
    for (const auto& r : http.requests()) {
      if (r.path.find("/entity/") == std::string::npos) continue;
      EntityRequest req{actionOf(r.path), {}};
      std::size_t at = 0;
      while (at <= r.body.size() && !r.body.empty()) {
        const auto amp = r.body.find('&', at);
        const auto pair = r.body.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        const auto eq = pair.find('=');
        if (eq != std::string::npos) req.vars[pagetext::urlDecode(pair.substr(0, eq))] = pagetext::urlDecode(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        at = amp + 1;
      }
      out.push_back(std::move(req));
    }
    return out;
  }
};

}  // namespace gridtest
