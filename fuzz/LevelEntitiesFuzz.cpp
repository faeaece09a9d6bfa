// Packaged answers to a level's entity request on their way into the level: the answer file parsed by the web
// client, its placement records built into entities a batch a frame (foreground, background and a global
// interface class) until the level has loaded, then a second level built from the second answer, which meets
// the first level's global entity again. Input: the first level's answer, then after a NUL byte the second's;
// an input without one builds the first level alone, at half the cost (a NUL byte at the end gives the second
// level an empty answer). The game is loaded once; each input restarts it at the first level, which reads its
// answer anew.
#include "KeptGame.hpp"
#include "game/Level.hpp"

namespace {

constexpr const char* kGame = R"({"game": {"id": 42, "name": "Fuzz", "gridSize": 32, "width": 16, "height": 9,
  "gravityY": 10, "zembrix_version": 2,
  "entity_classes": [
    {"id": 1, "name": "Box", "collides": true, "solid": true, "moves": true, "gravity": true,
     "collider": "rectangle", "layer": 1, "cols": 1, "rows": 1, "persistence": "none"},
    {"id": 2, "name": "Floor", "collides": true, "solid": true, "moves": false, "collider": "rectangle",
     "layer": 1, "cols": 2, "rows": 1, "persistence": "none"},
    {"id": 3, "name": "Hill", "bg": true, "layer": 0, "cols": 3, "rows": 2, "persistence": "none"},
    {"id": 4, "name": "Heart", "ui": true, "layer": 1, "persistence": "global"},
    {"id": 5, "name": "Keeper", "collider": "circle", "moves": true, "layer": 2, "persistence": "local"}],
  "levels": [{"id": 7, "name": "One", "ordinal": 1}, {"id": 8, "name": "Two", "ordinal": 2}]}})";

struct Levels {
  // The two levels' answer files, named by the client's own URL builder; empty lists until an input comes.
  Levels() {
    game.headless.package.write(first, "[]");
    game.headless.package.write(second, "[]");
    game.headless.package.install();
    game.load();
  }
  fuzz::KeptGame game{kGame};
  std::string first = fuzz::HeadlessGame::answerFile("entity", 7, "for_level");
  std::string second = fuzz::HeadlessGame::answerFile("entity", 8, "for_level");
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  static Levels levels;
  const auto [one, two] = fuzz::split(fuzz::text(data, size));
  const bool both = one.size() < size;  // a NUL byte cut the input
  levels.game.headless.package.write(levels.first, one);
  // Written when unread too: no input leaves the next one its second answer.
  levels.game.headless.package.write(levels.second, two);
  levels.game.play(8, [&](game::World& world) {
    if (both && world.get_level() && world.levels.size() == 2) {
      world.get_level()->nextLevel = world.levels[1];
      levels.game.stepUntilLoaded(8);
    }
  });
  quiet.drop();
  return 0;
}
