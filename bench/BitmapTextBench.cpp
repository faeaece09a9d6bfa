// Bitmap text against the platform's own text: changing a 40-character field's text (laid out and its
// tiles rebuilt at once) beside a platform TextField given the same text and rasterised again with
// FreeType and Cairo; and a headless frame of 500 twenty-character fields sharing one tile map beside a
// plain tile map of the same 10,000 glyph tiles. "ratio" counters compare the two sides run in turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.hpp"
#include "HeadlessRenderer.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/text/TextField.hpp"

using bitmapFont::BitmapFont;
using bitmapFont::BitmapTextField;
using namespace platform::display;

namespace {

constexpr int kWidth = 512, kHeight = 288;

// Codes 33–126 as 6 × 10 glyphs with a few pixels each, advancing 7; space 4; line height 12.
std::shared_ptr<BitmapFont> benchFont() {
  constexpr int kCols = 16;
  auto page = std::make_shared<BitmapData>(kCols * 8, 8 * 12, true, 0);
  auto font = BitmapFont::create("bench", page);
  for (int code = 33; code < 127; ++code) {
    const int i = code - 33;
    const platform::geom::Rectangle rect(i % kCols * 8, i / kCols * 12, 6, 10);
    page->fillRect({rect.x + code % 3, rect.y + 2, 3, 6}, 0xFFFFFFFF);
    font->addGlyphFrame(code, rect, 0, 1, 7);
  }
  font->lineHeight = 12;
  font->spaceWidth = 4;
  return font;
}

const std::string kTexts[2] = {"Score 001234 - Lives 3 - Level 07 (Cave)", "Score 001240 - Lives 2 - Level 07 [Cave]"};

void textFieldRound(platform::text::TextField& tf, std::int64_t i) {
  tf.set_text(kTexts[i % 2]);
  benchmark::DoNotOptimize(tf.rasterize());
}

void bitmapFieldRound(BitmapTextField& field, std::int64_t i) { field.set_text(kTexts[i % 2]); }

std::shared_ptr<BitmapTextField> fortyCharacterField(const std::shared_ptr<BitmapFont>& font) {
  auto map = std::make_shared<Tilemap>(kWidth, kHeight, font->tileset);
  return BitmapTextField::create(font, kTexts[1], true, map, true);
}

// The allocations left are the glyph tiles (one each).
void BM_BitmapText_SetText40(benchmark::State& state) {
  auto field = fortyCharacterField(benchFont());
  std::int64_t i = 0;
  bitmapFieldRound(*field, i++);
  bench::AllocScope allocs;
  for (auto _ : state) bitmapFieldRound(*field, i++);
  allocs.report(state);
  state.counters["tiles"] = field->glyphTileContainer->get_numTiles();
}
BENCHMARK(BM_BitmapText_SetText40)->Unit(benchmark::kMicrosecond);

void BM_BitmapText_PlatformTextFieldSetText40(benchmark::State& state) {
  auto tf = std::make_shared<platform::text::TextField>();
  tf->set_width(400);
  tf->set_height(20);
  std::int64_t i = 0;
  textFieldRound(*tf, i++);
  for (auto _ : state) textFieldRound(*tf, i++);
}
BENCHMARK(BM_BitmapText_PlatformTextFieldSetText40)->Unit(benchmark::kMicrosecond);

// Both in turn, 200 changes each per iteration; "ratio" is the platform's time over the bitmap field's.
void BM_BitmapText_SetText40Ratio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto field = fortyCharacterField(benchFont());
  auto tf = std::make_shared<platform::text::TextField>();
  tf->set_width(400);
  tf->set_height(20);
  double bitmap = 0, platformText = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < 200; ++k) bitmapFieldRound(*field, rounds + k);
    const auto t1 = Clock::now();
    for (int k = 0; k < 200; ++k) textFieldRound(*tf, rounds + k);
    const auto t2 = Clock::now();
    rounds += 200;
    bitmap += std::chrono::duration<double>(t1 - t0).count();
    platformText += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["bitmap_us"] = bitmap * 1e6 / double(rounds);
  state.counters["textfield_us"] = platformText * 1e6 / double(rounds);
  state.counters["ratio"] = bitmap > 0 ? platformText / bitmap : 0;
}
BENCHMARK(BM_BitmapText_SetText40Ratio)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// --- frames ---

using benchsupport::headlessRenderer;

// 500 fields of 20 characters in one shared tile map (placed with move, 4 columns of 125 rows, all inside
// the map), and a plain tile map holding the same 10,000 glyph tiles at the same places, without containers.
struct TextScene {
  std::shared_ptr<BitmapFont> font = benchFont();
  std::shared_ptr<Sprite> fieldsRoot = std::make_shared<Sprite>();
  std::shared_ptr<Sprite> plainRoot = std::make_shared<Sprite>();
  std::shared_ptr<Tilemap> shared = std::make_shared<Tilemap>(kWidth, kHeight, font->tileset);
  std::shared_ptr<Tilemap> plain = std::make_shared<Tilemap>(kWidth, kHeight, font->tileset);
  std::vector<std::shared_ptr<BitmapTextField>> fields;

  TextScene() {
    fieldsRoot->addChild(shared);
    plainRoot->addChild(plain);
    for (int f = 0; f < 500; ++f) {
      std::string text;
      for (int c = 0; c < 20; ++c) text += static_cast<char>(33 + (f * 7 + c * 3) % 94);
      auto field = BitmapTextField::create(font, text, true, shared, false);
      field->move(f % 4 * 120, f / 4 * 2);
      fields.push_back(field);
      for (const auto& t : field->glyphTileContainer->tiles())
        plain->addTile(std::make_shared<Tile>(t->get_id(), t->get_x() + (f % 4) * 120, t->get_y() + (f / 4) * 2));
    }
  }
};

void renderFrame(platform::render::Renderer& renderer, const Sprite& root) {
  auto frame = renderer.renderToNewBitmap(root, kWidth, kHeight, 0xFF000000);
  benchmark::DoNotOptimize(frame);
}

// arg 0: the 500 fields; arg 1: the plain tile map.
void BM_BitmapText_Frame(benchmark::State& state) {
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  TextScene scene;
  const Sprite& root = state.range(0) == 0 ? *scene.fieldsRoot : *scene.plainRoot;
  renderFrame(*renderer, root);
  for (auto _ : state) renderFrame(*renderer, root);
  state.counters["quads"] = renderer->lastStats().quads;
  state.counters["drawCalls"] = renderer->lastStats().drawCalls;
}
BENCHMARK(BM_BitmapText_Frame)->ArgName("plain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both frames in turn; "ratio" is the fields' frame time over the plain one's.
void BM_BitmapText_FrameRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto* renderer = headlessRenderer(state);
  if (!renderer) return;
  TextScene scene;
  renderFrame(*renderer, *scene.fieldsRoot);
  renderFrame(*renderer, *scene.plainRoot);
  double fields = 0, plain = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    renderFrame(*renderer, *scene.fieldsRoot);
    const auto t1 = Clock::now();
    renderFrame(*renderer, *scene.plainRoot);
    const auto t2 = Clock::now();
    fields += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["fields_ms"] = fields * 1000 / n;
  state.counters["plain_ms"] = plain * 1000 / n;
  state.counters["ratio"] = plain > 0 ? fields / plain : 0;
}
BENCHMARK(BM_BitmapText_FrameRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
