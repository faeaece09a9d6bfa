// The palette's keyboard while the sprite editor is open (tool letters, the space-held hand, the control-key
// clipboard and history commands), the text tool's pick and the palette's part of closing.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "app/Builder.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/TextPanel.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/VUISlider.hpp"

namespace ui::imageeditor::v2 {

namespace {
using KeysPick = void (SpriteTools::*)(platform::events::Event*);

constexpr std::uint32_t kKeysSpace = 32;
constexpr std::uint32_t kKeysLeft = 37;
constexpr std::uint32_t kKeysRight = 39;

// One letter that picks a tool. C and Z pick only with the control key up: with it down they are commands.
struct KeysToolKey {
  std::uint32_t code;
  KeysPick pick;
  bool hidesCursor;
  bool plainOnly;
};
constexpr KeysToolKey kKeysToolKeys[] = {
    {'P', &SpriteTools::pickPencil, false, false}, {'E', &SpriteTools::pickEraser, false, false},
    {'M', &SpriteTools::pickShift, true, false},   {'H', &SpriteTools::pickMove, true, false},
    {'I', &SpriteTools::pickDropper, true, false}, {'B', &SpriteTools::pickBucket, false, false},
    {'L', &SpriteTools::pickLine, false, false},   {'R', &SpriteTools::pickRect, false, false},
    {'S', &SpriteTools::pickSelect, false, false}, {'C', &SpriteTools::pickEllipse, false, true},
    {'Z', &SpriteTools::pickZoom, false, true},
};

// The commands of the control key.
struct KeysCommandKey {
  std::uint32_t code;
  void (*run)(SpriteTools& tools, SpriteEdit& editor, const platform::events::KeyboardEvent& event);
};

// A history step restored in the middle of a stroke gets the stroke's old colours written back into it.
bool keysStroking(const SpriteTools& tools, const char* command) {
  if (!tools.toolActive) return false;
  TRACE(std::string(command) + " ignored while drawing");
  return true;
}

void keysUndo(SpriteTools& tools, SpriteEdit& editor) {
  if (!keysStroking(tools, "undo")) editor.undo();
}
void keysRedo(SpriteTools& tools, SpriteEdit& editor) {
  if (!keysStroking(tools, "redo")) editor.redo();
}

constexpr KeysCommandKey kKeysCommandKeys[] = {
    {'C', [](SpriteTools& tools, SpriteEdit&, const platform::events::KeyboardEvent&) {
       if (tools.editableBitmap) tools.editableBitmap->copySelection();
     }},
    {'V', [](SpriteTools& tools, SpriteEdit& editor, const platform::events::KeyboardEvent&) {
       if (!tools.editableBitmap) return;
       const double zoom = tools.editableBitmap->get_zoom();
       const double x = editor.dragger ? editor.dragger->get_x() : 0, y = editor.dragger ? editor.dragger->get_y() : 0;
       tools.editableBitmap->pasteSelection(static_cast<std::int32_t>(std::trunc(x / zoom)),
                                            static_cast<std::int32_t>(std::trunc(y / zoom)));
       editor.updateDrawHistory();
     }},
    {'X', [](SpriteTools& tools, SpriteEdit& editor, const platform::events::KeyboardEvent&) {
       if (!tools.editableBitmap) return;
       tools.editableBitmap->cutSelection();
       editor.updateDrawHistory();
     }},
    {'Y', [](SpriteTools& tools, SpriteEdit& editor, const platform::events::KeyboardEvent&) { keysRedo(tools, editor); }},
    {'Z', [](SpriteTools& tools, SpriteEdit& editor, const platform::events::KeyboardEvent& event) {
       event.get_shiftKey() ? keysRedo(tools, editor) : keysUndo(tools, editor);
     }},
};

// The palette's key callback, a named type so that the palette can tell its own from another holder's.
struct SpriteToolsKeys {
  std::weak_ptr<SpriteTools> tools;
  bool down;
  void operator()(platform::events::KeyboardEvent& event) const {
    if (const auto held = tools.lock()) down ? held->onKeyDown(event) : held->onKeyUp(event);
  }
  static bool held(const std::function<void(platform::events::KeyboardEvent&)>& slot, const SpriteTools* tools) {
    const auto* keys = slot.target<SpriteToolsKeys>();
    return keys && keys->tools.lock().get() == tools;
  }
};

// Keys typed into a text field are the user's text, not shortcuts.
bool keysTyping(const SpriteTools& tools) {
  const auto stage = tools.get_stage();
  const auto focus = stage ? stage->get_focus() : nullptr;
  if (!std::dynamic_pointer_cast<platform::text::TextField>(focus)) return false;
  TRACE("Ingore editor shortcuts when typing in textfield..");
  return true;
}

std::shared_ptr<AnimationPanel> keysStrip(const SpriteTools& tools) {
  const auto editor = tools.editor.lock();
  return editor ? editor->animationPanel : nullptr;
}

void keysFocusStage(const SpriteTools& tools) {
  if (const auto stage = tools.get_stage()) stage->set_focus(stage);
}
}  // namespace

void SpriteTools::addKeyListeners() {
  auto& keys = EditorSession::current()->keys;
  // The holder before keeps its place for when the editor closes; a second call keeps the first one's.
  if (!SpriteToolsKeys::held(keys.down, this)) keysDownBefore = keys.down;
  if (!SpriteToolsKeys::held(keys.up, this)) keysUpBefore = keys.up;
  std::weak_ptr<SpriteTools> weak = std::static_pointer_cast<SpriteTools>(shared_from_this());
  keys.down = SpriteToolsKeys{weak, true};
  keys.up = SpriteToolsKeys{weak, false};
}

void SpriteTools::removeKeyListeners() {
  // Only its own: whoever took the keys since keeps them.
  auto& keys = EditorSession::current()->keys;
  if (SpriteToolsKeys::held(keys.down, this)) keys.down = std::move(keysDownBefore);
  if (SpriteToolsKeys::held(keys.up, this)) keys.up = std::move(keysUpBefore);
  keysDownBefore = nullptr;
  keysUpBefore = nullptr;
}

void SpriteTools::onKeyDown(platform::events::KeyboardEvent& event) {
  if (keysTyping(*this) || textPanel) return;
  const auto strip = keysStrip(*this);
  if (strip && strip->newAnimationWindow) return;
  TRACE("Char code: " + std::to_string(event.get_charCode()));
  TRACE("Key code: " + std::to_string(event.get_keyCode()));
  const auto code = event.get_keyCode();
  const auto changed = [this](bool hidesCursor) {
    dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
    if (hidesCursor && cursor) cursor->set_visible(false);
  };
  if (code == kKeysSpace) {
    // Key repeats of the held bar find the tool remembered and change nothing.
    if (prevTool) return;
    prevTool = tool;
    pickMove();
    changed(true);
    return;
  }
  // The arrows step the strip's frames; without a strip (image only) they do nothing.
  if (code == kKeysLeft || code == kKeysRight) {
    if (strip) strip->stepFrame(code == kKeysLeft ? -1 : 1);
    return;
  }
  for (const auto& key : kKeysToolKeys) {
    if (key.code != code || (key.plainOnly && event.get_ctrlKey())) continue;
    (this->*key.pick)(nullptr);
    changed(key.hidesCursor);
    return;
  }
  if (!event.get_ctrlKey()) return;
  const auto ed = editor.lock();
  if (!ed) return;
  for (const auto& key : kKeysCommandKeys)
    if (key.code == code) return key.run(*this, *ed, event);
}

void SpriteTools::onKeyUp(platform::events::KeyboardEvent& event) {
  if (keysTyping(*this)) return;
  if (event.get_keyCode() != kKeysSpace || !prevTool || tool != HAND) return;
  tool = *prevTool;
  // The hand has no pick here (it stays current), and the text cannot be remembered: no key reaches the
  // palette while its panel is open.
  if (tool != HAND && tool != TEXT)
    if (const auto* row = toolRow(tool); row && row->click) row->click(*this);
  dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  prevTool.reset();
}

void SpriteTools::pickText(platform::events::Event*) {
  // The text button toggles between the text tool and the pencil.
  if (tool == TEXT) return pickPencil();
  tool = TEXT;
  resetSelection();
  const auto ed = editor.lock();
  if (!ed || !editableBitmap) return;
  const auto parent = ed->get_parent();
  if (!parent) {
    TRACE("text tool: the editor is on no display list; no text panel");
    return;
  }
  textPanel = TextPanel::create(parent, ed->dragger, editableBitmap,
                                static_cast<std::int32_t>(std::trunc(editableBitmap->get_x())),
                                static_cast<std::int32_t>(std::trunc(editableBitmap->get_y())));
  textPanelSub_ = textPanel->subscribe(
      TextPanel::CLOSE, platform::events::Listener([weak = std::weak_ptr<SpriteTools>(self())](platform::events::Event& e) {
        if (const auto tools = weak.lock()) tools->onTextPanelClose(&e);
      }));
}

void SpriteTools::onTextPanelClose(platform::events::Event*) {
  textPanelSub_ = {};
  textPanel.reset();
  if (tool == TEXT) pickPencil();
  resetThumb();
  if (const auto ed = editor.lock()) ed->updateDrawHistory();
  keysFocusStage(*this);
}

void SpriteTools::closeTextPanel() {
  // The panel's "close" still reaches onTextPanelClose, which records the merged text in the history.
  const auto panel = std::move(textPanel);
  textPanel.reset();
  panel->close();
  keysFocusStage(*this);
}

void SpriteTools::onClose(platform::events::Event* event) {
  if (tool == RESIZE && resizeBtn && resizeBtn->get_selected()) {
    resizeBtn->set_selected(false);
    toggleResizeUI();
  }
  if (textPanel) closeTextPanel();
  for (const std::shared_ptr<platform::display::DisplayObject>& control :
       {std::static_pointer_cast<platform::display::DisplayObject>(tilesW),
        std::static_pointer_cast<platform::display::DisplayObject>(tilesH),
        std::static_pointer_cast<platform::display::DisplayObject>(oldSize),
        std::static_pointer_cast<platform::display::DisplayObject>(currSize),
        std::static_pointer_cast<platform::display::DisplayObject>(sizeWarn)})
    if (control)
      if (const auto parent = control->get_parent()) parent->removeChild(control);
  if (Builder::instance) Builder::instance->setVisible(true);
  removeKeyListeners();
  if (OK) OK->set_enabled(false);
  // A disabled box takes no click: its handler is not reached once the editor has gone.
  if (snap) snap->set_enabled(false);
  if (event)
    if (const auto ed = editor.lock()) ed->close(event);
}

}  // namespace ui::imageeditor::v2
