#pragma once
// The panel fixture over a level in the editor: a 960 x 640 view of 32-pixel cells in build mode, the current
// level with its tile renderer, and the level grid beside the world under one root, as the editor lays them
// out; classes of the game's library and entities placed in the level, for the panels that draw over it.
#include <memory>
#include <string>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/level/Grid.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "render/TileRenderSurface.hpp"

namespace level_panel_fixture {

class LevelPanelTest : public panel_fixture::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    platform::system::TraceCapture quiet;
    RunState::setCellSize(32);
    RunState::mode = RunState::BUILD_MODE;
    world = game::World::get_instance();
    world->set_viewWidth(960);
    world->set_viewHeight(640);
    root->addChild(world);
    level = game::Level::create(platform::Dynamic::record({{"id", 3}, {"name", "L"}}));
    level->renderSurface = render::TileRenderSurface::create();
    world->set_level(level);
    level->processEntityList(10);
    grid = Grid::create(world, 32);
    root->addChild(grid);
  }

  // A record from its JSON text (null for a text that is none).
  static platform::Dynamic json(const char* text) {
    return platform::dynamic::Json::parse(text).value_or(platform::Dynamic());
  }

  // A class of 32 x 32 pictures in the library: foreground unless `layer` says "bg" or "ui"; `physical` false
  // makes one that neither moves, collides nor is solid.
  std::shared_ptr<core::EntityClass> libraryClass(std::int32_t id, const std::string& name, const std::string& layer = "",
                                                  bool physical = true) {
    auto c = core::EntityClass::create(id);
    c->set_name(name);
    auto& image = *c->get_image();
    image.set_bitmapData(std::make_shared<platform::display::BitmapData>(32, 32, true, 0xFF8040C0));
    image.bounds = {0, 0, 32, 32};
    image.boundCenter = {16, 16};
    c->imageRect = {0, 0, 32, 32};
    c->bgGlobalLayer = layer == "bg";
    c->uiGlobalLayer = layer == "ui";
    c->collides = c->solid = physical;
    world->library->insert(c);
    return c;
  }
  // An entity of the class, named, on the cell, in the level.
  std::shared_ptr<core::Entity> place(const std::shared_ptr<core::EntityClass>& c, std::int32_t id, const std::string& name,
                                      std::int32_t col = 2, std::int32_t row = 3) {
    auto e = c->createEntity(col * 32, row * 32, false);
    e->set_id(id);
    e->name = name;
    level->insert(e);
    e->preRender();
    return e;
  }

  std::shared_ptr<platform::display::Sprite> root = std::make_shared<platform::display::Sprite>();
  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<Grid> grid;
};

}  // namespace level_panel_fixture
