#pragma once
// A current, loaded and playing level with a real physics space, for trigger blocks that read the level or its
// bodies: classes of 32-pixel pictures, entities placed and built into the space, and a probe that logs what a
// block sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"
#include "sim/NapeSim.hpp"

namespace trigger_level {

using platform::Dynamic;

// Logs "port:value" and the entity's id for every signal that reaches one of its inputs (two, or more).
struct Probe : logic::Node {
  explicit Probe(const logic::EntityClassPtr& cls, std::int32_t inputs = 2)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Probe", .inputCount = inputs, .outputCount = 0}) {}
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    Node::evaluate(entity, index, num, str, list);
    log.push_back(std::to_string(index) + ":" + (num ? platform::system::num::numberToString(*num) : "null"));
    entities.push_back(entity ? entity->get_id() : 0);
  }
  std::vector<std::string> log;
  std::vector<std::int32_t> entities;
};

class TriggerLevel : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
    world->zembrixVersion = 2;
    RunState::setCellSize(32);
    pkg.addConfig("http://127.0.0.1:9/api");
    pkg.addAnswer("entity", 3, "for_level", "[]");
    pkg.use();
    config.load();
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    level->renderSurface = render::TileRenderSurface::create();
    RunState::mode = RunState::BUILD_MODE;  // loading does not start the world
    world->set_level(level);
    level->processEntityList(10);
    RunState::mode = RunState::PLAY_MODE;
    RunState::startupComplete = true;
    space()->set_gravity({0, 0});
  }

  std::shared_ptr<platform::physics::Space> space() const {
    return std::dynamic_pointer_cast<sim::NapeSim>(level->simulator)->space;
  }

  // A class of 32 × 32 pictures in the game's library; moving ones get circle bodies unless told otherwise.
  std::shared_ptr<core::EntityClass> makeClass(std::int32_t id, const std::string& name, bool moves = false,
                                               const std::shared_ptr<core::EntityClass>& parent = nullptr) {
    auto cls = core::EntityClass::create(id);
    cls->set_name(name);
    auto& image = *cls->get_image();
    image.bounds = {0, 0, 32, 32};
    image.boundCenter = {16, 16};
    image.boundRadius = 15;
    cls->collider = std::string(core::EntityClass::COLLIDER_RECTANGLE);
    cls->set_moves(moves);
    cls->disjoin = true;  // every entity keeps a body of its own
    if (parent) cls->updateParent(parent);
    world->library->insert(cls);
    return cls;
  }

  // An entity with its picture's top-left corner at (x, y), built into the level and thinking every frame.
  std::shared_ptr<core::Entity> place(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id, double x,
                                      double y) {
    auto e = cls->createEntity(0, 0, false);
    e->set_id(id);
    e->displayPos = math::Vector2D(x, y);
    level->insert(e);
    level->makeSmartObject(e);
    return e;
  }

  static std::shared_ptr<platform::physics::Body> bodyOf(const std::shared_ptr<core::Entity>& e) {
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(e->physics);
    return nape ? nape->body : nullptr;
  }

  // A block of the class by its path, listed as a trigger of the class, its outputs into a probe.
  template <class Block>
  std::shared_ptr<Block> block(const std::string& path, const std::shared_ptr<core::EntityClass>& cls,
                               const Dynamic& record = Dynamic()) {
    auto node = std::dynamic_pointer_cast<Block>(logic::Node::create(path, cls, record));
    if (!node) return nullptr;
    cls->triggers.push_back(node);
    probe = std::make_shared<Probe>(cls, std::max<std::int32_t>(2, static_cast<std::int32_t>(node->outputs.size())));
    for (std::size_t i = 0; i < node->outputs.size(); ++i)
      logic::Link::connect(node->outputs[i], probe->inputs.at(i));
    return node;
  }

  // Logic frames: the physics step, then every thinking entity.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      ++game::World::frame;
      level->think(0);
    }
  }

  std::size_t traced(std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& m : trace.messages()) n += m.find(fragment) != std::string::npos;
    return n;
  }

  platform::system::TraceCapture trace;
  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<Probe> probe;
  shelltest::Package pkg;
  util::Config config;
};

}  // namespace trigger_level
