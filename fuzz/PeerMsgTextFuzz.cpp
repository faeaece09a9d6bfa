// Page text of peer messages on its way into a running session: a client in level 300 holding its own pawn and
// two shared crates, following host "h", with copies of peer "p"'s pawn. Input: the first byte picks the sender
// ("h", "p" or a stranger, by its low bits), then one page text per line; with the byte's top bit set, the rest
// is envelope bytes instead, each after a length byte, which become page text here, so that mutations reach
// the decoders behind the Base64. After every message nothing the sender does not own
// has changed (own pawn always; shared crates unless the followed host sent it; the other peer's copies
// unless that peer sent it) and no list has grown past its cap.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KeptGame.hpp"
#include "base/UUID.hpp"
#include "base/zbits/Serializer.hpp"
#include "core/Entity.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/physics/Circle.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Random.hpp"
#include "platform/tween/Tween.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "server/SerialClasses.hpp"
#include "sim/NapeSim.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"
#include "widgets/components/Component.hpp"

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
    bool mine = false, cleaned = false, ghost = false;
    std::size_t riders = 0;  // entities hung on it, which are in no list of the level's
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
    Scene::Body b{e.get(), e->get_id(), e->name, e->isMine, e->get_cleaned(), e->netSprite != nullptr,
                  e->attachments.size()};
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

// What a message may leave in the session beyond the level, compared with the freshly connected session's:
// which objects hold it, the states of its two machines, its peers and maps, and what waits in it.
struct Links {
  const void* links = nullptr;
  const void* host = nullptr;
  const void* signal = nullptr;
  const void* connection = nullptr;  // the session's machine's state object
  const void* election = nullptr;    // the host election's
  std::map<std::string, std::map<std::int32_t, std::int32_t>> netIdMap;
  std::vector<std::string> levelPeers, spawnQueue, p2pPeers, signalPeers;
  std::vector<std::int32_t> pawnSpecs;
  std::set<std::int32_t> parked;
  std::size_t pendingSpawns = 0, pendingMessages = 0, dynamicSpawns = 0, redials = 0;
  std::optional<std::size_t> joinRank;
  bool inLevel = false, levelDataLoaded = false, ownPawnsPlaced = false, initialized = false, handler = false;
  bool operator==(const Links&) const = default;
};

Links linksOf(const server::MultiplayerController& mpc) {
  Links l;
  const auto& links = mpc.peerController;
  l.links = links.get();
  l.connection = mpc.fsm.state().get();
  l.netIdMap = mpc.netIdMap;
  l.levelPeers = mpc.levelPeers;
  l.spawnQueue = mpc.pawnSpawnQueue;
  for (const auto& spec : mpc.pawnSpecs) l.pawnSpecs.push_back(spec.id);
  l.parked = mpc.parkedCopies;
  l.pendingSpawns = mpc.pendingRemoteSpawns.size();
  l.inLevel = mpc.inLevel;
  l.levelDataLoaded = mpc.levelDataLoaded;
  l.ownPawnsPlaced = mpc.ownPawnsPlaced;
  if (!links) return l;
  l.host = links->hostController.get();
  l.signal = links->signalServer.get();
  l.p2pPeers = links->p2pPeers;
  l.signalPeers = links->signalPeers;
  l.pendingMessages = links->pendingMessages.size();
  l.dynamicSpawns = links->dynamicSpawnList.size();
  l.redials = links->redialsWaiting();
  l.joinRank = links->joinRank;
  l.handler = static_cast<bool>(links->peerMsgHandler);
  if (links->hostController) {
    l.election = links->hostController->fsm.state().get();
    l.initialized = links->hostController->initialized;
  }
  return l;
}

// What every message moves on and is simply put back: the senders' last frames, the heartbeat and send clocks,
// the traffic counters, the followed host.
struct Clocks {
  std::map<std::string, std::int32_t> lastFrame, lastTime, lastMouse;
  std::optional<std::string> followedHost;
  double received = 0, stateDue = 0, sharedDue = 0, io = 0;
  std::int64_t inBytes = 0, outBytes = 0;
  std::string hostState;

  static server::Peer* peerState(const server::HostController& host) {
    return dynamic_cast<server::Peer*>(host.fsm.state().get());
  }
  void take(const server::MultiplayerController& mpc) {
    lastFrame = mpc.lastPeerFrame;
    lastTime = mpc.lastPeerTime;
    lastMouse = mpc.lastPeerMouse;
    followedHost = mpc.followedHost;
    const auto& links = *mpc.peerController;
    io = links.ioTime;
    inBytes = links.inBytes;
    outBytes = links.outBytes;
    const auto& host = *links.hostController;
    received = host.rcvAccumulator;
    hostState = host.hostState;
    if (const auto* peer = peerState(host)) {
      stateDue = peer->stateAccumulator;
      sharedDue = peer->sharedAccumulator;
    }
  }
  void putBack(server::MultiplayerController& mpc) const {
    mpc.lastPeerFrame = lastFrame;
    mpc.lastPeerTime = lastTime;
    mpc.lastPeerMouse = lastMouse;
    mpc.followedHost = std::optional<std::string>(followedHost);
    auto& links = *mpc.peerController;
    links.ioTime = io;
    links.inBytes = inBytes;
    links.outBytes = outBytes;
    auto& host = *links.hostController;
    host.rcvAccumulator = received;
    // Copies handed over: a longer text an input left frees its storage with that input.
    host.hostState = std::string(hostState);
    if (auto* peer = peerState(host)) {
      peer->stateAccumulator = stateDue;
      peer->sharedAccumulator = sharedDue;
    }
  }
};

// The message types whose handling changes only what Clocks puts back and Links or the Scene compare; any
// other that reaches the session (spawns and their budgets, level events, keys, elections) has it connected
// anew after its input.
bool keepsSession(std::int32_t type) {
  using server::PeerMsg;
  return type == PeerMsg::HOST_PING || type == PeerMsg::SHARED_VAL || type == PeerMsg::ENTITY_STATE ||
         type == PeerMsg::MOUSE_MOVE || type == PeerMsg::MOUSE_CLICK;
}

// The game loaded once, level 300 built from its answer with the pawn and the crates where the answer puts
// them, and a session connected over it with two copies of peer "p"'s pawn, both kept up from input to input:
// building and unloading the level took two thirds of an input, connecting and disconnecting the session a
// quarter of the rest. After each input what every message moves on is put back and the ghosts its rows left
// are taken off. When the session then differs from the freshly connected one, or took a message that may
// change what is not compared, it is disconnected (which takes the peer's copies out again); when the level is
// then not the freshly built one, it is unloaded and built anew; and the session is connected again. All of it
// within that input, so that every input starts from the same state, a finding replays from its input alone,
// and what the input made is given back by that input (one that ends with more blocks than it began with is
// run again by the fuzzer and the heap searched for leaks).
struct Game {
  Game() {
    game.headless.package.write(fuzz::HeadlessGame::answerFile("entity", 300, "for_level"), kEntities);
    // The relay list a session's connecting asks for. Without it the first input's ask failed after that input
    // and every later ask failed at once, aborting the session before any message reached its handler.
    game.headless.package.write(fuzz::HeadlessGame::answerFile("rtc", 0, "combined"), kRelays);
    game.headless.package.install();
    // Each session shows its user id, made from the clock, on the debug overlay: the glyphs its digits first
    // meet are cached then, which the allocation balance of a later input would count.
    const auto overlay = util::NetworkDebugDraw::get_instance();
    overlay->setUID("u0123456789abcdef");
    // Its traffic line is rewritten after each second of messages and keeps the room of its longest text: the
    // first input to pass a longer one would grow it and leave it for the next inputs.
    overlay->setIo(-123456789012345, -123456789012345);
    overlay->setIo(0, 0);
    game.load();
  }

  // The world with the session connected, as fresh; null when the level did not load.
  server::MultiplayerController* begin() {
    if (!mpc) build();
    if (!mpc) return nullptr;
    game::World::frame = frame;
    game::World::curTimeSecs = time;
    touched = false;
    return mpc.get();
  }

  void end() {
    platform::app::PageBridge::install(page);
    clocks.putBack(*mpc);
    forgetPass(*mpc);
    const auto level = world->get_level();
    if (level) {
      level->drainDeadList();  // as the next frame does
      for (const auto& e : level->entities.values()) dropGhost(*e);
    }
    core::Entity::nameCount = connected.nameCount;
    util::UUID::id = connected.transientId;
    if (!touched && level && linksOf(*mpc) == links && sceneOf(*level) == connected) {
      pruneCells(*level);
      platform::app::PageBridge::install(nullptr);
      return;
    }
    disconnect();
    if (!level || !(sceneOf(*level) == fresh)) {
      game.end();
      up = false;
    } else {
      pruneCells(*level);
    }
    build();
    // The widgets that the gone session queued for drawing are held until the next frame draws them: drawn here,
    // they go with this input, which the allocation balance counts (else both runs of such an input left more
    // blocks than they began with, and the heap was searched for leaks after each: half the target's time).
    com::corvix::components::Component::drawAll();
  }

  fuzz::KeptGame game{kGame};
  std::shared_ptr<SilentPage> page = std::make_shared<SilentPage>();
  game::World* world = nullptr;
  std::shared_ptr<server::MultiplayerController> mpc;
  server::PeerController::Handler handler;
  bool touched = false;  // a message of a type that may change what is not compared reached the session
  std::vector<std::shared_ptr<core::Entity>> mine, shared, theirs;  // whose poses each message must keep
  Links links;
  Clocks clocks;
  bool up = false;  // the level
  Scene fresh, connected;  // the level as built, then with the session's copies in it
  std::set<std::array<std::int32_t, 3>> cells;  // the connected level's grid cells, and its columns as row INT32_MIN
  std::int32_t frame = 0;
  double time = 0;

 private:
  // A serializer keeps the objects of its last pass, the message it wrote or read, until its next pass: the
  // last message of an input (or of connecting) would stay alive into the next input and be freed there, which
  // the allocation balance counts. Every pass starts from empty tables, so forgetting them changes no message.
  static void forgetPass(server::MultiplayerController& mpc) {
    for (auto* serializer : {&mpc.serializer, &mpc.peerController->serializer}) {
      serializer->refs().reset();
      serializer->knownStructs().reset();
    }
  }

  // An entity put into the level makes its grid cell, and the cell stays, emptied, after the entity is gone
  // until the level is unloaded: a copy an input spawned would leave its cell to the next inputs, freed only when
  // the level is built anew. The cells the connected session did not have are taken out again once empty.
  using CellKey = std::array<std::int32_t, 3>;  // layer, column, row
  static std::set<CellKey> cellsOf(const game::Level& level) {
    std::set<CellKey> keys;
    for (std::size_t layer = 0; layer < level.spaceMap.size(); ++layer)
      for (const auto& [x, column] : level.spaceMap[layer]) {
        keys.insert({static_cast<std::int32_t>(layer), x, INT32_MIN});
        for (const auto& [y, cell] : column) keys.insert({static_cast<std::int32_t>(layer), x, y});
      }
    return keys;
  }
  void pruneCells(game::Level& level) const {
    for (std::size_t layer = 0; layer < level.spaceMap.size(); ++layer) {
      auto& map = level.spaceMap[layer];
      for (auto column = map.begin(); column != map.end();) {
        auto& rows = column->second;
        for (auto cell = rows.begin(); cell != rows.end();) {
          const bool made = !cells.contains({static_cast<std::int32_t>(layer), column->first, cell->first});
          cell = made && cell->second.empty() ? rows.erase(cell) : std::next(cell);
        }
        const bool made = !cells.contains({static_cast<std::int32_t>(layer), column->first, INT32_MIN});
        column = made && rows.empty() ? map.erase(column) : std::next(column);
      }
    }
  }

  static void dropGhost(core::Entity& e) {
    if (!e.netSprite) return;
    if (const auto parent = e.netSprite->get_parent()) parent->removeChild(e.netSprite);
    e.netSprite = nullptr;
  }

  // The level, when it is not up, then the session over it: connected, told of the level, following host
  // "h", with this client's pawn its own and two copies of "p"'s pawn.
  void build() {
    if (!up) {
      world = &game.begin(6);
      const auto level = world->get_level();
      if (!level) return;  // feed reports it
      // The list of the frame's removed entities is made by the first removal and kept with the level.
      level->deadList.reserve(16);
      // So is the list of shapes sharing the simulator's filter of bodies that touch nothing (a rider hung on an
      // entity has one): a probe shape makes it.
      if (const auto nape = std::dynamic_pointer_cast<sim::NapeSim>(level->simulator))
        std::make_shared<platform::physics::Circle>(1.0)->set_filter(nape->ghostFilter);
      fresh = sceneOf(*level);
      frame = game::World::frame;
      time = game::World::curTimeSecs;
      up = true;
    }
    game::World::frame = frame;
    game::World::curTimeSecs = time;
    world = &game.load();
    // Every session connects with the same random draws.
    platform::system::Random::seed(7);
    platform::app::PageBridge::install(page);
    const auto& registry = util::NetworkRegistry::get_instance();
    const auto own = registry->entityById(3);
    const auto crateA = registry->entityById(1);
    const auto crateB = registry->entityById(2);
    if (!own || !crateA || !crateB) fail("the fixture level did not load");

    mpc = std::make_shared<server::MultiplayerController>();
    world->multiplayer = mpc;
    mpc->peerController = std::make_shared<server::PeerController>(server::RtcConnectionInfo{});
    mpc->fsm.send(server::MPStateEvents::CONNECT);
    mpc->fsm.send(server::MPStateEvents::CONNECTED);
    // Else every message would be dropped before its decoder.
    if (!mpc->fsm.inState({model::kindOf<server::Connected>()})) fail("the session did not connect");
    const auto links_ = mpc->peerController;  // connecting may have made the links anew
    if (!links_) fail("the session has no peer links");
    mpc->onLevelLoaded();  // as the world tells a session that was there before the level
    links_->hostController->onConnected();
    links_->hostController->recievePing("h");
    own->isMine = true;
    mpc->levelPeers = {"h", "p"};
    mpc->spawnPawn("p", own->entityClass, 3, 100, 100);
    mpc->spawnPawn("p", own->entityClass, -7, 200, 100);

    mine = {own};
    shared = {crateA, crateB};
    theirs = {};
    if (const auto it = mpc->netIdMap.find("p"); it != mpc->netIdMap.end())
      for (const auto& [theirId, localId] : it->second)
        if (auto copy = registry->entityById(localId)) theirs.push_back(copy);

    // The session's own handler, behind one that notes what reaches it.
    handler = links_->peerMsgHandler;
    links_->peerMsgHandler = [this](const server::PeerMsg& msg, const std::string& peer) {
      if (!keepsSession(msg.msgType)) touched = true;
      if (handler) handler(msg, peer);
    };
    forgetPass(*mpc);
    links = linksOf(*mpc);
    clocks.take(*mpc);
    connected = sceneOf(*world->get_level());
    cells = cellsOf(*world->get_level());
    platform::app::PageBridge::install(nullptr);
  }

  void disconnect() {
    mpc->peerController->peerMsgHandler = handler;
    mpc->disconnect();
    world->multiplayer = nullptr;
    mpc = nullptr;
    handler = nullptr;
    mine = shared = theirs = {};
    const auto level = world->get_level();
    if (level) level->drainDeadList();
    // The copies' names and ids are free again.
    core::Entity::nameCount = fresh.nameCount;
    util::UUID::id = fresh.transientId;
    platform::app::PageBridge::install(nullptr);
  }
};

void feed(Game& fixture, std::string_view input) {
  auto& mpc = *fixture.mpc;
  const auto links = mpc.peerController;
  // Made for the input, so that what their poses take goes with it.
  Owned mine{fixture.mine, {}}, shared{fixture.shared, {}}, theirs{fixture.theirs, {}};
  // Every input's messages meet the same random draws.
  platform::system::Random::seed(7);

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
    checkCaps(mpc);
    // A frame between messages, as the page delivers them on the main loop.
    links->think(1.0 / 30);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server::registerSerialClasses();  // as the program does at start-up
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  // Never destroyed: the exit handlers would tear the session and the world down after statics they use.
  static auto& fixture = *new Game;
  const std::string_view input = fuzz::text(data, size);
  if (!fixture.begin()) fail("the fixture level did not load");
  platform::app::PageBridge::install(fixture.page);
  feed(fixture, input);
  fixture.end();
  quiet.drop();
  return 0;
}
