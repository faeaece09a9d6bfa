#include "editor/shell/Tutorial.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "editor/shell/EditorSession.hpp"
#include "game/World.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/text/TextField.hpp"
#include "platform/text/TextFormat.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

using com::corvix::components::Style;

namespace {
constexpr double PANEL_W = 320;
constexpr double PANEL_H = 120;
}  // namespace

std::shared_ptr<Tutorial> Tutorial::get_instance() {
  auto& tutorial = EditorSession::current()->tutorial;
  if (!tutorial) tutorial = std::make_shared<Tutorial>();
  return tutorial;
}

void Tutorial::reset() { EditorSession::current()->tutorial = nullptr; }

Tutorial::Tutorial() {
  set_name("tutorial");
  pointer_ = std::make_shared<platform::display::Sprite>();
  pointer_->set_mouseEnabled(false);
  addChild(pointer_);
}

bool Tutorial::isValidClick(std::int32_t x, std::int32_t y) const {
  if (!hit_) return true;
  return std::hypot(x - hit_->x, y - hit_->y) < hit_->r;  // the rim itself is outside
}

void Tutorial::addControls() {
  if (currentStep != STEP_OPEN_PREFABS) return;
  hint = "Click to add a default 'Run & Jump' logic bundle";
  setStep(STEP_ADD_CONTROLS, {BEHAVIOR_WINDOW, 64, 300, 24});
}

void Tutorial::clickToRun() {
  if (currentStep != STEP_ADD_CONTROLS) return;
  hint = "Click to run";
  setStep(STEP_CLICK_TO_RUN, {BEHAVIOR_WINDOW, 21, 580, 24});
}

void Tutorial::setTarget(const std::string& name, const std::shared_ptr<platform::display::DisplayObject>& target) {
  targets_[name] = target;
  if (waiting_ && ring_ && ring_->target == name) drawOrWait();
}

void Tutorial::setStep(std::int32_t step, Ring ring) {
  currentStep = step;
  ring_ = std::move(ring);
  drawOrWait();
}

void Tutorial::drawOrWait() {
  const auto it = targets_.find(ring_->target);
  const auto target = it == targets_.end() ? nullptr : it->second.lock();
  waiting_ = !target;
  if (waiting_) return;  // the previous ring stays until the target comes
  auto t = target->localToGlobal({0, 0});
  if (RunState::screenDensity > 1) {
    t.x /= RunState::screenDensity;
    t.y /= RunState::screenDensity;
  }
  const double cx = t.x + ring_->x;
  const double cy = t.y + ring_->y;
  hit_ = HitCircle{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy), ring_->r};
  // Drawn in stage terms, wherever the tutorial sits.
  const auto local = globalToLocal(target->localToGlobal({ring_->x, ring_->y}));
  auto& g = pointer_->get_graphics();
  g.clear();
  g.lineStyle(4, 0xE8A500);
  g.drawCircle(local.x, local.y, ring_->r);
  addChild(pointer_);  // on top
}

void Tutorial::doneCloning() {
  if (currentStep == STEP_CLONE) setStep(STEP_CLONE_DONE, {CLONE_BUTTON, 50, 22, 32});
}

void Tutorial::editSprite() {
  // The window lays itself out first; the step is decided when the wait ends.
  platform::tween::Tween::delayedCall(0.2, [weak = std::weak_ptr(std::static_pointer_cast<Tutorial>(shared_from_this()))] {
    const auto self = weak.lock();
    if (!self) return;
    if (self->currentStep == STEP_CREATE_BLOCK)
      self->setStep(STEP_EDIT_BLOCK_SPRITE, {ENTITY_WINDOW, 95, 75, 40});
    else if (self->currentStep == STEP_CREATE_CHAR)
      self->setStep(STEP_EDIT_PHYS, {ENTITY_WINDOW, 277, 415, 32});
  });
}

void Tutorial::createNewObject() {
  if (currentStep == STEP_BG_COLOR)
    setStep(STEP_CREATE_BLOCK, {WORLD, 16, 304, 24});
  else if (currentStep == STEP_CLONE_DONE)
    setStep(STEP_CREATE_CHAR, {WORLD, 112, 208, 24});
}

void Tutorial::setStageStep(std::int32_t step, double x, double y, double r) {
  currentStep = step;
  ring_ = Ring{"", x, y, r};
  waiting_ = false;
  hit_ = HitCircle{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), r};
  const double density = RunState::screenDensity > 1 ? RunState::screenDensity : 1;
  const auto local = globalToLocal({x * density, y * density});
  auto& g = pointer_->get_graphics();
  g.clear();
  g.lineStyle(4, 0xE8A500);
  g.drawCircle(local.x, local.y, r);
  addChild(pointer_);
}

void Tutorial::clickToStop() {
  if (currentStep == STEP_CLICK_TO_RUN) setStageStep(STEP_TEST, 108, RunState::HEIGHT - 52, 20);
}

void Tutorial::closeBehaviors() {
  if (currentStep == STEP_TEST) setStageStep(STEP_CLOSE_BEH, 82, RunState::HEIGHT - 18, 26);
}

void Tutorial::closeEntityWin() {
  if (currentStep == STEP_CLOSE_BEH) setStep(STEP_CLOSE_ENT, {ENTITY_WINDOW, 97, 413, 26});
}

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
  if (panel_->get_parent().get() != this) addChild(panel_);
  if (auto g = grid.lock()) EditorSession::current()->level->set_modalLock(*g, true);
  if (game::World::_instance) setTarget(WORLD, game::World::_instance);
  updateLayout();
}

void Tutorial::stopRunning() {
  running_ = false;
  currentStep = 0;
  hint.clear();
  waiting_ = false;
  pointer_->get_graphics().clear();
  if (panel_ && panel_->get_parent().get() == this) removeChild(panel_);
  if (auto g = grid.lock()) EditorSession::current()->level->set_modalLock(*g, false);
}

void Tutorial::updateLayout() {
  if (!panel_) return;
  // The tutorial lives inside the grid, which may be scaled with the world: centre in stage terms.
  panel_->set_x((RunState::WIDTH - PANEL_W) / 2);
  panel_->set_y((RunState::HEIGHT - PANEL_H) / 2);
}

}  // namespace ui
