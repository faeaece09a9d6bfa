// The toolbar's tool strip, its keys, the layer hints and clone painting.
#include <cmath>
#include <functional>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/math/Size.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::Style;
using platform::events::Listener;
using platform::events::MouseEvent;

// Works in two passes: the first creates each button and stores it in its member through the slot
// pointer, the second gives the four their shared toggle set-up. Without a parent the button
// members stay as they were, so the other methods test them for null.
void Toolbar::addTools(const BitmapPtr& strip) {
  const auto parent = get_parent();
  if (!parent) {
    TRACE("toolbar: no parent to put the tools in");
    return;
  }
  sidebar = com::corvix::components::VBox::create(parent);
  sidebar->set_spacing(12);
  sidebar->set_alpha(0.4);
  if (!strip) TRACE("toolbar: no tools_strip picture, the tool buttons show none");
  struct Tool {
    std::shared_ptr<AtlasButton>* slot;
    std::int32_t cellX;
    void (Toolbar::*select)();
    const char* tip;
  };
  // Cells of the strip image, 24 x 24 each.
  const Tool tools[] = {{&pointerBtn, 27, &Toolbar::selectPointer, "pointer tool (v)"},
                        {&selectBtn, 79, &Toolbar::selectSelector, "select objects (s)"},
                        {&handBtn, 1, &Toolbar::selectHand, "move game (h)"},
                        {&zoomBtn, 53, &Toolbar::selectZoom, "adjust zoom (z)"}};
  for (const auto& tool : tools) {
    auto button = AtlasButton::create(sidebar);
    // The cells start at x = 1, 27, 53 and 79, a step of 26 for a width of 24, which leaves two
    // pixels between neighbours. A new cell has to keep to that step.
    if (strip) button->setAtlas(strip, tool.cellX, 0, math::Size(24, 24), math::Size(24, 24));
    button->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, tool.select));
    ToolTip::addTip(button, tool.tip, TipPos::Left, true);
    *tool.slot = button;
  }
  for (const auto* slot : {&pointerBtn, &selectBtn, &handBtn, &zoomBtn}) {
    const auto& button = *slot;
    button->hlXform = blueXform;
    button->set_useHandCursor(false);
    button->set_toggle(true);
    button->set_selected(false);
    button->addEventListener(MouseEvent::MOUSE_OVER, Listener::method(this, &Toolbar::onAtlasBtnOver));
    button->addEventListener(MouseEvent::MOUSE_OUT, Listener::method(this, &Toolbar::onAtlasBtnOut));
  }
  // Only the button's look is set here. The level is not told of a tool, as selectPointer() would
  // do.
  pointerBtn->set_selected(true);
  // Drawn before its height is read, since the centring depends on it: a height of 120 on a stage
  // 480 high gives y = 180.
  sidebar->drawNow();
  sidebar->set_x(RunState::WIDTH - 50);
  sidebar->set_y((RunState::HEIGHT - sidebar->get_height()) / 2);
}

// May be called again with another font: each new field then takes over its predecessor's place,
// visibility and alpha. Without a font or its tile set, the fields are made with no bitmap font at
// all.
void Toolbar::addHints(const std::shared_ptr<bitmapFont::BitmapFont>& font) {
  const auto parent = get_parent();
  if (!parent) {
    TRACE("toolbar: no parent to put the layer hints in");
    return;
  }
  const std::pair<std::shared_ptr<bitmapFont::BitmapTextField>*, const char*> hints[] = {
      {&uiLayerHint, "NOW EDITING USER INTERFACE LAYER"},
      {&bgLayerHint, "NOW EDITING BACKGROUND LAYER"},
      {&fgLayerHint, "NOW EDITING GAME LAYER"}};
  for (const auto& [slot, text] : hints) {
    // The glyphs go on a tile map of the field's own, which the field shows.
    auto hint = font && font->tileset
                    ? bitmapFont::BitmapTextField::create(
                          font, text, true, std::make_shared<platform::display::Tilemap>(640, 40, font->tileset))
                    : bitmapFont::BitmapTextField::create(nullptr, text);
    // Keeps the low 24 bits of the style's colour and forces the top byte to FF, so 0x12AB34
    // becomes 0xFF12AB34.
    hint->set_textColor(0xFF000000u | (static_cast<std::uint32_t>(Style::BUTTON_HL) & 0xFFFFFF));
    const auto old = *slot;
    // The new field goes in at the old one's index and pushes it up by one, so removing the old
    // one leaves the stacking order unchanged. With the old field at 3, the new one enters at 3
    // and the old one leaves from 4.
    if (old && old->get_parent() == parent) {
      hint->set_visible(old->get_visible());
      hint->set_alpha(old->get_alpha());
      parent->addChildAt(hint, parent->getChildIndex(old));
      parent->removeChild(old);
    } else {
      hint->set_visible(false);
      parent->addChild(hint);
    }
    *slot = hint;
  }
  // Comes last because the positions depend on the width of each finished text.
  placeHints();
}

void Toolbar::placeHints() {
  for (const auto* slot : {&uiLayerHint, &bgLayerHint, &fgLayerHint}) {
    const auto& hint = *slot;
    if (!hint) continue;
    // The text's own width: the field's tile map is wider than its line.
    const double width = hint->textWidth() > 0 ? hint->textWidth() : hint->get_width();
    // Adding 0.5 before the floor rounds to the nearest whole pixel: a stage 800 wide and a text
    // of 301 give 249.5, placed at 250.
    hint->set_x(std::floor(RunState::WIDTH / 2.0 - width / 2 + 0.5));
    hint->set_y(RunState::HEIGHT - 68);
  }
}

// Does nothing until addTools() has made the strip. selectPointer() only releases the other
// buttons, so the pointer button is set separately.
void Toolbar::resetTool() {
  if (!pointerBtn) return;
  selectPointer();
  pointerBtn->set_selected(true);
}

// Releases the other tools but leaves the given button's own state alone. Code that picks a tool
// without a click, such as resetTool() and the key handlers, must select the button itself.
void Toolbar::setSelection(const std::shared_ptr<AtlasButton>& button) {
  for (const auto* slot : {&pointerBtn, &handBtn, &zoomBtn, &selectBtn})
    if (*slot && *slot != button) (*slot)->set_selected(false);
}

void Toolbar::pickTool(const std::shared_ptr<AtlasButton>& button, EditingTool tool) {
  setSelection(button);
  // The grid may refuse while a window is open; the strip shows the choice all the same.
  if (session->grid) session->level->selectTool(*session->grid, tool);
}

// These four take no arguments so that the tables in addTools() and onKeyDown() can hold them as
// member pointers of one type.
void Toolbar::selectPointer() { pickTool(pointerBtn, EditingTool::Pointer); }
void Toolbar::selectSelector() { pickTool(selectBtn, EditingTool::Select); }
void Toolbar::selectHand() { pickTool(handBtn, EditingTool::Move); }
void Toolbar::selectZoom() { pickTool(zoomBtn, EditingTool::Zoom); }

namespace {
constexpr std::uint32_t kToolbarKeySpace = 32;

// Keys typed into a text field are the user's text, not shortcuts.
bool toolbarTyping(const Toolbar& toolbar) {
  // A toolbar that is off the stage has no focus to ask about, so its keys count as shortcuts.
  const auto stage = toolbar.get_stage();
  const auto focus = stage ? stage->get_focus() : nullptr;
  return std::dynamic_pointer_cast<platform::text::TextField>(focus) != nullptr;
}
}  // namespace

namespace {
// The toolbar's key callback, a named type so that the toolbar can tell its own from another holder's.
struct ToolbarKeys {
  // Weak, because the session stores this callback and must not keep the toolbar alive through it.
  std::weak_ptr<Toolbar> bar;
  bool down;
  void operator()(platform::events::KeyboardEvent& e) const {
    if (const auto toolbar = bar.lock()) down ? toolbar->onKeyDown(e) : toolbar->onKeyUp(e);
  }
  // Whether `slot` holds this toolbar's callback.
  static bool held(const std::function<void(platform::events::KeyboardEvent&)>& slot, const Toolbar* toolbar) {
    // The result is null both for an empty slot and for one holding a callable of another type.
    const auto* keys = slot.target<ToolbarKeys>();
    // An expired bar locks to null and matches no toolbar, so removeKeyListeners() has to run
    // while a shared pointer still owns the toolbar.
    return keys && keys->bar.lock().get() == toolbar;
  }
};
}  // namespace

// Replaces whatever callbacks the session held. The toolbar must already be owned by a shared
// pointer, so this cannot be called from its constructor.
void Toolbar::addKeyListeners() {
  std::weak_ptr<Toolbar> weak = std::static_pointer_cast<Toolbar>(shared_from_this());
  session->keys.down = ToolbarKeys{weak, true};
  session->keys.up = ToolbarKeys{weak, false};
}

void Toolbar::removeKeyListeners() {
  // Only its own: the behaviour window may hold them (live play switches modes under it).
  if (ToolbarKeys::held(session->keys.down, this)) session->keys.down = nullptr;
  // Tested apart from the other slot, since another holder may have taken just one of them.
  if (ToolbarKeys::held(session->keys.up, this)) session->keys.up = nullptr;
}

// A letter key switches tools for good, while the space bar borrows the hand until onKeyUp() gives
// the earlier tool back. Combinations with Ctrl are left alone.
void Toolbar::onKeyDown(platform::events::KeyboardEvent& event) {
  if (toolbarTyping(*this) || event.get_ctrlKey()) return;
  struct ToolKey {
    std::uint32_t code;
    void (Toolbar::*pick)();
    std::shared_ptr<AtlasButton> Toolbar::*button;
  };
  // The codes are those of V, S, H and Z, the letters named in the tool tips.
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
  // Holding the space bar repeats this event. The hand is selected by then, so the repeats stop
  // here and selectReturn keeps the tool from before.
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

// Goes back only if the hand is still selected: a tool picked while the space bar was down stands.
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
  // Cleared so that a later release finds no tool to go back to.
  selectReturn = nullptr;
}

void Toolbar::onAtlasBtnOver() {
  if (session->grid) session->level->hideCursor(*session->grid);
  onIconMouseOver();
}

void Toolbar::onAtlasBtnOut() {
  if (session->grid) session->level->restoreCursor(*session->grid);
}

// Puts okBtn in the second place of the tool box and leaves it as the one control in use until
// doneCloning() swaps libraryBtn back.
void Toolbar::showDoneCloning() {
  if (!okBtn) {
    TRACE("toolbar: no Done Cloning button");
    return;
  }
  // A second call would find the button active and release it while cloning goes on.
  if (cloning_) return;
  cloning_ = true;
  if (toolBox && toolBox->get_numChildren() > 1) {
    toolBox->removeChildAt(1);
    toolBox->addChildAt(okBtn, 1);
  }
  okBtn->set_selected(true);
  activateButton(okBtn);
  set_enabled(false);
  // Has to follow the disabling of the whole toolbar, so that this button ends up enabled.
  okBtn->set_enabled(true);
  set_alpha(1);  // shown fully while cloning, wherever the pointer is
}

void Toolbar::doneCloning() {
  if (!cloning_) {
    if (session->grid) session->level->endCloning(*session->grid);
    return;
  }
  // Cleared before the other steps, so a call that comes back here from one of them takes the
  // short path above.
  cloning_ = false;
  if (toolBox && libraryBtn && toolBox->get_numChildren() > 1) {
    toolBox->removeChildAt(1);
    toolBox->addChildAt(libraryBtn, 1);
  }
  // Releases every button, "Done Cloning" too, even where a closing pop-up has released it already.
  activateButton(nullptr);
  if (session->grid) session->level->endCloning(*session->grid);
  // Called whether or not the tutorial is running, since its steps act only when they are
  // expected.
  Tutorial::get_instance()->createNewObject();
  set_enabled(true);
  if (const auto stage = get_stage(); stage && session->grid) session->level->takeFocus(*session->grid, *stage);
}

}  // namespace ui
