#pragma once
// A playing level on a headless stage, for the pointer triggers: entities of one class placed from records,
// each with a small picture under its mouse target, and probes on the block's outputs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/GraphFixture.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"

namespace pointer_fixture {

using platform::Dynamic;

class PointerTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app = &startApp(512, 288);
    world = game::World::get_instance();
    app->stage()->addChild(world);
    RunState::setCellSize(32);
    world->library->insert(cls);
    world->set_viewWidth(512);  // the level's background covers the view: a press there lands on the level
    world->set_viewHeight(288);
    pkg.addConfig("http://127.0.0.1:9/api");
  }

  // The level current and loaded with entities of the class at the given ids (placed in a row).
  void play(const std::vector<std::int32_t>& ids) {
    std::string records = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
      Dynamic record = Dynamic::record({{"id", ids[i]}, {"entity_class_id", cls->get_id()},
                                        {"grid_pos_x", 12 + 3 * static_cast<int>(i)}, {"grid_pos_y", 7},
                                        {"name", "E" + std::to_string(ids[i])}});
      records += (i ? "," : "") + platform::dynamic::Json::stringify(Dynamic::record({{"entity", record}}));
    }
    pkg.addAnswer("entity", 3, "for_level", records + "]");
    pkg.use();
    config.load();
    RunState::mode = RunState::PLAY_MODE;
    RunState::startupComplete = true;
    world->set_level(level);
    level->think(0);  // builds the records
    ASSERT_TRUE(level->get_loaded());
    world->set_x(0);
    world->set_y(0);
    // The black cover of a level switch takes the pointer until it has faded.
    for (int i = 0; i < 40; ++i) app->stepFrame();
    ASSERT_FALSE(world->transition->get_visible());
  }

  // A block of the class from its record, run by the class's think, with probes on its outputs (named after
  // them); then the level's blocks are reset as a level load does.
  template <class Block>
  std::shared_ptr<Block> block(const std::string& path, const Dynamic& record, std::vector<int> linked) {
    auto made = std::dynamic_pointer_cast<Block>(logic::Node::create(path, cls, record));
    cls->behaviors()->nodes.insert(made);
    cls->triggers.push_back(made);
    for (int output : linked) {
      auto probe = std::make_shared<graph_fixture::Probe>(cls, Dynamic(),
                                                          logic::NodeSetup{.name = made->outputNames.at(output)});
      probe->log = &log;
      probes.push_back(probe);
      logic::Link::connect(made->outputs.at(output), probe->inputs.at(0));
    }
    return made;
  }

  std::shared_ptr<core::Entity> entity(std::int32_t id) const {
    for (const auto& e : level->entities)
      if (e->get_id() == id) return e;
    return nullptr;
  }

  // A 4 x 4 picture under the entity's mouse target: the left half opaque, the right half transparent.
  static void givePicture(core::Entity& e) {
    e.get_mouseTarget();
    auto data = std::make_shared<platform::display::BitmapData>(4, 4, true, 0);
    data->fillRect({0, 0, 2, 4}, 0xFF336699);
    e.mouseTargetBmap->set_bitmapData(data);
    e.mouseTargetBmap->set_x(-2);
    e.mouseTargetBmap->set_y(-2);
  }

  // A point of the entity's picture in stage pixels.
  static platform::geom::Point onPicture(const core::Entity& e, double x, double y) {
    return e.mouseTargetBmap->localToGlobal({x, y});
  }

  void press(const platform::geom::Point& at, bool down = true) {
    app->stage()->onMouseButton(at.x, at.y, platform::display::MouseButton::Left, down);
  }

  // One logic frame.
  void frame() {
    ++game::World::frame;
    level->think(game::World::frame);
  }

  platform::app::Application* app = nullptr;
  std::shared_ptr<game::World> world;
  std::shared_ptr<core::EntityClass> cls = core::EntityClass::create(4);
  std::shared_ptr<game::Level> level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
  shelltest::Package pkg;
  util::Config config;
  std::vector<std::string> log;
  std::vector<std::shared_ptr<graph_fixture::Probe>> probes;
};

}  // namespace pointer_fixture
