// Page text of peer messages on its way into a running session: a client in level 300 holding its own pawn and
// two shared crates, following host "h", with copies of peer "p"'s pawn. Input: the first byte picks the sender
// ("h", "p" or a stranger, by its low bits), then one page text per line; with the byte's top bit set, the rest
// is envelope bytes instead, each after a length byte, which become page text here, so that mutations reach
// the decoders behind the Base64. After every message nothing the sender does not own
// has changed (own pawn always; shared crates unless the followed host sent it; the other peer's copies
// unless that peer sent it) and no list has grown past its cap.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "KeptGame.hpp"
#include "base/UUID.hpp"
#include "core/Entity.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Random.hpp"
#include "platform/tween/Tween.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "server/SerialClasses.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"

namespace {

constexpr const char* kGame = R"({"game": {"id": 42, "name": "Fuzz", "gridSize": 32, "width": 16, "height": 9,
  "gravityY": 0, "zembrix_version": 2,
  "entity_classes": [
    {"id": 1, "name": "Player", "collides": true, "moves": true, "collider": "circle", "layer": 1,
     "persistence": "none", "replication_policy": 2},
    {"id": 2, "name": "Crate", "collides": true, "solid": true, "moves": true, "collider": "rectangle",
     "layer": 1, "persistence": "none", "replication_policy": 1}],
  "levels": [{"id": 300, "name": "One", "ordinal": 1}]}})";

constexpr const char* kEntities = R"([{"entity": {"id": 1, "entity_class_id": 2, "grid_pos_x": 2, "grid_pos_y": 2}},
 {"entity": {"id": 2, "entity_class_id": 2, "grid_pos_x": 5, "grid_pos_y": 2}},
 {"entity": {"id": 3, "entity_class_id": 1, "grid_pos_x": 8, "grid_pos_y": 4}}])";

constexpr const char* kRelays =
    R"({"turn_hosts": {"s": "ok", "v": {"iceServers": []}}, "signal_token": "t", "signal_host": "s"})";

// A page that takes every call and answers nothing.
struct SilentPage : platform::app::PageBridge::Host {
  platform::Dynamic call(const std::string&, const platform::app::PageBridge::Args&) override { return {}; }
  void addCallback(const std::string&, platform::app::PageBridge::Callback) override {}
};

// What an input's session may leave in the level: its entities, where and how fast each moves and whom it
// belongs to, the replication registry's entities, lists, Shared block values and peers' pointers, the
// counters that name entities and what waits in time.
struct Scene {
  struct Body {
    const core::Entity* entity = nullptr;
    std::int32_t id = 0;
    std::string name;
    bool mine = false, cleaned = false;
    double x = 0, y = 0, rot = 0, vx = 0, vy = 0, spin = 0;
    bool operator==(const Body&) const = default;  // a NaN anywhere is a change
  };
  std::vector<Body> bodies;
  std::vector<std::int32_t> registered;  // the live ids of the replication registry
  std::map<std::string, std::map<std::int32_t, std::int32_t>> values;  // its Shared blocks' values
  std::size_t mice = 0, clicks = 0;
  std::size_t shared = 0, pawns = 0, dead = 0, timers = 0, tweens = 0;
  std::int32_t nameCount = 0, transientId = 0;
  bool operator==(const Scene&) const = default;
};

Scene sceneOf(const game::Level& level) {
  Scene scene;
  for (const auto& e : level.entities.values()) {
    Scene::Body b{e.get(), e->get_id(), e->name, e->isMine, e->get_cleaned()};
    if (e->physics) {
      const auto pos = e->physics->get_pos();
      b.x = pos.x;
      b.y = pos.y;
      b.rot = e->physics->get_rot();
      math::Vector2D v;
      e->physics->getLinearVelocity(v);
      b.vx = v.x;
      b.vy = v.y;
      b.spin = e->physics->getAngularVelocity();
    }
    scene.bodies.push_back(std::move(b));
  }
  const auto& registry = *util::NetworkRegistry::get_instance();
  for (const auto& [id, entity] : registry.entities)
    if (!entity.expired()) scene.registered.push_back(id);
  for (const auto& [uuid, record] : registry.nodes) scene.values[uuid] = record.values;
  scene.mice = registry.netMouseIn.size();
  scene.clicks = registry.netMouseClicks.size();
  scene.shared = registry.sharedEntities.size();
  scene.pawns = registry.pawnEntities.size();
  scene.dead = level.deadList.size();
  scene.timers = platform::app::TimerQueue::instance().size();
  scene.tweens = platform::tween::Tween::activeCount();
  scene.nameCount = core::Entity::nameCount;
  scene.transientId = util::UUID::id;
  return scene;
}

// The game loaded once, level 300 built from its answer with the pawn and the crates where the answer puts
// them, and kept up from input to input: building and unloading it took two thirds of an input. Each input
// connects its own session over it, and after its disconnect (which takes the peer's copies out again) the
// level must be the freshly built one again, the counters of names and ids put back; when it is not, the
// level is unloaded and the next input builds it anew, so every input starts from the same level and a finding
// replays from its input alone.
struct Game {
  Game() {
    game.headless.package.write(fuzz::HeadlessGame::answerFile("entity", 300, "for_level"), kEntities);
    // The relay list a session's connecting asks for. Without it the first input's ask failed after that input
    // and every later ask failed at once, aborting the session before any message reached its handler.
    game.headless.package.write(fuzz::HeadlessGame::answerFile("rtc", 0, "combined"), kRelays);
    game.headless.package.install();
    // Each session shows its user id, made from the clock, on the debug overlay: the glyphs its digits first
    // meet are cached then, which the allocation balance of a later input would count.
    util::NetworkDebugDraw::get_instance()->setUID("u0123456789abcdef");
    game.load();
  }

  game::World& begin() {
    if (!up) {
      auto& world = game.begin(6);
      const auto level = world.get_level();
      if (!level) return world;  // feed reports it
      fresh = sceneOf(*level);
      frame = game::World::frame;
      time = game::World::curTimeSecs;
      up = true;
      return world;
    }
    game::World::frame = frame;
    game::World::curTimeSecs = time;
    return game.load();
  }

  // The session's copies are cleaned at its disconnect and leave the level's lists as the next frame does.
  void end(game::World& world) {
    const auto level = world.get_level();
    if (level) level->drainDeadList();
    // The copies' names and ids are free again.
    core::Entity::nameCount = fresh.nameCount;
    util::UUID::id = fresh.transientId;
    if (!level || !(sceneOf(*level) == fresh)) {
      game.end();
      up = false;
    }
  }

  fuzz::KeptGame game{kGame};
  bool up = false;
  Scene fresh;
  std::int32_t frame = 0;
  double time = 0;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "PeerMsgText: %s\n", what);
  std::abort();
}

// Where an entity stands, bit for bit, and whether it is still alive.
struct Pose {
  bool alive = false;
  std::int32_t id = 0;
  double x = 0, y = 0, rot = 0;
};
Pose poseOf(const std::shared_ptr<core::Entity>& e) {
  Pose p;
  if (!e || e->get_cleaned()) return p;
  p.alive = true;
  p.id = e->get_id();
  if (e->physics) {
    const auto pos = e->physics->get_pos();
    p.x = pos.x;
    p.y = pos.y;
    p.rot = e->physics->get_rot();
  }
  return p;
}
// A NaN that was there before is no change.
bool same(const Pose& a, const Pose& b) {
  auto eq = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
  return a.alive == b.alive && a.id == b.id && eq(a.x, b.x) && eq(a.y, b.y) && eq(a.rot, b.rot);
}

struct Owned {
  std::vector<std::shared_ptr<core::Entity>> entities;
  std::vector<Pose> poses;
  void take() {
    poses.clear();
    for (const auto& e : entities) poses.push_back(poseOf(e));
  }
  bool unchanged() const {
    for (std::size_t i = 0; i < entities.size(); ++i)
      if (!same(poseOf(entities[i]), poses[i])) return false;
    return true;
  }
};

void checkCaps(const server::MultiplayerController& mpc) {
  using server::MultiplayerController;
  if (mpc.peerController->pendingMessages.size() > server::PeerController::MAX_PENDING_MESSAGES)
    fail("pendingMessages past its cap");
  if (mpc.pendingRemoteSpawns.size() > MultiplayerController::MAX_PENDING_REMOTE_SPAWNS)
    fail("pendingRemoteSpawns past its cap");
  for (const auto& [peer, ids] : mpc.netIdMap)
    if (ids.size() > MultiplayerController::MAX_ENTITIES_PER_PEER) fail("one peer's entities past their cap");
}

std::string senderOf(std::string_view input) {
  static const char* const kSenders[] = {"h", "p", "x"};
  const unsigned head = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  return kSenders[(head & 0x7F) % 3];
}

void feed(game::World& world, std::string_view input) {
  const auto level = world.get_level();
  const auto& registry = util::NetworkRegistry::get_instance();
  const auto own = registry->entityById(3);
  const auto crateA = registry->entityById(1);
  const auto crateB = registry->entityById(2);
  if (!level || !own || !crateA || !crateB) fail("the fixture level did not load");

  auto mpc = std::make_shared<server::MultiplayerController>();
  world.multiplayer = mpc;
  mpc->peerController = std::make_shared<server::PeerController>(server::RtcConnectionInfo{});
  mpc->fsm.send(server::MPStateEvents::CONNECT);
  mpc->fsm.send(server::MPStateEvents::CONNECTED);
  // Else every message would be dropped before its decoder.
  if (!mpc->fsm.inState({model::kindOf<server::Connected>()})) fail("the session did not connect");
  const auto links = mpc->peerController;  // connecting may have made the links anew
  if (!links) fail("the session has no peer links");
  mpc->onLevelLoaded();  // as the world tells a session that was there before the level
  links->hostController->onConnected();
  links->hostController->recievePing("h");
  own->isMine = true;
  mpc->levelPeers = {"h", "p"};
  mpc->spawnPawn("p", own->entityClass, 3, 100, 100);
  mpc->spawnPawn("p", own->entityClass, -7, 200, 100);

  Owned mine{{own}, {}}, shared{{crateA, crateB}, {}}, theirs;
  if (const auto it = mpc->netIdMap.find("p"); it != mpc->netIdMap.end())
    for (const auto& [theirId, localId] : it->second)
      if (auto copy = registry->entityById(localId)) theirs.entities.push_back(copy);

  const unsigned head = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  const std::string sender = senderOf(input);
  const bool envelopes = (head & 0x80) != 0;
  if (!input.empty()) input.remove_prefix(1);
  int messages = 0;
  while (!input.empty() && messages++ < 64) {
    std::string text;
    if (envelopes) {
      const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(input[0]), input.size() - 1);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data() + 1);
      text = platform::system::base64Encode(platform::system::Bytes(bytes, bytes + length));
      input.remove_prefix(1 + length);
    } else {
      const std::size_t cut = input.find('\n');
      text = std::string(input.substr(0, cut));
      input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    mine.take();
    shared.take();
    theirs.take();
    links->onPeerMsg(text, sender);
    if (!mine.unchanged()) fail("a received message changed this client's own pawn");
    if (sender != "h" && !shared.unchanged()) fail("a peer other than the followed host moved a shared entity");
    if (sender != "p" && !theirs.unchanged()) fail("a message changed the copies of a peer that did not send it");
    checkCaps(*mpc);
    // A frame between messages, as the page delivers them on the main loop.
    links->think(1.0 / 30);
  }
  mpc->disconnect();
  world.multiplayer = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server::registerSerialClasses();  // as the program does at start-up
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  static Game fixture;
  const std::string_view input = fuzz::text(data, size);
  auto& world = fixture.begin();
  // Every input's session meets the same random draws.
  platform::system::Random::seed(7);
  platform::app::PageBridge::install(std::make_shared<SilentPage>());
  feed(world, input);
  platform::app::PageBridge::install(nullptr);
  fixture.end(world);
  quiet.drop();
  return 0;
}
