// The web API's replies to the level editor's entity edits: any bytes after the first are the answer to a clone
// stroke's request or to a paste's "new_list" (the first byte's lowest bit picks: 0 the stroke, 1 the paste),
// parsed by the web client as it parses every answer, and handed to the editing grid's handlers over a level
// holding the stroke's painted entities or the pasted ones. After each reply nothing is rolled back or lost (every
// entity still in the level), an entity takes only an id that is a whole number in range and stands at its own
// index of the reply, the paste lock is released by every reply to the paste (a failure, no body, or a "new_list"
// answer) and the next paste then goes out with its ids taken. One edit an input: a refused reply raises the
// connection alert, whose building and drawing took a third of the time when each input made both edits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BehaviorFixture.hpp"
#include "HeadlessGame.hpp"
#include "KeptWorld.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/level/Grid.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/Network.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/components/Component.hpp"

namespace {

using platform::Dynamic;
using EntityPtr = std::shared_ptr<core::Entity>;

constexpr const char* kGame = R"({"game": {"id": 42, "name": "Fuzz", "gridSize": 32, "width": 16, "height": 9,
  "gravityY": 0, "zembrix_version": 2,
  "entity_classes": [{"id": 2, "name": "Crate", "layer": 1, "persistence": "none"}],
  "levels": [{"id": 300, "name": "One", "ordinal": 1}]}})";
constexpr const char* kEntities = R"([{"entity": {"id": 1, "entity_class_id": 2, "grid_pos_x": 1, "grid_pos_y": 1}}])";
constexpr const char* kGoodPaste = R"({"method": "new_list", "ids": [901, 902, 903]})";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "GridReplies: %s\n", what);
  std::abort();
}

// The answer files of one request, with and without an empty parameter (either way a client may send it).
struct Answers {
  std::vector<std::string> files;
  void write(fuzz::Package& package, std::string_view content) const {
    for (const auto& f : files) package.write(f, content);
  }
};
Answers answersOf(const std::string& action) {
  server::RESTClient client("entity");
  client.params = Dynamic("");
  return {{fuzz::HeadlessGame::answerFile("entity", 0, action),
           server::RESTClient::answerFileName(client.URL(action))}};
}

struct Fixture;
enum class Road { clone, paste };
void feed(Fixture& fixture, Road road, std::string_view reply);

// The game with its level loaded in the editor and the editing grid over it, kept for the process: loading
// them took most of an input's time. After each input the entities it painted or pasted leave the level again,
// the grid's stroke, clipboard and paste lock are dropped and its alerts closed; when the level, the grid's
// saves in flight or the overlay then differ from the freshly loaded ones, everything is loaded again from
// scratch, so every input starts from the same state and a finding replays from its input alone.
struct Fixture {
  Fixture() {
    // The answers are named with the services address: the configuration must be readable first.
    game.package.install();
    util::Config().load();
    game.package.write(fuzz::HeadlessGame::answerFile("entity", 300, "for_level"), kEntities);
    clone = answersOf("clone");
    paste = answersOf("new_list");
    clone.write(game.package, "{}");
    paste.write(game.package, "{}");
    // The alerts of bad replies label their OK button with it.
    fuzz::packageLabelFont(game.package);
    load();
  }

  void load() {
    game.package.install();
    util::Config().load();
    Builder::bundled = true;
    RunState::mode = RunState::BUILD_MODE;  // the grid edits the level in the editor
    game.app = std::make_unique<platform::app::Application>(platform::app::Application::headlessConfig());
    world = fuzz::keptWorld();
    RunState::cellSize = RunState::GRID_SIZE;
    game.app->stage()->addChild(world);
    game::World::loadById(fuzz::HeadlessGame::kGameId);
    game.step(4);
    level = world->get_level();
    if (!level || !world->library || !world->library->byId(2)) fail("the fixture level did not load");
    core::Perms::initialized = true;  // the owner's right to save, as a page-hosted editor gets it
    core::Perms::perms = core::Perms::PERM_SAVE;
    grid = Grid::create(world, 32);
    settle();
    fresh = state();
    // The first replies fill what the road keeps once made (the alert's widgets among them), which the
    // allocation balance of a later input would otherwise count: two empty ones go first.
    for (int i = 0; i < 2; ++i)
      for (const Road road : {Road::clone, Road::paste}) {
        feed(*this, road, "");
        if (!takeBackInput()) fail("an empty reply changed the level");
      }
  }

  void unload() {
    grid = nullptr;
    level = nullptr;
    world->unload();
    game.app->stage()->removeChild(world);
    world = nullptr;
    game.app.reset();
    platform::system::Resets::runAll();
    platform::dynamic::collectCycles();
  }

  // What the next frame does: transfers report, queued widgets are drawn. The editor's icons are not packaged
  // here, so each picture that failed twice would raise an alert some seconds later, on a clock that stands.
  static void settle() {
    while (platform::net::pump() > 0) {
    }
    util::AssetLoader::cancelAlerts();
    com::corvix::components::Component::drawAll();
  }

  struct State {
    std::vector<EntityPtr> entities;
    std::int32_t nameCount = 0;
    std::int32_t overlay = 0;
    std::size_t saves = 0;
    bool operator==(const State&) const = default;
  };
  State state() const {
    return {level->entities.values(), core::Entity::nameCount,
            RunState::overlay ? RunState::overlay->get_numChildren() : 0, grid->cloneSavesInFlight()};
  }

  void takeBack() {
    if (!takeBackInput()) {
      unload();
      load();
    }
  }

  // Takes out what the input added; false when the level or the grid is then not as loaded.
  bool takeBackInput() {
    settle();
    grid->cloneList.reset();
    grid->set_clone(nullptr);
    grid->clipboard.clear();
    grid->awaitingIds.reset();
    grid->deselect();
    for (const auto& e : std::vector<EntityPtr>(level->entities.values()))
      if (std::find(fresh.entities.begin(), fresh.entities.end(), e) == fresh.entities.end()) {
        level->removeEntity(e);
        e->cleanup();
      }
    level->drainDeadList();  // as the next frame does
    core::Entity::nameCount = fresh.nameCount;
    // The connection alerts the replies raised, closed as their OK button closes them.
    while (RunState::overlay && RunState::overlay->get_numChildren() > fresh.overlay)
      RunState::overlay->removeChildAt(RunState::overlay->get_numChildren() - 1);
    settle();
    return state() == fresh;
  }

  fuzz::HeadlessGame game{kGame};
  Answers clone, paste;
  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<Grid> grid;
  State fresh;
};

// An id the server may give: a whole number from 1 to the largest 32-bit integer.
bool validId(const Dynamic& v) {
  if (!v.isNumber()) return false;
  const double d = v.asFloat();
  return std::isfinite(d) && d == std::floor(d) && d >= 1 && d <= std::numeric_limits<std::int32_t>::max();
}

std::vector<std::int32_t> idsOf(const std::vector<EntityPtr>& list) {
  std::vector<std::int32_t> ids;
  for (const auto& e : list) ids.push_back(e->get_id());
  return ids;
}

// Entity i holds the reply's id i when that is valid and the reply assigns ids at all, else its own id still.
void checkIds(const std::vector<EntityPtr>& list, const std::vector<std::int32_t>& before, const Dynamic* ids,
              const char* what) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bool given = ids && i < ids->length() && validId(ids->at(i));
    const std::int32_t want = given ? static_cast<std::int32_t>(ids->at(i).asFloat()) : before[i];
    if (list[i]->get_id() != want) fail(what);
  }
}

// Nothing rolled back or lost: every entity of the list is still in the level, unreleased.
void checkKept(const game::Level& level, const std::vector<EntityPtr>& list) {
  const auto& in = level.entities.values();
  for (const auto& e : list)
    if (e->get_cleaned() || std::find(in.begin(), in.end(), e) == in.end()) fail("an edited entity left the level");
}

// The entities the paste added to the level's foreground, in order.
std::vector<EntityPtr> pasteNow(Grid& grid, const game::Level& level) {
  const std::size_t had = level.entities.values().size();
  grid.paste();
  const auto& now = level.entities.values();
  return {now.begin() + static_cast<std::ptrdiff_t>(std::min(had, now.size())), now.end()};
}

// A stroke over three empty cells, saved on its own client.
void feedClone(Fixture& fixture, const Dynamic* ids) {
  const auto& level = fixture.level;
  const auto cls = fixture.world->library->byId(2);
  const auto& grid = fixture.grid;
  grid->set_clone(cls);
  grid->cloneList = Grid::CloneList{};
  for (const std::int32_t col : {6, 7, 8}) {
    grid->cellX = col;
    grid->cellY = 3;
    grid->paintCell();
  }
  std::vector<EntityPtr> painted;
  for (const auto& [key, e] : *grid->cloneList) painted.push_back(e);
  if (painted.size() != 3) fail("the stroke did not paint three cells");
  const auto paintedIds = idsOf(painted);
  grid->saveClones();
  grid->cloneList.reset();
  grid->set_clone(nullptr);
  checkIds(painted, paintedIds, ids, "a clone took an id other than its own of the reply");
  checkKept(*level, painted);
}

// A paste of three rows; its reply came before paste returned, as a packaged answer does.
void feedPaste(Fixture& fixture, const std::optional<Dynamic>& parsed, const Dynamic* ids) {
  const auto& level = fixture.level;
  const auto cls = fixture.world->library->byId(2);
  const auto& grid = fixture.grid;
  grid->clipboard = {{1, 1, cls}, {2, 1, cls}, {1, 2, cls}};
  grid->cellX = 4;
  grid->cellY = 5;
  const auto pasted = pasteNow(*grid, *level);
  if (pasted.size() != 3) fail("the paste did not place three entities");
  checkKept(*level, pasted);
  const bool failed = !parsed;
  const bool empty = parsed && parsed->isNull();
  const Dynamic method = parsed && parsed->isObject() ? parsed->field("method") : Dynamic();
  const bool newList = method.isText() && method.asText() == "new_list";
  // A "new_list" answer with a valid id for each pasted entity gives each its id. Otherwise an entity may take
  // its own valid id of the reply or keep the one it was made with (0): a reply with a bad id may be refused
  // as a whole.
  bool allValid = newList && ids && ids->length() == pasted.size();
  for (std::size_t i = 0; allValid && i < pasted.size(); ++i) allValid = validId(ids->at(i));
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    const std::int32_t id = pasted[i]->get_id();
    const bool own = ids && ids->length() == pasted.size() && validId(ids->at(i)) &&
                     id == static_cast<std::int32_t>(ids->at(i).asFloat());
    if (allValid ? !own : !(own || id == 0)) fail("a pasted entity took an id other than its own of the reply");
  }
  // A failure, no body or a "new_list" answer releases the lock; an answer naming no method or another one may
  // be taken for the paste's or not, but never leaves the lock on other entities.
  if (failed || empty || newList) {
    if (grid->awaitingIds) fail("a reply to the paste left the paste lock set");
  } else if (grid->awaitingIds && *grid->awaitingIds != pasted) {
    fail("a reply changed the paste lock");
  }

  // Once released, the next paste goes out and takes its ids.
  if (!grid->awaitingIds) {
    fixture.paste.write(fixture.game.package, kGoodPaste);
    const auto again = pasteNow(*grid, *level);
    if (again.size() != 3 || grid->awaitingIds) fail("the paste after a released lock did not go out");
    if (idsOf(again) != std::vector<std::int32_t>{901, 902, 903}) fail("the next paste did not take its ids");
  }
}

void feed(Fixture& fixture, Road road, std::string_view reply) {
  const Answers& answers = road == Road::clone ? fixture.clone : fixture.paste;
  answers.write(fixture.game.package, reply);  // read again by each request: no install needed
  // The reply as the web client reads it from the answer file, parsed as it parses it.
  const std::optional<Dynamic> parsed =
      platform::dynamic::Json::parse(platform::assets::Assets::getText(answers.files[0]).value_or(""));
  const Dynamic* ids = nullptr;
  Dynamic listed;
  if (parsed && parsed->isObject() && parsed->field("ids").isList()) {
    listed = parsed->field("ids");
    ids = &listed;
  }
  if (road == Road::clone)
    feedClone(fixture, ids);
  else
    feedPaste(fixture, parsed, ids);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  // Never destroyed: the exit handlers would tear the grid and the world down after statics they use.
  static auto& fixture = *new Fixture;
  const Road road = size > 0 && (data[0] & 1) ? Road::paste : Road::clone;
  feed(fixture, road, fuzz::text(data, size).substr(size > 0 ? 1 : 0));
  fixture.takeBack();
  quiet.drop();
  return 0;
}
