/*
 * Shows a welcome panel over the grid and ties it to the grid's modal lock. A single shared
 * instance builds the panel on the first welcome() and reuses it afterwards. A click on the panel
 * runs stopRunning(), which undoes what welcome() did.
 */
#include "ui/Tutorial.hpp"

#include "app/Grid.hpp"
#include "app/RunState.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/text/TextField.hpp"
#include "platform/text/TextFormat.hpp"

namespace ui {

using com::corvix::components::Style;

namespace {
constexpr double PANEL_W = 320;
constexpr double PANEL_H = 120;
}  // namespace

std::shared_ptr<Tutorial> Tutorial::_instance;

namespace {
const platform::system::ResetRegistration resetOfTutorial{"ui::Tutorial", &Tutorial::reset};
}  // namespace

std::shared_ptr<Tutorial> Tutorial::get_instance() {
  if (!_instance) _instance = std::make_shared<Tutorial>();
  return _instance;
}

// Drops only the static reference; the next get_instance() makes a new tutorial.
void Tutorial::reset() { _instance = nullptr; }

Tutorial::Tutorial() { set_name("tutorial"); }

void Tutorial::buildPanel() {
  panel_ = std::make_shared<platform::display::Sprite>();
  auto& g = panel_->get_graphics();
  g.beginFill(static_cast<std::uint32_t>(Style::BACKGROUND));
  g.drawRoundRect(0, 0, PANEL_W, PANEL_H, 10, 10);
  g.endFill();
  auto text = std::make_shared<platform::text::TextField>();
  text->set_selectable(false);
  text->set_mouseEnabled(false);
  text->set_defaultTextFormat(platform::text::TextFormat(std::nullopt, Style::fontSize,
                                                         static_cast<std::uint32_t>(Style::LABEL_TEXT)));
  // Ten pixels of margin on each side: the text gets 300 by 100 inside the 320 by 120 panel.
  text->set_width(PANEL_W - 20);
  text->set_height(PANEL_H - 20);
  text->set_wordWrap(true);
  text->set_multiline(true);
  text->set_text("Welcome! This game is empty: pick a tool and place your first entity.\n\nClick to start.");
  text->set_x(10);
  text->set_y(10);
  panel_->addChild(text);
  panel_->addEventListener(platform::events::MouseEvent::CLICK,
                           platform::events::Listener::method(this, &Tutorial::stopRunning));
}

void Tutorial::welcome() {
  if (!panel_) buildPanel();
  running_ = true;
  // Calling welcome() again while the panel is up does not add it twice.
  if (panel_->get_parent().get() != this) addChild(panel_);
  if (auto g = grid.lock()) g->set_modalLock(true);
  updateLayout();
}

// Can be called when no panel was ever built; the grid is unlocked all the same, if it still
// exists.
void Tutorial::stopRunning() {
  running_ = false;
  if (panel_ && panel_->get_parent().get() == this) removeChild(panel_);
  if (auto g = grid.lock()) g->set_modalLock(false);
}

// Does nothing before the first welcome(), so layout code may call it at any time.
void Tutorial::updateLayout() {
  if (!panel_) return;
  // The tutorial lives inside the grid, which may be scaled with the world: centre in stage terms.
  panel_->set_x((RunState::WIDTH - PANEL_W) / 2);
  panel_->set_y((RunState::HEIGHT - PANEL_H) / 2);
}

}  // namespace ui
