// Edited copies of the shipped game whose numbers would reach the physics engine out of range: each edit is
// refused with a trace naming the class or entity, the rest of the level loads, and the game keeps stepping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/GameCopy.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/system/Trace.hpp"

namespace hostile_game_physics_test {

using namespace shelltest;
using platform::system::TraceCapture;

constexpr const char* kGameRecord = "assets/875fd6da5c769bbfd827ead317fed7a5.json";
constexpr const char* kMeadowEntities = "assets/d1676acfd974cf6a2c8b8045dcc9fc9c.json";
constexpr const char* kPlayerGraph = "assets/1d6c16e8548a0d53d4e985143dd49eef.json";

// One edit: in `file`, the first `from` after `anchor` becomes `to`.
struct Edit {
  const char* file;
  const char* anchor;
  const char* from;
  const char* to;
};

struct Case;
void PrintTo(const Case& c, std::ostream* os);

struct Case {
  const char* name;
  std::vector<Edit> edits;
  std::vector<const char*> traced;  // fragments of one trace line
  std::int32_t missingEntity = 0;   // the record id that must not be placed, if any
  bool jump = false;                // press Up (the player's graph pushes its number as an impulse)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileGamePhysics : public SampleGameShell, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    SampleGameShell::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The packaged game copied beside the build, with the case's edits.
  void writeCopy(const std::vector<Edit>& edits) {
    dir_ = fs::temp_directory_path() / ("hostile-physics-" + std::to_string(::getpid()));
    gamecopy::copyPackagedGame(dir_);
    for (const auto& edit : edits) {
      const fs::path path = dir_ / edit.file;
      std::stringstream in;
      in << std::ifstream(path, std::ios::binary).rdbuf();
      std::string text = in.str();
      const auto at = text.find(edit.anchor);
      ASSERT_NE(at, std::string::npos) << edit.anchor;
      const auto spot = text.find(edit.from, at);
      ASSERT_NE(spot, std::string::npos) << edit.from;
      text.replace(spot, std::string(edit.from).size(), edit.to);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
  }

  std::shared_ptr<game::Level> launch() { return launchGame(dir_.string()); }

  static bool placed(const game::Level& level, std::int32_t id) {
    for (const auto* layer : {&level.bgEntities, &level.entities, &level.uiEntities})
      for (const auto& entity : *layer)
        if (entity->get_id() == id) return true;
    return false;
  }

  fs::path dir_;
};

TEST_P(HostileGamePhysics, IsRefusedWithATraceAndTheGameKeepsStepping) {
  const Case& c = GetParam();
  writeCopy(c.edits);
  TraceCapture trace;
  auto level = launch();
  ASSERT_TRUE(level);
  if (c.jump) {
    key(SDLK_UP, SDL_SCANCODE_UP, true);
    ASSERT_TRUE(logicFrames(2));
    key(SDLK_UP, SDL_SCANCODE_UP, false);
  }
  ASSERT_TRUE(logicFrames(60));  // the engine would have aborted the process on its first step

  bool found = false;
  for (const auto& line : trace.messages()) {
    bool all = true;
    for (const char* fragment : c.traced) all = all && line.find(fragment) != std::string::npos;
    found = found || all;
  }
  EXPECT_TRUE(found) << c.traced.front();
  EXPECT_FALSE(trace.contains("simulation exception occurred"));
  if (c.missingEntity) {
    EXPECT_FALSE(placed(*level, c.missingEntity));
    EXPECT_TRUE(placed(*level, 81401));  // its neighbour is placed
  }
  // Whatever was refused, the level's bodies are where the engine can hold them.
  for (const auto* layer : {&level->entities, &level->uiEntities})
    for (const auto& entity : *layer) {
      if (!entity->physics) continue;
      const auto pos = entity->physics->get_fastPos();
      EXPECT_TRUE(std::isfinite(pos.x) && std::isfinite(pos.y)) << entity->toString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, HostileGamePhysics,
    ::testing::Values(
        Case{"PlayerDensity1e308",
             {{kGameRecord, "\"name\": \"Player\"", "\"density\": 1,", "\"density\": 1e308,"}},
             {"cannot build the body", "Player", "Material::density out of range"}},
        Case{"RockScale1e308And0",
             {{kMeadowEntities, "\"name\": \"Rock\"", "\"scale_x\": 1,", "\"scale_x\": 1e308,"},
              {kMeadowEntities, "\"name\": \"Rock\"", "\"scale_y\": 1", "\"scale_y\": 0"}},
             {"scale out of range", "Rock", "kept at 1"}},
        Case{"GridPosition1e308",
             {{kMeadowEntities, "\"id\": 81400,", "\"grid_pos_x\": 12,", "\"grid_pos_x\": 1e308,"}},
             {"grid position out of range", "Crate entity 81400"},
             81400},
        Case{"GridPosition1e20",
             {{kMeadowEntities, "\"id\": 81400,", "\"grid_pos_y\": 7,", "\"grid_pos_y\": -1e20,"}},
             {"grid position out of range", "Crate entity 81400"},
             81400},
        Case{"BlockPushesAHugeImpulse",
             {{kPlayerGraph, "\"name\": \"Number\"", "\"startVal\": 5", "\"startVal\": 1e308"}},
             {"refusing to apply impulse", "class Player, entity 81300"},
             0,
             true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace hostile_game_physics_test
