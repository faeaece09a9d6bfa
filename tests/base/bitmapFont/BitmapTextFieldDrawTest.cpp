/*
 * Checks what the bitmap text field draws: which tiles it makes, where they go, and how they are
 * tinted, faded and released. A small font built in code and a text go in, mostly through
 * fieldWith, which applies the settings before a single draw. The results are read back from the
 * glyph container and the border container. Expected positions are sums of the font's advances and
 * offsets, so a change to a font's numbers changes them too. The fade tests share a fixture whose
 * headless application supplies the frames, and a fade advances only when a frame is stepped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/bitmapFont/BitmapTextFieldTestFont.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/BlendMode.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"

using bitmapFont::BitmapTextField;
using bitmapFont::TextBorderStyle;
using platform::app::Application;
using platform::display::Tile;
using platform::display::Tilemap;
using namespace bitmap_text_test;

namespace bitmap_text_draw_test {

using Positions = std::vector<std::pair<double, double>>;

// Lines hang from x = 0 of the container. Centring starts at -trunc(41 / 2) = -20 and right
// alignment at -41; b's image then lies 20 + 1 further on, at 1 and at -20.
TEST(BitmapTextFieldDraw, AlignmentWorksAboutTheContainersOriginAndLinesStepDown) {
  // "ab" measures 41: 20 for a, then b's image reaches 1 + 20.
  auto font = makeFont("align", {{'a', 8, 10, 0, 0, 20}, {'b', 20, 10, 1, 0, 20}}, 10, 5);
  struct Case {
    const char* name;
    std::string text;
    Configure setup;
    Positions glyphs;
  };
  const Case cases[] = {
      {"center: half the width to the left", "ab", [](BitmapTextField& f) { f.set_alignment("center"); },
       {{-20, 0}, {1, 0}}},
      {"right: the whole width", "ab", [](BitmapTextField& f) { f.set_alignment("right"); }, {{-41, 0}, {-20, 0}}},
      {"left: padding moves it in and down", "ab", [](BitmapTextField& f) { f.set_padding(3); }, {{3, 3}, {24, 3}}},
      {"padding does not move centred lines sideways", "ab",
       [](BitmapTextField& f) {
         // A centred line has no left edge for the padding to push, so x stays at -20 and 1 as
         // without it, and only y moves to 3.
         f.set_alignment("center");
         f.set_padding(3);
       },
       {{-20, 3}, {1, 3}}},
      {"another alignment name is left", "ab", [](BitmapTextField& f) { f.set_alignment("justify"); },
       {{0, 0}, {21, 0}}},
      {"lines at trunc(i × (10 × 1.5 + 2))", "a\na\na",
       [](BitmapTextField& f) {
         // Line spacing is added after scaling: 10 × 1.5 + 2 = 17 for each line, not (10 + 2) ×
         // 1.5 = 18.
         f.set_size(1.5);
         f.set_lineSpacing(2);
       },
       {{0, 0}, {0, 17}, {0, 34}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = fieldWith(c.text, c.setup, font);
    EXPECT_EQ(positions(*field->glyphTileContainer), c.glyphs);
  }
}

// Drawing keeps fractions in glyph advances, 5 × 1.5 = 7.5, but cuts the scaled space to a whole
// number. The layout tests show measuring rounding up instead, so the two sums differ at
// fractional sizes.
TEST(BitmapTextFieldDraw, GlyphTilesCarryTheFramesTileScaleAndAdvance) {
  auto font = makeFont("tiles", {{'a', 4, 6, 1, 2, 5}, {'b', 4, 6, 0, 0, 6}}, 8, 3);
  auto field = fieldWith("a b\ta", [](BitmapTextField& f) {
    f.set_size(1.5);
    f.set_letterSpacing(1);
  }, font);
  const auto& tiles = field->glyphTileContainer->tiles();
  // Five characters give three tiles, because the space and the tab only move the pen.
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0]->get_id(), font->glyph('a')->tileID);
  EXPECT_EQ(tiles[1]->get_id(), font->glyph('b')->tileID);
  EXPECT_EQ(tiles[0]->get_scaleX(), 1.5);
  EXPECT_EQ(tiles[0]->get_scaleY(), 1.5);
  // a at 1.5 × its offsets; the space adds trunc(4.5) = 4; the tab trunc(4 × 4) = 16; letter spacing after each.
  const double afterA = 7.5 + 1, afterSpace = afterA + 4 + 1, afterB = afterSpace + 9 + 1, afterTab = afterB + 16 + 1;
  // The pen stands at 8.5, 13.5, 23.5 and 40.5 after the first four characters, so b lands at 13.5
  // and the last a at 40.5 + 1.5 = 42.
  EXPECT_EQ(positions(*field->glyphTileContainer),
            (Positions{{1.5, 3}, {afterSpace, 0}, {afterTab + 1.5, 3}}));
}

// Tiles may be used again by the next draw, so a tile is spoiled in each property here and the
// redraw has to bring back every default.
TEST(BitmapTextFieldDraw, ARedrawStartsEveryTileAfresh) {
  auto field = fieldWith("abc", nullptr);
  // A plain reference keeps no share in the tile, unlike the pointer taken below, so the field is
  // free to use it again.
  Tile& reused = *field->glyphTileContainer->getTileAt(0);
  reused.set_alpha(0.3);
  reused.set_rotation(45);
  reused.set_visible(false);
  reused.set_originX(2);
  reused.set_colorTransform(platform::geom::ColorTransform(0, 0, 0, 1, 9, 9, 9, 0));
  reused.set_blendMode(platform::display::BlendMode::ADD);
  reused.set_rect(platform::geom::Rectangle(0, 0, 1, 1));
  auto held = field->glyphTileContainer->getTileAt(1);  // someone else keeps this one
  held->set_alpha(0.2);

  field->set_text("zy");
  const auto& tiles = field->glyphTileContainer->tiles();
  ASSERT_EQ(tiles.size(), 2u);
  auto font = field->get_font();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE(i);
    const Tile& t = *tiles[i];
    EXPECT_EQ(t.get_id(), font->glyph(i == 0 ? 'z' : 'y')->tileID);
    EXPECT_EQ(t.get_x(), 10.0 * i);
    EXPECT_EQ(t.get_alpha(), 1);
    EXPECT_EQ(t.get_rotation(), 0);
    EXPECT_TRUE(t.get_visible());
    EXPECT_EQ(t.get_originX(), 0);
    EXPECT_FALSE(t.get_colorTransform().has_value());
    EXPECT_FALSE(t.get_blendMode().has_value());
    EXPECT_FALSE(t.get_rect().has_value());
  }
  // The second tile of the new drawing has to be another object; taking the held one back would
  // change it under its other owner.
  EXPECT_NE(tiles[1], held);
  EXPECT_EQ(held->get_alpha(), 0.2) << "a tile held elsewhere is left as it was";
  EXPECT_EQ(held->get_parent(), nullptr);
}

// Checks the sequence as well as the offsets, since tiles later in a container are drawn over
// earlier ones.
TEST(BitmapTextFieldDraw, BorderCopiesInTheirOrder) {
  auto shadowTwo = [](BitmapTextField& f) { f.setBorderStyle(TextBorderStyle::SHADOW, 0xFF000000, 2, 1); };
  struct Case {
    const char* name;
    std::string text;
    Configure setup;
    Positions border;
  };
  const Case cases[] = {
      {"shadow, start values: one copy at the offset", "a",
       [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::SHADOW); }, {{1, 1}}},
      {"shadow size 2 quality 1: a block of four", "a", shadowTwo, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {"shadow (-2, 1) quality 1", "a",
       [](BitmapTextField& f) {
         // At quality 1 the copies step through every whole offset up to the shadow offset: x goes
         // -1, -2 while y has the single step 1.
         f.shadowOffset = {-2, 1};
         f.set_borderQuality(1);
         f.set_borderStyle(TextBorderStyle::SHADOW);
       },
       {{-1, 1}, {-2, 1}}},
      {"outline: eight around", "a", [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::OUTLINE); },
       {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {"fast outline: the diagonals", "a", [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::OUTLINE_FAST); },
       {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
      {"size 2.5 quality 0: one ring at 2", "a",
       [](BitmapTextField& f) {
         // A size of 2.5 counts as 2 whole steps, and at quality 0 only the outermost ring is
         // drawn, so there are no copies at distance 1.
         f.set_borderStyle(TextBorderStyle::OUTLINE_FAST);
         f.set_borderSize(2.5);
       },
       {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}}},
      {"quality 1 size 2: rings at 1 then 2", "a",
       [](BitmapTextField& f) { f.setBorderStyle(TextBorderStyle::OUTLINE_FAST, 0xFF000000, 2, 1); },
       {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}}},
      {"line by line, copy by copy, glyph by glyph", "ab\nc", shadowTwo,
       {{1, 1}, {11, 1}, {2, 1}, {12, 1}, {1, 2}, {11, 2}, {2, 2}, {12, 2},  // line 0
        {1, 13}, {2, 13}, {1, 14}, {2, 14}}},                                 // line 1, 12 lower
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = fieldWith(c.text, c.setup);
    EXPECT_EQ(positions(*field->borderTileContainer), c.border);
  }
  // Size 3 at quality 1 makes rings at 1, 2 and 3 with eight copies each, which is 24 for each
  // glyph.
  auto thick =
      fieldWith("ab", [](BitmapTextField& f) { f.setBorderStyle(TextBorderStyle::OUTLINE, 0xFF000000, 3, 1); });
  EXPECT_EQ(thick->borderTileContainer->get_numTiles(), 2 * 24);
  // The last copy belongs to b, whose pen is at 10, in the lower right corner of ring 3: 10 + 3 =
  // 13 across and 3 down.
  EXPECT_EQ(positions(*thick->borderTileContainer).back(), (std::pair<double, double>{13, 3}));
}

// The size sets the number of rings, so without a limit this one glyph would ask for eight billion
// tiles.
TEST(BitmapTextFieldDraw, AHugeBorderIsLimitedAndTraced) {
  platform::system::TraceCapture traces;
  auto field =
      fieldWith("a", [](BitmapTextField& f) { f.setBorderStyle(TextBorderStyle::OUTLINE, 0xFF000000, 1e9, 1); });
  // The rings stop at 64, each with eight copies, which leaves 512 tiles.
  EXPECT_EQ(field->borderTileContainer->get_numTiles(), 8 * 64);
  EXPECT_TRUE(traces.contains("border too large"));
}

// The limit of 65536 tiles holds for each container by itself: the glyphs and their single shadow
// copies both reach it, and the remaining 4464 characters are not drawn.
TEST(BitmapTextFieldDraw, AHugeTextIsDrawnUpToALimitAndTraced) {
  platform::system::TraceCapture traces;
  auto field =
      fieldWith(std::string(70000, 'a'), [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::SHADOW); });
  EXPECT_EQ(field->glyphTileContainer->get_numTiles(), 1 << 16);
  EXPECT_EQ(field->borderTileContainer->get_numTiles(), 1 << 16);
  EXPECT_TRUE(traces.contains("text too long"));
  // A short text afterwards shows that the limit leaves no lasting state and that surplus tiles go
  // away.
  field->set_text("ab");
  EXPECT_EQ(field->glyphTileContainer->get_numTiles(), 2);
}

// The tile map belongs to the first font and stays in use after the change. The glyph container
// therefore has to carry the new font's tileset itself, or the new tile ids would be looked up in
// the wrong atlas.
TEST(BitmapTextFieldDraw, ANewFontDrawsFromItsOwnAtlasInTheOldTileMap) {
  auto first = tenFont();
  auto second = makeFont("second", {{'a', 3, 3, 0, 0, 4}}, 5, 2);
  auto field = BitmapTextField::create(first, "a");
  field->set_font(second);
  EXPECT_EQ(field->tilemap, first->tilemap);
  EXPECT_EQ(field->glyphTileContainer->get_tileset(), second->tileset);
  EXPECT_EQ(field->glyphTileContainer->getTileAt(0)->get_id(), second->glyph('a')->tileID);
}

// A tint replaces the colour: the multipliers for red, green and blue are 0 and the colour comes
// in as offsets, while the alpha multiplier stays 1. Before a colour is changed the tiles have no
// transform at all.
TEST(BitmapTextFieldDraw, ColoursTintByOffsetsOnlyOnceChanged) {
  auto field = fieldWith("ab", [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::SHADOW); });
  auto tint = [](const platform::display::TileContainer& c, int i) { return c.getTileAt(i)->get_colorTransform(); };
  EXPECT_FALSE(tint(*field->glyphTileContainer, 0).has_value()) << "the page's own colours";
  EXPECT_FALSE(tint(*field->borderTileContainer, 0).has_value());

  field->set_textColor(0x20336699);  // the alpha byte plays no part
  for (int i = 0; i < 2; ++i) {
    auto ct = tint(*field->glyphTileContainer, i);
    ASSERT_TRUE(ct.has_value());
    EXPECT_EQ(*ct, platform::geom::ColorTransform(0, 0, 0, 1, 0x33, 0x66, 0x99, 0));
  }
  // Text and border are tinted separately, so a new text colour leaves the border copies without a
  // transform.
  EXPECT_FALSE(tint(*field->borderTileContainer, 0).has_value());

  field->set_borderColor(0xFF102030);
  // Index 1 is the shadow of the second glyph, which shows that the tint goes beyond the first
  // tile.
  EXPECT_EQ(*tint(*field->borderTileContainer, 1), platform::geom::ColorTransform(0, 0, 0, 1, 0x10, 0x20, 0x30, 0));
  EXPECT_EQ(tint(*field->glyphTileContainer, 0)->get_color(), 0x336699u);
}

TEST(BitmapTextFieldDraw, BoundsCoverTheWidestLineAndTheLowestRow) {
  auto field = fieldWith("ab\nc", nullptr);
  // Moving before the next draw checks that a redraw measures from the moved position and does not
  // fall back to the origin.
  field->move(5, 2);
  field->set_text("abc\nd");
  // Three advances of 10 give the width 30, and two lines of 12 give the height 24, although the
  // images are only 10 high.
  EXPECT_EQ(field->bounds, platform::geom::Rectangle(5, 2, 30, 24));
  field->set_borderStyle(TextBorderStyle::SHADOW);  // a copy one lower reaches one further down
  EXPECT_EQ(field->bounds, platform::geom::Rectangle(5, 2, 30, 25));

  // At size 0 nothing is drawn, yet the bounds stay 1 × 1 at the moved position, and the pending
  // flag is cleared as after any finished draw.
  field->set_size(0);
  EXPECT_EQ(field->glyphTileContainer->get_numTiles(), 0);
  EXPECT_EQ(field->borderTileContainer->get_numTiles(), 0);
  EXPECT_EQ(field->bounds, platform::geom::Rectangle(5, 2, 1, 1));
  EXPECT_FALSE(field->_pendingGraphicChange);
}

// The tile's alpha serves as a probe: draws set it to 1, so a value that survives proves that none
// took place.
TEST(BitmapTextFieldDraw, MovePlacesBothContainersWithoutRedrawing) {
  auto field = fieldWith("ab", [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::SHADOW); });
  auto first = field->glyphTileContainer->getTileAt(0);
  first->set_alpha(0.25);  // a redraw would make it whole again
  field->move(5, 2);
  for (auto* c : {field->glyphTileContainer.get(), field->borderTileContainer.get()}) {
    EXPECT_EQ(c->get_x(), 5);
    EXPECT_EQ(c->get_y(), 2);
  }
  EXPECT_EQ(first->get_alpha(), 0.25);
  EXPECT_EQ(field->get_x(), 0) << "the sprite stays";
  EXPECT_EQ(field->bounds.x, 5);
  EXPECT_EQ(field->bounds.y, 2);

  // Overall alpha goes on the containers and fades work on the tiles, so setting one does not
  // overwrite the other.
  field->updateAlpha(0.5);
  EXPECT_EQ(field->glyphTileContainer->get_alpha(), 0.5);
  EXPECT_EQ(field->borderTileContainer->get_alpha(), 0.5);
  EXPECT_EQ(first->get_alpha(), 0.25) << "tile alphas are the fades'";
}

TEST(BitmapTextFieldDraw, ConstructionPlacesTheContainersInTheTileMap) {
  auto font = tenFont();
  auto shared = std::make_shared<Tilemap>(100, 20, font->tileset);
  // The last argument decides whether the tile map becomes a child of the field. With false the
  // caller keeps the map to itself, which lets several fields share it.
  auto one = BitmapTextField::create(font, "ab", true, shared, false);
  auto two = BitmapTextField::create(font, "c", true, shared, false);
  EXPECT_EQ(one->get_numChildren(), 0);
  // Each field adds two entries, its border container and its glyph container. The glyph tiles sit
  // inside those and are not counted.
  ASSERT_EQ(shared->get_numTiles(), 4);
  EXPECT_EQ(shared->getTileAt(0), one->borderTileContainer);  // borders behind glyphs
  EXPECT_EQ(shared->getTileAt(1), one->glyphTileContainer);
  EXPECT_EQ(shared->getTileAt(2), two->borderTileContainer);
  EXPECT_EQ(one->glyphTileContainer->get_numTiles(), 2) << "drawn at once";
  EXPECT_TRUE(one->smoothing);

  auto own = std::make_shared<Tilemap>(100, 20, font->tileset);
  auto child = BitmapTextField::create(font, "a", false, own);
  EXPECT_EQ(child->getChildAt(0), own);

  // Without a map of its own the field draws into the font's map, and does not take that one as a
  // child.
  auto onFont = BitmapTextField::create(font, "a");
  EXPECT_EQ(onFont->tilemap, font->tilemap);
  EXPECT_EQ(onFont->get_numChildren(), 0);

  EXPECT_EQ(bitmapFont::toString(TextBorderStyle::OUTLINE_FAST), "TextBorderStyle.OUTLINE_FAST");
  EXPECT_EQ(bitmapFont::toString(TextBorderStyle::NONE), "TextBorderStyle.NONE");
}

TEST(BitmapTextFieldDraw, DisposeReleasesTheContainersAndLeavesTheTileMap) {
  auto font = tenFont();
  auto shared = std::make_shared<Tilemap>(100, 20, font->tileset);
  auto gone = BitmapTextField::create(font, "ab", true, shared, true);
  auto kept = BitmapTextField::create(font, "c", true, shared, false);
  // This extra pointer keeps the container alive past dispose, so that its emptied state can still
  // be read.
  auto glyphs = gone->glyphTileContainer;
  gone->dispose();

  EXPECT_TRUE(gone->isDisposed());
  EXPECT_FALSE(gone->updateImmediately);
  EXPECT_EQ(gone->get_font(), nullptr);
  EXPECT_FALSE(gone->get_text().has_value());
  EXPECT_EQ(gone->glyphTileContainer, nullptr);
  EXPECT_EQ(gone->borderTileContainer, nullptr);
  EXPECT_EQ(glyphs->get_numTiles(), 0);
  EXPECT_EQ(gone->getChildAt(0), shared) << "the tile map stays";
  // Only the two containers of the disposed field leave the shared map; those of the other field
  // move up to indices 0 and 1.
  ASSERT_EQ(shared->get_numTiles(), 2);
  EXPECT_EQ(shared->getTileAt(1), kept->glyphTileContainer);

  // Nothing after it draws or fails.
  gone->set_text("xyz");
  // Together with the text set just before, this would normally start a draw, but the font and
  // both containers are already gone.
  gone->set_updateImmediately(true);
  gone->forceGraphicUpdate();
  gone->move(3, 3);
  gone->updateAlpha(0.5);
  gone->fadeIn(0.5);
  gone->dispose();
  EXPECT_FALSE(gone->fading());
  EXPECT_EQ(shared->get_numTiles(), 2);
}

// --- fades, on the headless application's frames ---

class BitmapTextFieldFade : public ::testing::Test {
 protected:
  std::vector<double> glyphAlphas() const {
    std::vector<double> out;
    for (const auto& t : field->glyphTileContainer->tiles()) out.push_back(t->get_alpha());
    return out;
  }
  // The fade runs from a listener on the stage, so this tells whether one is still registered.
  bool stageListens() const { return app.stage()->hasEventListener(platform::events::Event::ENTER_FRAME); }

  // Members are built in the order of declaration and destroyed in reverse, so the application
  // exists before the field and outlives it.
  Application app{Application::headlessConfig()};
  std::shared_ptr<BitmapTextField> field =
      fieldWith("abc", [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::SHADOW); });
};

// A step of 0.25 takes four frames for each glyph, twelve for three. Multiples of 0.25 are exact
// in binary, so the alphas can be compared for equality.
TEST_F(BitmapTextFieldFade, FadeInRaisesOneGlyphAtATimeAndStopsOnTheLast) {
  field->fadeIn(0.25);
  // All glyphs are hidden by the call itself, before the first frame.
  EXPECT_EQ(glyphAlphas(), (std::vector<double>{0, 0, 0}));
  EXPECT_TRUE(stageListens());
  const std::vector<std::vector<double>> frames = {
      {0.25, 0, 0}, {0.5, 0, 0}, {0.75, 0, 0}, {1, 0, 0},           // frames 1–4: glyph 0
      {1, 0.25, 0}, {1, 0.5, 0}, {1, 0.75, 0}, {1, 1, 0},           // 5–8: glyph 1
      {1, 1, 0.25}, {1, 1, 0.5}, {1, 1, 0.75}, {1, 1, 1}};          // 9–12: glyph 2
  // The fade has to be running before every step, including the twelfth, and to end within that
  // step rather than one frame later.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_TRUE(field->fading());
    app.stepFrame();
    EXPECT_EQ(glyphAlphas(), frames[i]);
    for (int g = 0; g < 3; ++g)  // the border copy follows its glyph
      EXPECT_EQ(field->borderTileContainer->getTileAt(g)->get_alpha(), frames[i][g]);
  }
  EXPECT_FALSE(field->fading());
  EXPECT_EQ(field->fadeIncr, 0);
  EXPECT_FALSE(stageListens());
}

// Fading out starts from the alphas as drawn and needs two frames for each glyph at 0.5; a glyph
// starts only when the one before it has reached 0.
TEST_F(BitmapTextFieldFade, FadeOutLowersTheGlyphsInTurn) {
  field->fadeOut(0.5);
  const std::vector<std::vector<double>> frames = {{0.5, 1, 1}, {0, 1, 1}, {0, 0.5, 1},
                                                   {0, 0, 1},   {0, 0, 0.5}, {0, 0, 0}};
  for (const auto& expected : frames) {
    app.stepFrame();
    EXPECT_EQ(glyphAlphas(), expected);
  }
  EXPECT_FALSE(field->fading());
}

TEST_F(BitmapTextFieldFade, AFadeWithNothingToChangeStops) {
  struct Case {
    const char* name;
    std::function<void(BitmapTextField&)> start;
  };
  const Case cases[] = {
      {"fade-in of an empty text",
       [](BitmapTextField& f) {
         f.set_text("");
         f.fadeIn(0.25);
       }},
      {"fade-in after a redraw showed every glyph",
       [](BitmapTextField& f) {
         // The fade hides the glyphs and the redraw puts them back to 1, so the next frame finds
         // none left to raise.
         f.fadeIn(0.25);
         f.forceGraphicUpdate();
       }},
      {"a zero step", [](BitmapTextField& f) { f.fadeIn(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one field, and the first leaves it without text.
    field->set_text("abc");
    c.start(*field);
    app.stepFrame();
    EXPECT_FALSE(field->fading());
    EXPECT_FALSE(stageListens());
  }
}

// The first frame brings glyph 0 to 0.5, the new text resets it to 1, and the next frame lowers it
// to 0.5 again. Without the reset it would be at 0.
TEST_F(BitmapTextFieldFade, ARedrawDuringAFadeOutGoesOnFromFullAlpha) {
  field->fadeOut(0.5);
  app.stepFrame();
  field->set_text("ab");
  app.stepFrame();
  EXPECT_EQ(glyphAlphas(), (std::vector<double>{0.5, 1}));
  EXPECT_TRUE(field->fading());
}

TEST_F(BitmapTextFieldFade, DisposeStopsARunningFade) {
  field->fadeIn(0.25);
  field->fadeIn(0.5);  // a second start keeps one registration
  app.stepFrame();
  // One frame moves by the later step, 0.5. A second registration would have applied it twice and
  // reached 1.
  EXPECT_EQ(glyphAlphas(), (std::vector<double>{0.5, 0, 0}));
  field->dispose();
  EXPECT_FALSE(field->fading());
  EXPECT_FALSE(stageListens());
  // Capturing starts after dispose, so a trace could only come from a fade still running on the
  // released field.
  platform::system::TraceCapture traces;
  app.runFrames(3);
  EXPECT_TRUE(traces.records().empty());
}

}  // namespace bitmap_text_draw_test
