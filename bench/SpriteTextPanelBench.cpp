// The sprite editor's text tool within one 60 Hz frame (16.7 ms): a keystroke in the text tool's panel on a
// 1024 x 1024 edit buffer (the label laid out again, the buffer erased, the label drawn into it through the
// renderer and the colour filter run over it).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessRenderer.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/TextPanel.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/TextArea.hpp"

namespace {

constexpr int kTextBenchSide = 1024;

// A font made in code: every printable code a 12 x 14 glyph of a white page.
void textBenchFont(const std::string& name) {
  auto page = std::make_shared<platform::display::BitmapData>(256, 256, true, 0xFFFFFFFF);
  auto font = bitmapFont::BitmapFont::create(name, page);
  font->lineHeight = 40;
  font->size = 40;
  font->spaceWidth = 10;
  for (int code = 33; code < 127; ++code)
    font->addGlyphFrame(code, platform::geom::Rectangle((code % 16) * 16, (code / 16) * 16, 12, 14), 0, 0, 13);
  ui::BitmapLabel::fontCache[name] = font;
}

void BM_SpriteTextPanelKeystroke(benchmark::State& state) {
  auto* renderer = benchsupport::headlessRenderer(state);
  if (!renderer) return;
  platform::system::TraceCapture quiet;
  auto stage = benchsupport::editorStage();
  auto overlay = benchsupport::overlayOn(*stage);
  const auto previous = platform::render::Renderer::installBitmapDrawer();
  RunState::setCellSize(32);
  textBenchFont(ui::imageeditor::v2::TextPanel::DEFAULT_FONT);
  auto holder = std::make_shared<platform::display::Sprite>();
  overlay->addChild(holder);
  auto canvas = ui::imageeditor::v2::EditableBitmap2::create(
      holder, std::make_shared<platform::display::BitmapData>(kTextBenchSide, kTextBenchSide, true, 0xFF336699));
  auto dragger = std::make_shared<platform::display::Sprite>();
  holder->addChild(dragger);
  auto panel = ui::imageeditor::v2::TextPanel::create(overlay, dragger, canvas, 0, 0);
  panel->fontSize->set_value(3);
  panel->updateFontSize();
  std::string text = "HELLO WORLD";
  for (auto _ : state) {
    text.push_back(static_cast<char>('A' + text.size() % 26));
    if (text.size() > 60) text.resize(11);
    panel->labelValue->set_text(text);
    panel->labelValue->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
    quiet.clear();
  }
  if (canvas->bufferData->getColorBoundsRect(0xFF000000, 0, false).isEmpty())
    state.SkipWithError("the text drew nothing");
  panel->close();
  platform::display::BitmapData::setDisplayObjectDrawer(previous);
  platform::system::Resets::runAll();
}

}  // namespace

BENCHMARK(BM_SpriteTextPanelKeystroke)->Unit(benchmark::kMillisecond);
