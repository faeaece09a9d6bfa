#include "editor/shell/Toolbar.hpp"

#include <cmath>
#include <utility>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/math/Size.hpp"
#include "editor/shell/Tutorial.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::Style;

namespace {
// The hints sit centred 68 pixels above the bottom of the stage, on whole pixels.
void placeHint(platform::display::DisplayObject& hint) {
  hint.set_x(std::floor(RunState::WIDTH / 2.0 - hint.get_width() / 2 + 0.5));
  hint.set_y(RunState::HEIGHT - 68);
}
}  // namespace

Toolbar::Toolbar(std::shared_ptr<EditorSession> session_) : session(std::move(session_)) {
  blueXform.set_color(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  greenXform.set_color(static_cast<std::uint32_t>(Style::GREEN));
}

void Toolbar::toggleMode(bool editing) {
  editing_ = editing;
  set_visible(editing);
  // All three: entering the editor re-applies the editing layer, which leaves only its own hint.
  for (const auto* hint : {&uiLayerHint, &bgLayerHint, &fgLayerHint})
    if (*hint) (*hint)->set_visible(editing);
}

void Toolbar::updateLayout() {
  set_x(0);
  set_y(0);
  auto& g = get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(Style::toolbarColor));
  g.drawRect(0, 0, RunState::WIDTH, 40);
  g.endFill();
  for (const auto* hint : {&uiLayerHint, &bgLayerHint, &fgLayerHint})
    if (*hint) placeHint(**hint);
  if (currentPop) currentPop->updateLayout();
  if (sidebar) {
    sidebar->set_x(RunState::WIDTH - 50);
    sidebar->set_y((RunState::HEIGHT - sidebar->get_height()) / 2);
  }
}

bool Toolbar::activateButton(const std::shared_ptr<IconButton>& button) {
  if (button && button->get_tag() == 1) {
    activateButton(nullptr);
    return false;
  }
  closingAllPopups = true;
  // A pop-up on the grid clears currentPop and calls back here with none while it closes.
  if (const auto pop = currentPop) {
    pop->close();
    // A pop-up elsewhere than on the grid is not cleared by its close; it is closed all the same.
    if (currentPop == pop) currentPop = nullptr;
  }
  closingAllPopups = false;
  const platform::geom::ColorTransform normal =
      Style::ICON_COLOR_XFORM ? *Style::ICON_COLOR_XFORM : platform::geom::ColorTransform();
  for (const auto* slot : {&libraryBtn, &settingsBtn, &levelsBtn, &layersBtn, &okBtn}) {
    const auto& b = *slot;
    if (!b) continue;
    const bool active = b == button;
    if (b->icon) b->icon->set_colorTransform(active ? (b == okBtn ? greenXform : blueXform) : normal);
    b->set_selected(active);
    b->set_tag(active ? 1 : 0);
  }
  return true;
}

void Toolbar::addTools(const std::shared_ptr<platform::display::BitmapData>& strip) {
  using platform::events::Listener;
  using platform::events::MouseEvent;
  const auto parent = get_parent();
  if (!parent) {
    TRACE("toolbar: no parent to put the tools in");
    return;
  }
  sidebar = com::corvix::components::VBox::create(parent);
  sidebar->set_spacing(12);
  sidebar->set_alpha(0.4);
  struct Tool {
    std::shared_ptr<AtlasButton>* slot;
    std::int32_t cellX;
    void (Toolbar::*select)();
  };
  // Cells of the strip image, 24 x 24 each.
  const Tool tools[] = {{&pointerBtn, 27, &Toolbar::selectPointer},
                        {&selectBtn, 79, &Toolbar::selectSelector},
                        {&handBtn, 1, &Toolbar::selectHand},
                        {&zoomBtn, 53, &Toolbar::selectZoom}};
  for (const auto& tool : tools) {
    auto button = AtlasButton::create(sidebar);
    if (strip) button->setAtlas(strip, tool.cellX, 0, math::Size(24, 24), math::Size(24, 24));
    button->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, tool.select));
    button->set_toggle(true);
    button->set_selected(false);
    button->addEventListener(MouseEvent::MOUSE_OVER, Listener::method(this, &Toolbar::onAtlasBtnOver));
    button->addEventListener(MouseEvent::MOUSE_OUT, Listener::method(this, &Toolbar::onAtlasBtnOut));
    *tool.slot = button;
  }
  pointerBtn->set_selected(true);

  const std::pair<std::shared_ptr<bitmapFont::BitmapTextField>*, const char*> hints[] = {
      {&uiLayerHint, "NOW EDITING USER INTERFACE LAYER"},
      {&bgLayerHint, "NOW EDITING BACKGROUND LAYER"},
      {&fgLayerHint, "NOW EDITING GAME LAYER"}};
  for (const auto& [slot, text] : hints) {
    *slot = bitmapFont::BitmapTextField::create(nullptr, text);
    parent->addChild(*slot);
    placeHint(**slot);
    (*slot)->set_visible(false);
  }
}

bool Toolbar::set_enabled(bool value) {
  for (const auto* slot : {&playBtn, &libraryBtn, &levelsBtn, &settingsBtn, &layersBtn})
    if (*slot) (*slot)->set_enabled(value);
  enabled_ = value;
  return value;
}

void Toolbar::editLevel(bool flag) {
  if (!playBtn) return;
  for (const auto* slot : {&playBtn, &libraryBtn, &layersBtn})
    if (*slot) (*slot)->set_enabled(flag);
}

void Toolbar::resetTool() {
  if (!pointerBtn) return;
  selectPointer();
  pointerBtn->set_selected(true);
}

void Toolbar::setSelection(const std::shared_ptr<AtlasButton>& button) {
  for (const auto* slot : {&pointerBtn, &handBtn, &zoomBtn, &selectBtn})
    if (*slot && *slot != button) (*slot)->set_selected(false);
}

void Toolbar::pickTool(const std::shared_ptr<AtlasButton>& button, EditingTool tool) {
  setSelection(button);
  // The grid may refuse while a window is open; the strip shows the choice all the same.
  if (session->grid) session->level->selectTool(*session->grid, tool);
}

void Toolbar::selectPointer() { pickTool(pointerBtn, EditingTool::Pointer); }
void Toolbar::selectSelector() { pickTool(selectBtn, EditingTool::Select); }
void Toolbar::selectHand() { pickTool(handBtn, EditingTool::Move); }
void Toolbar::selectZoom() { pickTool(zoomBtn, EditingTool::Zoom); }

namespace {
constexpr std::uint32_t kToolbarKeySpace = 32;

// Keys typed into a text field are the user's text, not shortcuts.
bool toolbarTyping(const Toolbar& toolbar) {
  const auto stage = toolbar.get_stage();
  const auto focus = stage ? stage->get_focus() : nullptr;
  return std::dynamic_pointer_cast<platform::text::TextField>(focus) != nullptr;
}
}  // namespace

void Toolbar::addKeyListeners() {
  std::weak_ptr<Toolbar> weak = std::static_pointer_cast<Toolbar>(shared_from_this());
  session->keys.down = [weak](platform::events::KeyboardEvent& e) {
    if (auto toolbar = weak.lock()) toolbar->onKeyDown(e);
  };
  session->keys.up = [weak](platform::events::KeyboardEvent& e) {
    if (auto toolbar = weak.lock()) toolbar->onKeyUp(e);
  };
}

void Toolbar::removeKeyListeners() {
  session->keys = {};
}

void Toolbar::onKeyDown(platform::events::KeyboardEvent& event) {
  if (toolbarTyping(*this) || event.get_ctrlKey()) return;
  struct ToolKey {
    std::uint32_t code;
    void (Toolbar::*pick)();
    std::shared_ptr<AtlasButton> Toolbar::*button;
  };
  static constexpr ToolKey toolKeys[] = {
      {86, &Toolbar::selectPointer, &Toolbar::pointerBtn},
      {83, &Toolbar::selectSelector, &Toolbar::selectBtn},
      {72, &Toolbar::selectHand, &Toolbar::handBtn},
      {90, &Toolbar::selectZoom, &Toolbar::zoomBtn},
  };
  const auto code = event.get_keyCode();
  for (const auto& key : toolKeys) {
    if (key.code != code) continue;
    (this->*key.pick)();
    if (const auto& button = this->*key.button) button->set_selected(true);
    if (session->grid) session->level->endToolbarClick(*session->grid);
    return;
  }
  if (code != kToolbarKeySpace || (handBtn && handBtn->get_selected())) return;
  if (pointerBtn && pointerBtn->get_selected())
    selectReturn = pointerBtn;
  else if (selectBtn && selectBtn->get_selected())
    selectReturn = selectBtn;
  else if (zoomBtn && zoomBtn->get_selected())
    selectReturn = zoomBtn;
  if (!selectReturn) return;
  selectHand();
  if (handBtn) handBtn->set_selected(true);
  if (session->grid) session->level->endToolbarClick(*session->grid);
}

void Toolbar::onKeyUp(platform::events::KeyboardEvent& event) {
  if (toolbarTyping(*this) || event.get_keyCode() != kToolbarKeySpace) return;
  if (!selectReturn || !handBtn || !handBtn->get_selected()) return;
  if (selectReturn == pointerBtn) {
    selectPointer();
  } else if (selectReturn == selectBtn) {
    selectSelector();
  } else if (selectReturn == zoomBtn) {
    selectZoom();
  }
  selectReturn->set_selected(true);
  if (session->grid) session->level->endToolbarClick(*session->grid);
  selectReturn = nullptr;
}

void Toolbar::onAtlasBtnOver() {
  if (session->grid) session->level->hideCursor(*session->grid);
}

void Toolbar::onAtlasBtnOut() {
  if (session->grid) session->level->restoreCursor(*session->grid);
}

void Toolbar::showDoneCloning() {
  if (!okBtn) {
    TRACE("toolbar: no Done Cloning button");
    return;
  }
  if (toolBox && toolBox->get_numChildren() > 1) {
    toolBox->removeChildAt(1);
    toolBox->addChildAt(okBtn, 1);
  }
  okBtn->set_selected(true);
  activateButton(okBtn);
  set_enabled(false);
  okBtn->set_enabled(true);
  set_alpha(1);  // shown fully while cloning, wherever the pointer is
}

void Toolbar::doneCloning() {
  if (toolBox && libraryBtn && toolBox->get_numChildren() > 1) {
    toolBox->removeChildAt(1);
    toolBox->addChildAt(libraryBtn, 1);
  }
  if (okBtn) activateButton(okBtn);
  if (session->grid) session->level->endCloning(*session->grid);
  Tutorial::get_instance()->createNewObject();
  set_enabled(true);
  if (const auto stage = get_stage(); stage && session->grid) session->level->takeFocus(*session->grid, *stage);
}

}  // namespace ui
