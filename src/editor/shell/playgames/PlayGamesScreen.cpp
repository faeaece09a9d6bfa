/*
 * Builds a row of game pages and scrolls it as one strip by changing its own x. A press starts a
 * stage-wide drag, the frame handler measures the speed while it lasts, and after the release the
 * same handler carries the strip on with that speed. Both phases share velocity, dragging and
 * loadable, and loadable decides whether a page's click is passed on. The stage listeners exist
 * between setup and cleanup, while the pages and their click listeners are made earlier, in
 * create.
 */
#include "editor/shell/playgames/PlayGamesScreen.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "editor/shell/playgames/LoadGameEvent.hpp"
#include "editor/shell/playgames/PlayGamesPage.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Clock.hpp"
#include "platform/tween/Tween.hpp"

namespace ui::playgames {

using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

namespace {
double carouselNow() { return platform::system::Clock::getTimer() / 1000.0; }
}  // namespace

std::shared_ptr<PlayGamesScreen> PlayGamesScreen::create(bool mine) {
  auto screen = std::make_shared<PlayGamesScreen>();
  screen->mine = mine;
  screen->build();
  return screen;
}

void PlayGamesScreen::build() {
  set_name(mine ? "myGamesScreen" : "playGamesScreen");
  finalPad = std::make_shared<platform::display::Shape>();
  for (std::int32_t i = 0; i < PAGES; ++i) addPage(i, mine);
  set_x(-margin);
  finalPad->get_graphics().beginFill(0x000000, 1);
  finalPad->get_graphics().drawRect(0, 0, FINAL_PAD_WIDTH, RunState::HEIGHT);
  finalPad->get_graphics().endFill();
  finalPad->set_alpha(0.45);
  addChild(finalPad);
  // The shade starts where three widths of the first page end, and being added last it lies above
  // the pages.
  finalPad->set_x(pages.front()->get_width() * PAGES);
}

void PlayGamesScreen::addPage(std::int32_t index, bool mineOnly) {
  auto page = PlayGamesPage::create(index, mineOnly);
  // The page must be created before this line, because making it is what writes calcWidth.
  page->set_x(index * PlayGamesPage::calcWidth);
  addChild(page);
  pages.push_back(page);
  page->addEventListener(PlayGamesPage::LOAD_GAME, Listener::method(this, &PlayGamesScreen::loadGame));
}

void PlayGamesScreen::setup() {
  const auto stage = get_stage();
  if (!stage) return;
  // Remembered so that cleanup can unhook the same stage even after the carousel has been taken
  // off it.
  stage_ = stage;
  stage->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &PlayGamesScreen::onMouseDown));
  stage->addEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &PlayGamesScreen::onMouseUp));
  stage->addEventListener(Event::ENTER_FRAME, Listener::method(this, &PlayGamesScreen::tick));
}

void PlayGamesScreen::cleanup() {
  const auto stage = stage_.lock();
  if (stage) {
    stage->removeEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &PlayGamesScreen::onMouseDown));
    stage->removeEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &PlayGamesScreen::onMouseUp));
  }
  for (const auto& page : pages) {
    page->removeEventListener(PlayGamesPage::LOAD_GAME, Listener::method(this, &PlayGamesScreen::loadGame));
    page->cleanup();
  }
  if (stage) stage->removeEventListener(Event::ENTER_FRAME, Listener::method(this, &PlayGamesScreen::tick));
  stage_.reset();
}

std::int32_t PlayGamesScreen::totalGames() const {
  std::int32_t total = 0;
  for (const auto& page : pages) total += page->get_count();
  return total;
}

std::int32_t PlayGamesScreen::get_loadedWidth() const {
  if (pages.empty()) return 0;
  const auto& first = *pages.front();
  // One padding before each game and one after the last: 5 games of 100 with padding 10 give 110 *
  // 5 + 10 = 560.
  return (first.padding + first.thumbsize) * totalGames() + first.padding;
}

void PlayGamesScreen::tick() {
  if (totalGames() < 2) return;
  double x = get_x();
  if (!dragging) {
    const double minX = RunState::WIDTH - get_loadedWidth();
    x += velocity;
    if (x > -margin) {
      x = -margin;
      velocity = 0;
    } else if (x < minX) {
      x = minX;
      velocity = 0;
    } else {
      // Each gliding frame keeps 95% of the speed, so a speed of 10 falls under 0.1 after about 90
      // frames; then clicks open games again.
      velocity *= friction;
    }
    set_x(x);
    if (std::fabs(velocity) < 0.1) {
      velocity = 0;
      loadable = true;
    }
    return;
  }
  // Time is counted in units of 20 ms: 30 pixels in 0.04 s give dt = 2 and a speed of 15. A zero
  // dt is skipped, as it would divide by zero.
  const double dt = (carouselNow() - startT) * 50;
  if (dt != 0) {
    const double v = (x - startX) / dt;
    if (v == 0) {
      // A short pause keeps the last speed for the glide. With the count starting at 0, six still
      // frames pass and the seventh clears the speed.
      if (holdFrames > 5) {
        holdFrames = 0;
        velocity = 0;
      } else {
        ++holdFrames;
      }
    } else {
      loadable = false;
      velocity = v;
    }
  }
  startX = x;
  startT = carouselNow();
}

void PlayGamesScreen::onMouseDown() {
  startX = get_x();
  startT = carouselNow();
  const double loaded = get_loadedWidth();
  // The drag may reach x = 0, beyond the resting place at -margin; the first tick after the
  // release pulls it back.
  startDrag(false, platform::geom::Rectangle(RunState::WIDTH - loaded, 0, loaded - RunState::WIDTH, 0));
  dragging = true;
}

void PlayGamesScreen::onMouseUp() {
  stopDrag();
  dragging = false;
}

void PlayGamesScreen::loadGame(Event& event) {
  if (!loadable) return;
  platform::tween::Tween::to(std::static_pointer_cast<PlayGamesScreen>(shared_from_this()), 0.8, {{"alpha", 0}});
  dispatchEvent(event.clone());
}

}  // namespace ui::playgames
