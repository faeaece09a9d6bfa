// The sprite editor window's import: picture files dropped on the program's window while the editor is open are
// read and decoded; one picture opens the import screen in normal mode, several (in drop order) in animation
// mode, where the strip's new-animation pop-up makes the animation that takes them as its frames.
#include <cstdint>
#include <string>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/ImportScreen.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/FileDropEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/PopUp.hpp"

namespace ui::imageeditor::v2 {

using platform::display::BitmapData;
using platform::events::Event;
using platform::events::Listener;
using platform::system::num::intToString;

void SpriteEdit::listenForDrops() {
  const auto stage = findStage();
  if (!stage) {
    TRACE("the sprite editor is on no stage: dropped files are not imported");
    return;
  }
  dropSub_ = stage->subscribe(platform::events::FileDropEvent::FILES_DROPPED,
                              Listener::method(this, &SpriteEdit::onFilesDropped));
}

void SpriteEdit::onFilesDropped(Event& event) {
  const auto* drop = dynamic_cast<const platform::events::FileDropEvent*>(&event);
  if (!drop || closed_) return;
  if (importScreen) {
    TRACE("import refused: " + intToString(static_cast<std::int64_t>(drop->get_files().size())) +
          " dropped files while an import is open");
    return;
  }
  std::vector<std::shared_ptr<BitmapData>> frames;
  std::int64_t budget = ImportScreen::DROP_PIXELS;
  for (const auto& path : drop->get_files())
    if (auto picture = ImportScreen::readImageFile(path, budget)) frames.push_back(std::move(picture));
  if (frames.empty()) {
    TRACE("import: none of the " + intToString(static_cast<std::int64_t>(drop->get_files().size())) +
          " dropped files is a picture");
    return;
  }
  importImage(frames);
}

void SpriteEdit::importImage(const std::vector<std::shared_ptr<BitmapData>>& frames) {
  std::vector<std::shared_ptr<BitmapData>> pictures;
  for (const auto& frame : frames)
    if (frame && frame->get_width() > 0 && frame->get_height() > 0) pictures.push_back(frame);
  if (pictures.size() != frames.size())
    TRACE("import: " + intToString(static_cast<std::int64_t>(frames.size() - pictures.size())) +
          " empty pictures left out");
  const auto parent = get_parent();
  if (pictures.empty() || !editableBitmap || !parent || closed_) {
    TRACE(pictures.empty() ? "import: no picture to import" : "import refused: the sprite editor is not open");
    return;
  }
  if (importScreen) importClose();
  const bool animationMode = pictures.size() > 1;
  importScreen = ImportScreen::create(self(), animationMode);
  importScreen->populate(pictures.front());
  importSub_ = importScreen->subscribe(ImportScreen::CLOSE, handler(&SpriteEdit::importClose));
  parent->addChild(importScreen);
  if (animationMode && animationPanel) {
    if (!animationPanel->open) animationPanel->toggleAnimationPanel();
    const std::weak_ptr<SpriteEdit> weak = self();
    animationPanel->showNewAnimationWindow(importScreen, [weak, pictures] {
      if (const auto held = weak.lock()) held->takeImportedFrames(pictures);
    });
  }
  if (const auto stage = findStage()) stage->set_focus(nullptr);
}

// Every frame of a sheet is one tile: the tile first grows to hold the first frame, as the import screen's OK
// grows it (whichever of the two comes first), then a frame of another size is drawn into the tile, top-left,
// cut or padded with transparent pixels, as the sheet's own resize does.
void SpriteEdit::takeImportedFrames(const std::vector<std::shared_ptr<BitmapData>>& frames) {
  const auto animation = image ? image->currentAnimation : nullptr;
  const auto sheet = image ? image->get_spriteSheet() : nullptr;
  if (!animation || !sheet || !editableBitmap || frames.empty()) {
    TRACE("imported frames refused: no animation to take them");
    return;
  }
  ImportScreen::growTileToHold(*this, *frames.front());
  const auto tile = editableBitmap->get_bitmapData();
  const std::int32_t w = tile->get_width(), h = tile->get_height();
  assets::SpriteSheet::FrameList fitted;
  fitted.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& frame = frames[i];
    if (frame->get_width() != w || frame->get_height() != h)
      TRACE("imported frame " + intToString(static_cast<std::int64_t>(i)) + " is " +
            intToString(frame->get_width()) + " x " + intToString(frame->get_height()) + " pixels: drawn into the " +
            intToString(w) + " x " + intToString(h) + " tile at its top left");
    fitted.push_back(SpriteTools::resizedCopy(*frame, w, h));
  }
  sheet->setFrames(*animation, std::move(fitted));
  for (std::size_t i = 1; i < frames.size(); ++i) animation->addFrame();
  if (!animationPanel) return;
  animationPanel->animationSelectHandler(nullptr);
  // The picker already shows the new animation, so the handler keeps the row and the canvas it had, and those
  // show the pictures the frames just replaced: drawing would land in none of them. Frame 0 is shown afresh.
  animation->reset();
  animation->step(1);
  animationPanel->editCurrentFrame();
  animationPanel->updateFrameList();
  animationPanel->highlightCurrentFrame();
  if (animationPanel->frameDelBtn) animationPanel->frameDelBtn->set_enabled(frames.size() > 1);
  if (spriteTools) spriteTools->resetThumb();
}

void SpriteEdit::importClose(Event*) {
  importSub_.cancel();
  const auto screen = std::move(importScreen);
  importScreen = nullptr;
  if (screen) {
    // The strip's pop-up of an animation import lives on the screen: it goes with it, and so do the frames its
    // callback holds.
    if (animationPanel && screen->animationMode) {
      if (animationPanel->newAnimationWindow && animationPanel->newAnimationWindow->get_parent() == screen)
        animationPanel->closeAnimationPopup();
      animationPanel->addAnimationCallback = nullptr;
    }
    if (const auto parent = screen->get_parent()) parent->removeChild(screen);
    screen->cleanup();
  }
  if (const auto stage = findStage()) stage->set_focus(nullptr);
}

}  // namespace ui::imageeditor::v2
