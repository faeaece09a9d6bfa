// The heart's two labels in the shipped game: "COINS" outlined in oduda, and the count of coins taken, which
// shows the "coins" Global as the player takes the coins and again after the door to Cavern.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/SampleGameSupport.hpp"
#include "game/World.hpp"
#include "logic/hud/Label.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"
#include "widgets/BitmapLabel.hpp"

namespace sample_game_label_test {

using namespace shelltest;
using logic::hud::Label;

class SampleGameLabels : public SampleGameShell {
 protected:
  // The heart's Label block whose own text is `text`.
  static std::shared_ptr<Label> heartLabel(const std::string& text) {
    const auto heart = game::World::get_instance()->library->byName("Heart");
    if (!heart) return nullptr;
    for (const auto& [node, shown] : heart->uiElements) {
      (void)shown;
      auto label = std::dynamic_pointer_cast<Label>(node);
      if (label && label->get_text() == text) return label;
    }
    return nullptr;
  }
  // The glyph tiles the label's text field holds.
  static std::vector<int> glyphTiles(const Label& block) {
    std::vector<int> ids;
    const auto shown = block.label();
    const auto field = shown ? shown->bmTextField : nullptr;
    if (!field || !field->glyphTileContainer) return ids;
    for (int i = 0; i < field->glyphTileContainer->get_numTiles(); ++i)
      ids.push_back(field->glyphTileContainer->getTileAt(i)->get_id());
    return ids;
  }
  // The tiles of `text` in oduda, one per character.
  static std::vector<int> tilesOf(const std::string& text) {
    std::vector<int> ids;
    const auto font = ui::BitmapLabel::fontCache.count("oduda") ? ui::BitmapLabel::fontCache.at("oduda") : nullptr;
    for (char c : text) {
      const auto* frame = font ? font->glyph(static_cast<unsigned char>(c)) : nullptr;
      ids.push_back(frame ? frame->tileID : -1);
    }
    return ids;
  }
  void right(bool down) { key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, down); }
  // Starts the game in Meadow and waits for the heart's two labels to draw their texts.
  void startWithLabels() {
    meadow = launchSampleGame();
    ASSERT_TRUE(meadow);
    caption = heartLabel("COINS");
    count = heartLabel("0");
    ASSERT_TRUE(caption && count);
    ASSERT_TRUE(runUntil([&] { return !glyphTiles(*caption).empty() && !glyphTiles(*count).empty(); }, 300))
        << "the labels never drew their texts";
  }

  std::shared_ptr<game::Level> meadow;
  std::shared_ptr<Label> caption;
  std::shared_ptr<Label> count;
};

TEST_F(SampleGameLabels, TheCountShowsTheCoinsTakenInBothLevels) {
  ASSERT_NO_FATAL_FAILURE(startWithLabels());
  EXPECT_TRUE(meadow->uiLayer->contains(caption->comp));
  EXPECT_EQ(caption->label()->get_fontName(), "oduda");
  EXPECT_EQ(caption->label()->get_borderStyle(), "Outline");
  EXPECT_EQ(caption->label()->get_size(), 0.5);
  EXPECT_EQ(glyphTiles(*caption), tilesOf("COINS"));
  EXPECT_GT(caption->label()->bmTextField->borderTileContainer->get_numTiles(), 0);
  EXPECT_EQ(glyphTiles(*count), tilesOf("0"));

  std::vector<std::weak_ptr<core::Entity>> coins;
  for (const auto& entity : meadow->entities)
    if (entity->entityClass->get_name() == "Coin") coins.push_back(entity);
  ASSERT_EQ(coins.size(), 2u);
  right(true);
  ASSERT_TRUE(runUntil([&] { return gone(*meadow, coins[0]) && gone(*meadow, coins[1]); }, 2000));
  ASSERT_TRUE(logicFrames(2));
  EXPECT_EQ(count->label()->get_text(), "2");
  EXPECT_EQ(glyphTiles(*count), tilesOf("2"));
  EXPECT_EQ(count->get_text(), "0");  // the setting stays

  // Through the door at the far end: the heart crosses with its labels, and the count is read again as Cavern
  // starts.
  const auto world = game::World::get_instance();
  ASSERT_TRUE(walkRightHopping([&] { return world->get_level() && world->get_level()->get_name() == "Cavern"; }, 900));
  right(false);
  const auto cavern = world->get_level();
  ASSERT_TRUE(runUntil([&] { return cavern->get_loaded(); }, 300));
  ASSERT_TRUE(logicFrames(3));
  EXPECT_EQ(glyphTiles(*count), tilesOf("2"));
  EXPECT_EQ(glyphTiles(*caption), tilesOf("COINS"));
}

// How much of a rectangle of the frame the text inks, and in what colour: pixels away from the sky behind.
struct Ink {
  double coverage = 0;
  double r = 0, g = 0, b = 0;  // mean colour of the inked pixels
};

Ink inkIn(const platform::display::BitmapData& shot, const platform::geom::Rectangle& rect, std::uint32_t sky) {
  Ink ink;
  long area = 0, inked = 0;
  for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y)
    for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.x + rect.width); ++x) {
      if (x < 0 || y < 0 || x >= shot.get_width() || y >= shot.get_height()) continue;
      ++area;
      const std::uint32_t p = shot.getPixel32(x, y);
      const int dr = static_cast<int>((p >> 16) & 0xFF), dg = static_cast<int>((p >> 8) & 0xFF),
                db = static_cast<int>(p & 0xFF);
      const int distance = std::abs(dr - static_cast<int>((sky >> 16) & 0xFF)) +
                           std::abs(dg - static_cast<int>((sky >> 8) & 0xFF)) + std::abs(db - static_cast<int>(sky & 0xFF));
      if (distance <= 60) continue;
      ++inked;
      ink.r += dr;
      ink.g += dg;
      ink.b += db;
    }
  if (inked) ink.r /= inked, ink.g /= inked, ink.b /= inked;
  ink.coverage = area ? static_cast<double>(inked) / area : 0;
  return ink;
}

// The labels rendered headless in the started game: each inks its rectangle. With MOBRA_LABEL_REFERENCE set, the
// rectangles (in the game view) and their ink are written there, one label a line, for the window test to hold
// a screenshot of the real program against.
TEST_F(SampleGameLabels, HeadlessRenderInksEachLabelsRectangle) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  ASSERT_NO_FATAL_FAILURE(startWithLabels());
  ASSERT_TRUE(logicFrames(60));  // the cover over the level has faded
  const auto stage = app_->stage();
  const auto shot = rendertest::renderer()->screenshot(*stage);
  ASSERT_TRUE(shot);
  const double toView = 512.0 / stage->get_stageWidth();
  std::ofstream out;
  if (const char* path = std::getenv("MOBRA_LABEL_REFERENCE")) out.open(path);
  for (const auto& [name, block] : {std::pair{"COINS", caption}, std::pair{"count", count}}) {
    const auto onStage = block->comp->getBounds(stage);
    const auto ink = inkIn(*shot, onStage, 0x87CEEB);
    EXPECT_GT(onStage.width, 4) << name;
    EXPECT_GT(ink.coverage, 0.05) << name << " inks " << ink.coverage << " of " << onStage.width << " x " << onStage.height;
    if (out)
      out << name << ' ' << onStage.x * toView << ' ' << onStage.y * toView << ' ' << onStage.width * toView << ' '
          << onStage.height * toView << ' ' << ink.coverage << ' ' << ink.r << ' ' << ink.g << ' ' << ink.b << '\n';
  }
  // The count is gold on the sky; the caption is white with a black outline, greyish on average.
  EXPECT_GT(inkIn(*shot, count->comp->getBounds(stage), 0x87CEEB).r, 180);
}

// The screenshot's view: the labels come off the interface layer while the level is drawn, are drawn on their
// own (border tiles, then glyphs), and go back on top in their order.
TEST_F(SampleGameLabels, TheScreenshotViewDrawsEachLabelOnItsOwnAndPutsItBack) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  ASSERT_NO_FATAL_FAILURE(startWithLabels());
  const auto world = game::World::get_instance();
  const auto ui = meadow->uiLayer;
  const int captionAt = ui->getChildIndex(caption->comp), countAt = ui->getChildIndex(count->comp);
  ASSERT_GE(captionAt, 0);
  ASSERT_GE(countAt, 0);

  platform::system::TraceCapture traces;
  const auto view = world->viewImage();
  ASSERT_TRUE(view);
  EXPECT_TRUE(traces.contains("remove label [BitmapLabel](oduda):COINS"));
  EXPECT_TRUE(traces.contains("render labels..."));
  // Back on top (with the heart's other label), in the order they were taken.
  const int n = ui->get_numChildren(), labels = static_cast<int>(Label::bmLabelCache.size());
  const int captionBack = ui->getChildIndex(caption->comp), countBack = ui->getChildIndex(count->comp);
  EXPECT_GE(std::min(captionBack, countBack), n - labels);
  EXPECT_EQ(captionBack < countBack, captionAt < countAt);
  EXPECT_TRUE(caption->comp->get_visible() && count->comp->get_visible());
  EXPECT_TRUE(caption->label()->bmTextField->glyphTileContainer->get_visible());
  EXPECT_TRUE(caption->label()->bmTextField->borderTileContainer->get_visible());
  // Each label inks its rectangle of the view: the gold count, the caption with its black outline.
  const auto inView = [&](const std::shared_ptr<platform::display::DisplayObject>& comp) {
    auto r = comp->getBounds(ui);
    r.x -= meadow->bgLayer->get_x();
    r.y -= meadow->bgLayer->get_y();
    return r;
  };
  const auto gold = inkIn(*view, inView(count->comp), 0x87CEEB);
  EXPECT_GT(gold.coverage, 0.05);
  EXPECT_GT(gold.r, 180);
  EXPECT_GT(inkIn(*view, inView(caption->comp), 0x87CEEB).coverage, 0.05);
}

}  // namespace sample_game_label_test
