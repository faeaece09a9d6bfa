/*
 * Times named behaviours and physics, averages them over a run of frames and draws the result as
 * an on-screen panel. Measuring is static: the begin/finish and start/end pairs add seconds to
 * running sums, and countFrame periodically has gatherResults turn them into milliseconds per
 * frame and raise resultsReady. The single instance owns the panel, whose onEnterFrame consumes
 * that flag and redraws bars, ring and texts. show builds the panel and hide detaches it, while
 * the atlas is kept for the next show.
 */
#include "util/Profiler.hpp"

#include <algorithm>
#include <cmath>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Style.hpp"

namespace util {

using platform::display::BitmapData;
using platform::display::Shape;
using platform::display::Sprite;
using platform::display::Tile;
using platform::display::Tilemap;
using platform::display::Tileset;
using platform::events::Event;
using platform::events::Listener;
using platform::geom::Rectangle;
using bitmapFont::BitmapTextField;
using com::corvix::components::Style;
namespace num = platform::system::num;

bool Profiler::enabled = false;
std::int32_t Profiler::frame = 0;
// Seconds gathered since the last gathering, by behaviour name. Entries are set to zero rather
// than erased, so names stay until resetStatics.
std::map<std::string, double> Profiler::behaviorStats;
std::vector<ProfileResult> Profiler::behaviorResults;
// Raised by gatherResults and lowered by onEnterFrame once drawn; it stays raised while the panel
// is minimized.
bool Profiler::resultsReady = false;
double Profiler::behaviorsTotal = 0;
double Profiler::physicsResults = 0;
// The one behaviour being timed now, if any; there is no stack, so different behaviours cannot
// nest.
std::optional<std::string> Profiler::profiling;
double Profiler::startTime = 0;
double Profiler::physicsStart = 0;
double Profiler::physicsElapsed = 0;
std::int32_t Profiler::entities = 0;
std::int32_t Profiler::smart = 0;
std::shared_ptr<Profiler> Profiler::_instance;

namespace {
const platform::system::ResetRegistration resetOfProfiler{"util::Profiler", &Profiler::resetInstance};
}  // namespace

namespace {

// Seconds on the platform's whole-millisecond timer.
double nowSeconds() { return platform::system::Clock::getTimer() / 1000.0; }

// Keeps as many decimals as the factor has zeros, halves going up: 2.347 with factor 100 becomes
// 234.7, then 235, then 2.35.
double roundTo(double value, double factor) { return std::floor(value * factor + 0.5) / factor; }

// The overlay's atlas, in atlas pixels at 1x; the 2x atlas doubles every rectangle.
struct AtlasRects {
  Rectangle header, plus, minus, decoration, caption, bang, dot1, dot2, dot3;
};

// The results fill AtlasRects by position, so their order must follow its fields. The coordinates
// must also match what drawAtlas paints: the plus sign, for example, is painted around (6, 68),
// the middle of its rectangle.
AtlasRects atlasRects(double s) {
  auto r = [s](double x, double y, double w, double h) { return Rectangle(x * s, y * s, w * s, h * s); };
  return {r(0, 0, 143, 26),  r(0, 62, 12, 12), r(12, 62, 12, 12), r(0, 26, 57, 24), r(0, 50, 106, 12),
          r(106, 26, 10, 11), r(0, 80, 8, 8),   r(8, 80, 8, 8),     r(16, 80, 8, 8)};
}

// A behaviour row's colour by its time: strictly above a cutoff.
std::int32_t thresholdColor(double time) {
  // The first test that passes decides, so danger takes precedence over warning.
  if (time > Profiler::DANGER_CUTOFF) return Profiler::COLOR_DANGER;
  if (time > Profiler::WARN_CUTOFF) return Profiler::COLOR_WARN;
  return Profiler::COLOR_OK;
}

// The colour constants carry no alpha, and without these top bits the bitmap would take them as
// fully transparent.
std::uint32_t opaque(std::int32_t rgb) { return 0xFF000000u | static_cast<std::uint32_t>(rgb); }

// The overlay's artwork, drawn rather than shipped: header bar, expand and collapse icons, legend, caption
// rule, warning mark and the three dots.
std::shared_ptr<BitmapData> drawAtlas(int s) {
  // Starts fully transparent, so the gaps around each piece of artwork stay see-through. The size
  // is set by the widest piece, the header at 143, and by the dots ending at 80 + 8 = 88.
  auto bd = std::make_shared<BitmapData>(143 * s, 88 * s, true, 0);
  auto fill = [&](double x, double y, double w, double h, std::uint32_t argb) {
    bd->fillRect(Rectangle(x * s, y * s, w * s, h * s), argb);
  };
  // Fills each pixel whose centre lies within the circle. At 1x the radius is 4: the corner pixel
  // is off by 3.5 both ways, 24.5 against 16, and stays clear, while offsets of 3.5 and 0.5 give
  // 12.5 and are painted.
  auto dot = [&](double x, double y, std::uint32_t argb) {
    const double r = 4.0 * s;
    for (int py = 0; py < 8 * s; ++py)
      for (int px = 0; px < 8 * s; ++px) {
        double dx = px + 0.5 - r, dy = py + 0.5 - r;
        if (dx * dx + dy * dy <= r * r) bd->setPixel32(static_cast<int>(x * s) + px, static_cast<int>(y * s) + py, argb);
      }
  };
  const std::uint32_t grey = 0xFF8A8A92, white = 0xFFFFFFFF;
  fill(0, 0, 143, 26, 0xFF1B1B1F);
  // Painted after the header's base so that the strip lies on top of it; the order of these fills
  // matters wherever they overlap.
  fill(0, 0, 143, 2, opaque(Profiler::COLOR_FPS));
  fill(8, 11, 40, 4, grey);
  fill(4, 30, 6, 6, opaque(Profiler::COLOR_PHYSICS));
  fill(4, 40, 6, 6, opaque(Profiler::COLOR_BEHAVIORS));
  fill(13, 32, 40, 2, grey);
  fill(13, 42, 40, 2, grey);
  fill(0, 52, 30, 6, opaque(Profiler::COLOR_BEHAVIORS));
  fill(0, 60, 106, 1, grey);
  fill(2, 67, 8, 2, white);  // plus
  fill(5, 64, 2, 8, white);
  fill(14, 67, 8, 2, white);  // minus
  fill(110, 27, 2, 6, opaque(Profiler::COLOR_DANGER));
  fill(110, 35, 2, 2, opaque(Profiler::COLOR_DANGER));
  dot(0, 80, opaque(Profiler::COLOR_PHYSICS));
  dot(8, 80, opaque(Profiler::COLOR_BEHAVIORS));
  dot(16, 80, 0xFF4A4A52);
  return bd;
}

}  // namespace

// --- measuring ---

const std::shared_ptr<Profiler>& Profiler::get_instance() {
  if (!_instance) _instance = std::make_shared<Profiler>();
  return _instance;
}

// The panel is hidden first because the world holds the display and the frame listener is bound to
// this object; both have to be undone while the instance still exists.
void Profiler::resetInstance() {
  if (_instance) _instance->hide();
  _instance.reset();
  resetStatics();
}

// Covers each static except the instance pointer. A static added to the class needs a line here,
// or its value leaks past a reset.
void Profiler::resetStatics() {
  enabled = false;
  frame = 0;
  behaviorStats.clear();
  behaviorResults.clear();
  resultsReady = false;
  behaviorsTotal = 0;
  physicsResults = 0;
  profiling.reset();
  startTime = 0;
  physicsStart = 0;
  physicsElapsed = 0;
  entities = 0;
  smart = 0;
}

double Profiler::now() { return nowSeconds(); }

// The averages divide by FRAMES_TO_SUM, so this has to be called once per frame for them to be
// per-frame figures.
void Profiler::countFrame() {
  if (++frame >= FRAMES_TO_SUM) {
    frame = 0;
    gatherResults();
  }
}

void Profiler::startPhysics() {
  if (enabled) physicsStart = now();
}

// Adds to the sum, so several physics steps within one frame count together.
void Profiler::endPhysics() {
  if (enabled) physicsElapsed += now() - physicsStart;
}

// Beginning the same name again keeps the first start time. Beginning another one reports an error
// and takes over, and the time of the unfinished one is lost. Unlike the physics pair, this does
// not consult `enabled`.
void Profiler::beginBehavior(const std::string& name) {
  if (profiling && *profiling == name) return;
  if (profiling) TRACE("Error! started new profile '" + name + "' before completing previous: " + *profiling);
  profiling = name;
  startTime = now();
}

// Must follow a beginBehavior. With the wrong name no time is credited to anyone, yet the open
// measurement is closed so that the next begin starts afresh.
void Profiler::finishBehavior(const std::string& name) {
  if (name != *profiling)
    TRACE("Error! ending the wrong profile: " + name + " vs " + *profiling);
  else
    behaviorStats[name] += now() - startTime;
  profiling.reset();
}

void Profiler::gatherResults() {
  std::vector<ProfileResult> records;
  records.reserve(behaviorStats.size());
  // Total seconds become average milliseconds per frame, to two decimals.
  for (const auto& [name, seconds] : behaviorStats)
    records.push_back({name, roundTo(seconds * 1000 / FRAMES_TO_SUM, 100)});
  // Slowest first, so the rows that fit are the costliest; equal times keep the map's alphabetical
  // order.
  std::stable_sort(records.begin(), records.end(),
                   [](const ProfileResult& a, const ProfileResult& b) { return a.time > b.time; });

  double total = 0;
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (k < static_cast<std::size_t>(MAX_RESULTS)) {
      // Rows beyond this gathering's count keep what an earlier one left; the overlay skips those at 0.
      if (k < behaviorResults.size())
        behaviorResults[k] = records[k];
      else
        behaviorResults.push_back(records[k]);
    }
    // Outside the row limit on purpose: the total covers the behaviours that get no row as well.
    total += records[k].time;
  }
  for (auto& entry : behaviorStats) entry.second = 0;

  physicsResults = roundTo(physicsElapsed * 1000 / FRAMES_TO_SUM, 1000);
  physicsElapsed = 0;
  behaviorsTotal = roundTo(total, 1000);
  // Raised last, when rows and totals belong to the same gathering.
  resultsReady = true;
}

// The caller keeps the start value and passes it to markEnd, so these spans may overlap or nest
// without touching the behaviour timings.
double Profiler::markStart() { return nowSeconds(); }

void Profiler::markEnd(double start, const std::string& label) {
  // Both times are whole milliseconds in seconds; rounding to microseconds drops the float noise of the
  // subtraction (7.00000000000012 becomes 7).
  TRACE(label + " in " + num::numberToString(roundTo((nowSeconds() - start) * 1000, 1000)) + "ms");
}

// --- the overlay ---

Profiler::Profiler() = default;
Profiler::~Profiler() = default;

void Profiler::show() {
  if (visible) return;
  reset();
  // A display left from an earlier show means the atlas exists, so the panel is rebuilt from it
  // without drawing the artwork again.
  if (display) {
    onTilemapReady(nullptr);
    return;
  }
  if (!Config::get_isWeb()) return;
  // The atlas artwork is drawn in code for the screen density, so the overlay needs no packaged file.
  atlas = drawAtlas(RunState::screenDensity >= 2.0 ? 2 : 1);
  onTilemapReady(nullptr);
}

// Being visible implies that the display exists, which is why it is used unchecked. It is kept
// afterwards, and show relies on that.
void Profiler::hide() {
  if (!visible) return;
  if (auto world = game::World::_instance) world->removeChild(display);
  display->removeEventListener(Event::ENTER_FRAME, Listener::method(this, &Profiler::onEnterFrame));
  visible = false;
}

// Zeroed rows are skipped when drawing, so a reopened panel shows no stale times before the next
// gathering.
void Profiler::reset() {
  minimized = false;
  for (auto& entry : behaviorStats) entry.second = 0;
  for (auto& result : behaviorResults) result.time = 0;
}

void Profiler::onTilemapReady(Event* /*event*/) {
  if (!atlas) {
    TRACE("ERROR - profiler atlas missing, overlay not built");
    return;
  }
  // Must agree with the density test in show that chose the atlas size. A 2x atlas is placed at
  // half scale, so the header's 286 pixels still cover 143 units and the layout is the same for
  // both.
  const bool small = RunState::screenDensity < 2.0;
  const double tileScale = small ? 1.0 : 0.5;
  auto tileset = std::make_shared<Tileset>(atlas);

  display = std::make_shared<Sprite>();
  bg = std::make_shared<Shape>();
  drawBG(MAXIMIZED);
  bg->set_alpha(0.6);
  display->addChild(bg);

  auto tiles = std::make_shared<Tilemap>(PANEL_WIDTH, RunState::HEIGHT, tileset);
  display->addChild(tiles);

  const AtlasRects rects = atlasRects(small ? 1 : 2);
  // Creates one tile in the shared tilemap and returns it, so that callers can keep those they
  // later move or hide.
  auto place = [&](int id, double x, double y, bool shown) {
    auto tile = std::make_shared<Tile>(id, x, y, tileScale, tileScale);
    tile->set_visible(shown);
    tiles->addTile(tile);
    return tile;
  };
  headerTile = place(tileset->addRect(rects.header), 0, 0, true);
  plus = place(tileset->addRect(rects.plus), 120, 7, false);
  minus = place(tileset->addRect(rects.minus), 119, 7, true);
  place(tileset->addRect(rects.decoration), 60, 42, true);
  behaviorTile = place(tileset->addRect(rects.caption), 5, topLine + 120, false);
  const int bangId = tileset->addRect(rects.bang);
  const int dotIds[3] = {tileset->addRect(rects.dot1), tileset->addRect(rects.dot2), tileset->addRect(rects.dot3)};

  dots1.clear();
  dots2.clear();
  dots3.clear();
  // Each position on the ring gets three tiles, one per colour, all hidden at the origin until
  // drawGraph places them and shows one of the three.
  std::vector<std::shared_ptr<Tile>>* rings[3] = {&dots1, &dots2, &dots3};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < DOT_COUNT; ++k) rings[r]->push_back(place(dotIds[r], 0, 0, false));

  display->set_mouseEnabled(false);
  charts = std::make_shared<Sprite>();
  display->addChild(charts);

  bangs.clear();
  // There is always one mark per possible row, which lets onEnterFrame index this list without a
  // size check.
  for (int i = 0; i < MAX_RESULTS; ++i) bangs.push_back(place(bangId, 7, topLine + 140 + LINE_H * i + 4, false));
  // The texts above the bars, when the theme's font is there to draw them.
  if (makeLabels()) display->addChild(textMap);

  game::World::get_instance()->addChild(display);
  display->addEventListener(Event::ENTER_FRAME, Listener::method(this, &Profiler::onEnterFrame));
  visible = true;

  // Added last so that it lies above the other children. Its area is the strip that remains when
  // minimized, so the same place toggles the panel in both states; zero alpha keeps it unseen.
  toggle = std::make_shared<Sprite>();
  auto& g = toggle->get_graphics();
  g.beginFill(0xFF0000);
  g.drawRect(0, 0, PANEL_WIDTH, SHORT);
  g.endFill();
  toggle->set_alpha(0);
  display->addChild(toggle);
  toggle->addEventListener(platform::events::MouseEvent::CLICK, Listener::method(this, &Profiler::onClick));
}

bool Profiler::makeLabels() {
  textMap.reset();
  // Everything is cleared before the font is looked up, so a failure leaves null labels, which
  // setLabel ignores, and not ones from an earlier panel.
  fpsLabel = entitiesLabel = viewLabel = physicsLabel = behaviorTotalLabel = nullptr;
  behaviorLabels.clear();
  // Differs from any count from zero up, which forces the first frame to write the text.
  shownSmart = -1;
  const auto it = ui::BitmapLabel::fontCache.find(Style::BITMAP_FONT);
  const auto font = it == ui::BitmapLabel::fontCache.end() ? nullptr : it->second;
  if (!font || font->isDisposed()) {
    TRACE("ERROR - profiler font not loaded: " + Style::BITMAP_FONT + "; the overlay shows no texts");
    return false;
  }
  textMap = std::make_shared<Tilemap>(WIDTH, HEIGHT, font->tileset);
  const auto make = [&](const std::string& text, std::int32_t x, std::int32_t y, std::optional<std::int32_t> color) {
    auto label = BitmapTextField::create(font, text, true, textMap, false);
    label->set_size(Style::BITMAP_FONT_SIZE);
    label->move(x, y);
    if (color) label->set_textColor(static_cast<std::uint32_t>(*color));
    return label;
  };
  fpsLabel = make("60", 32, 46, COLOR_FPS);
  fpsLabel->set_alignment("center");
  entitiesLabel = make("Total Objects: " + std::to_string(entities), MARGIN, topLine + LINE_H, COLOR_FPS);
  viewLabel = make("", MARGIN, topLine + 2 * LINE_H, COLOR_FPS);
  physicsLabel = make("", MARGIN, topLine + 3 * LINE_H, COLOR_PHYSICS);
  behaviorTotalLabel = make("", MARGIN, topLine + 4 * LINE_H, COLOR_BEHAVIORS);
  // Created without a colour because each row is coloured by its time when results arrive.
  for (int i = 0; i < MAX_RESULTS; ++i) behaviorLabels.push_back(make("", 12, topLine + 140 + LINE_H * i, std::nullopt));
  return true;
}

void Profiler::setLabel(const std::shared_ptr<BitmapTextField>& label, const std::string& text) {
  if (label) label->set_text(text);
}

void Profiler::onEnterFrame(Event& /*event*/) {
  if (!display) return;
  ++frames;
  const std::int32_t nowMs = platform::system::Clock::getTimer();
  const std::int32_t elapsed = num::sub(nowMs, fpsStartTime);
  // The rate is taken over at least a second and divided by the true elapsed time: 31 frames in
  // 1016 ms give 30.51, rounded to 31.
  if (elapsed >= 1000) {
    fps = num::toInt(std::floor(frames * 1000.0 / elapsed + 0.5));
    frames = 0;
    fpsStartTime = nowMs;
    setLabel(fpsLabel, std::to_string(fps));
  }

  // While minimized the flag is left raised, so results gathered meanwhile are drawn on the first
  // frame after the panel is restored.
  if (resultsReady && !minimized) {
    resultsReady = false;
    charts->get_graphics().clear();
    setLabel(entitiesLabel, "Total Objects: " + std::to_string(entities));
    setLabel(physicsLabel, "Physics: " + num::numberToString(physicsResults) + " ms");
    setLabel(behaviorTotalLabel, "Behaviors: " + num::numberToString(behaviorsTotal) + " ms");

    double lastY = 0;
    for (int i = 0; i < MAX_RESULTS; ++i) {
      // There may be fewer results than rows, and no labels at all without a font; both cases
      // become null and the row is still processed.
      const ProfileResult* r = i < static_cast<int>(behaviorResults.size()) ? &behaviorResults[i] : nullptr;
      const auto label = i < static_cast<int>(behaviorLabels.size()) ? behaviorLabels[i] : nullptr;
      if (r && r->time > 0) {
        setLabel(label, r->name + " " + num::numberToString(r->time) + " ms");
        if (label) colorPerThreshold(*label, r->time);
        bangs[i]->set_visible(r->time > DANGER_CUTOFF);
        const double y = topLine + 140 + LINE_H * i + 18;
        // A bar is full at 5 ms: 2.5 ms gives 59 units and 10 ms is capped at 118. CHART_MIN keeps
        // very short times visible.
        const double w = std::min(118.0, std::max(static_cast<double>(CHART_MIN), r->time / 5 * 118));
        auto& g = charts->get_graphics();
        // The row's colour, also when there are no labels to take it from.
        g.lineStyle(1, static_cast<std::uint32_t>(thresholdColor(r->time)));
        g.moveTo(14, y);
        g.lineTo(14 + w, y);
        lastY = y;
      } else {
        bangs[i]->set_visible(false);
        setLabel(label, "");
      }
    }
    // The background ends just below the lowest bar drawn; zero means that no row had any time.
    if (lastY > 0) {
      drawBG(num::toInt(lastY) + MARGIN);
      behaviorTile->set_visible(true);
    } else {
      drawBG(MAXIMIZED);
      behaviorTile->set_visible(false);
    }
    // Half a turn stands for 5 ms. Physics at 2.5 ms ends at 90 degrees, and 5 ms of behaviours on
    // top brings the second angle to 270.
    drawGraph(physicsResults / 5 * 180, physicsResults / 5 * 180 + behaviorsTotal / 5 * 180);
  }
  // Apart from the results block, so the count follows changes at once and the text is rebuilt
  // only when it differs.
  if (!minimized && smart != shownSmart) {
    shownSmart = smart;
    setLabel(viewLabel, "Smart Objects: " + std::to_string(smart));
  }
}

void Profiler::colorPerThreshold(BitmapTextField& label, double time) {
  label.set_textColor(static_cast<std::uint32_t>(thresholdColor(time)));
}

void Profiler::drawGraph(double physicsAngle, double totalAngle) {
  // Nothing to draw on before the rings are built.
  if (dots1.size() < static_cast<std::size_t>(DOT_COUNT)) return;
  const double toRad = 0.0174532925;
  // Angles start at the top of the ring rather than at the right, and run clockwise because y
  // grows downwards.
  const double offset = -90 * toRad;
  const double p = physicsAngle * toRad + offset;
  const double t = totalAngle * toRad + offset;
  const double step = 6.28318530718 / DOT_COUNT;
  double a = offset;
  for (int i = 0; i < DOT_COUNT; ++i) {
    dots1[i]->set_visible(false);
    dots2[i]->set_visible(false);
    dots3[i]->set_visible(false);
    // Physics claims the dots before its angle, behaviours those up to the total, and the rest
    // take the neutral colour. The 0.1 radian margin means a dot changes only once the angle is
    // past it, so zero times leave the whole ring neutral.
    const auto& chosen = p > a + 0.1 ? dots1[i] : (t >= a + 0.1 ? dots2[i] : dots3[i]);
    chosen->set_x(28 + CIRCLE_SIZE * std::cos(a));
    chosen->set_y(50 + CIRCLE_SIZE * std::sin(a));
    chosen->set_visible(true);
    a += step;
  }
}

void Profiler::drawBG(std::int32_t h) {
  if (!bg) return;
  auto& g = bg->get_graphics();
  // Without clearing, each redraw would stack another translucent layer, and a shorter panel would
  // leave the taller one showing.
  g.clear();
  g.beginFill(0x000000);
  g.moveTo(0, 0);
  g.lineTo(PANEL_WIDTH, 0);
  g.lineTo(PANEL_WIDTH, h);
  // Rounds the lower right corner by 10 units, so the panel reaches 10 units below the height
  // asked for.
  g.curveTo(PANEL_WIDTH, h + 10, PANEL_WIDTH - 10, h + 10);
  g.lineTo(0, h + 10);
  g.lineTo(0, 0);
  g.endFill();
}

void Profiler::onClick(Event& /*event*/) {
  if (!display) return;
  minimized = !minimized;
  plus->set_visible(minimized);
  minus->set_visible(!plus->get_visible());
  TRACE(std::string("Profiler Toggle - minimized: ") + (minimized ? "true" : "false"));
  if (minimized) {
    behaviorTile->set_visible(false);
    drawBG(SHORT);
    charts->get_graphics().clear();
    // The frame rate label is not in this list and goes on updating while minimized.
    for (const auto& label : {entitiesLabel, physicsLabel, behaviorTotalLabel, viewLabel}) setLabel(label, "");
    for (const auto& label : behaviorLabels) setLabel(label, "");
    // Forces the smart object text to be written again on the first frame after restoring; the
    // other texts return with the next results drawn.
    shownSmart = -1;
  } else {
    drawBG(MAXIMIZED);
  }
}

}  // namespace util
