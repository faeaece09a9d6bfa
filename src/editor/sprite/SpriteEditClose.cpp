// Closing the sprite editor is how the edit is stored: the frames are joined back into the atlas, the class's
// image takes the picture and a real class is saved, after a version check and the user's choice on a conflict
// in a team game. "close" follows.
#include <algorithm>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/ConflictAlert.hpp"
#include "widgets/ToolTip.hpp"

namespace ui::imageeditor::v2 {

using platform::events::Event;
using platform::events::Listener;

namespace {

// Does nothing for a null child or for one with no parent, so the closing paths can call it for
// parts that were never built or are already off the display.
void closeDetach(const std::shared_ptr<platform::display::DisplayObject>& child) {
  if (!child) return;
  if (const auto parent = child->get_parent()) parent->removeChild(child);
}

}  // namespace

// Shared by closeUnbuilt and onClose, so either way of leaving gives the editor back in the same
// state. The level is held weakly and may already be gone; its step is then skipped.
void SpriteEdit::releaseEditor() {
  if (const auto& world = game::World::_instance) world->set_visible(true);
  const auto session = EditorSession::current();
  if (session->grid)
    session->grid->set_modalLock(false);
  else
    TRACE("no level editor grid to unlock after the sprite editor");
  if (const auto level = level_.lock()) {
    // The level's link is dropped when it has expired or points to this window. A link to another
    // live sprite editor stays, and the session's link below is likewise cleared only when it is
    // this window's.
    const auto shown = level->drawWindow.lock();
    if (!shown || shown.get() == static_cast<game::ISpriteEditor*>(this)) level->drawWindow.reset();
  }
  level_.reset();
  if (session->spriteEdit.lock().get() == this) session->spriteEdit.reset();
  modeSub_.cancel();
}

// The version-check and conflict subscriptions are left out on purpose: a closed window still
// needs them while its save waits for an answer. The mode listener ends in releaseEditor instead.
void SpriteEdit::stopListening() {
  openCheckSub_.cancel();
  reloadSub_.cancel();
  loaderSub_.cancel();
  toolsSub_.cancel();
  wheelSub_.cancel();
  dropSub_.cancel();
  canvasSubs_.clear();
}

// Nothing was built, so nothing is joined or saved; the opener still hears "close".
void SpriteEdit::closeUnbuilt() {
  TRACE("Error! null image in Sprite Edit Close!");
  closed_ = true;
  stopListening();
  closeDetach(self());
  releaseEditor();
  dispatchEvent(std::make_shared<Event>(CLOSE));
}

// Adds or removes this window by identity, so asking twice to keep it leaves one entry and letting
// go when it is not listed does nothing. Letting go may drop the last owner, which is why the
// callers hold their own reference first.
void SpriteEdit::keepUntilSaved(bool keep) {
  auto& waiting = EditorSession::current()->spriteEditsAwaiting;
  const auto it = std::find_if(waiting.begin(), waiting.end(), [this](const auto& w) { return w.get() == this; });
  if (keep && it == waiting.end())
    waiting.push_back(self());
  else if (!keep && it != waiting.end())
    waiting.erase(it);
}

void SpriteEdit::onClose(Event&) {
  if (closed_) return;
  // Detaching the window below can release its parent's reference; this one keeps the object alive
  // until the method returns.
  const auto keep = self();
  TRACE("onClose");
  if (!image) {
    closeUnbuilt();
    return;
  }
  // Set before the teardown: a second close, or files dropped meanwhile, then returns at once.
  closed_ = true;
  if (image->currentAnimation) image->currentAnimation->stepCallBack = nullptr;
  if (spriteBrowser) toggleSpriteBrowser(false);
  if (importScreen) importClose();
  if (animationPanel) animationPanel->cleanup();
  if (spriteTools) {
    // Cancelled first, so an event the tools send while they close reaches no handler here.
    toolsSub_.cancel();
    spriteTools->onClose(nullptr);
    spriteTools = nullptr;
  }
  if (rightPanel) {
    rightPanel->cleanup();
    closeDetach(rightPanel);
  }
  const auto sheet = image->get_spriteSheet();
  // The canvas holds the picture as edited; the image's own is the fallback when there is no
  // canvas. It is taken before anything is detached and used twice: for the default frame and for
  // the image.
  const auto picture = editableBitmap ? editableBitmap->get_bitmapData() : image->get_bitmapData();
  if (sheet && !sheet->joined) {
    TRACE("default atlas frame needs update...");
    sheet->updateDefaultFrame(picture);
  }
  if (const auto chooser = ColorChooserEnhanced::get_current()) chooser->closePopup();
  closeDetach(paper);
  closeDetach(container);
  // The empty drawing area would go on catching the pointer over the overlay.
  closeDetach(canvas);
  closeDetach(keep);
  stopListening();
  // The order matters: the default frame was brought up to date above, join builds the atlas from
  // the frames, and only then can the tileset take the sheet's bitmap. The cleanup comes last,
  // after the bitmap has been read.
  if (sheet) {
    TRACE("join and clean sprite sheet");
    sheet->join(*image);
    if (image->tileset) image->tileset->set_bitmapData(sheet->get_bitmapData());
    image->updateAnimationGeometry();
    sheet->cleanup(image->currentAnimation.get());
  }
  image->set_bitmapData(picture);
  releaseEditor();
  // The image already has its picture by now, so skipping affects only the version check and the
  // save; the steps after it still run.
  if (skipSave) {
    TRACE("sprite editor closed on the way out: not saved");
  } else if (!imageEditOnlyMode) {
    const auto& world = game::World::_instance;
    if (world && world->get_teamEnabled()) {
      TRACE("Team game, check sprite version before saving");
      // The window is kept and the listener set before the check starts, so an answer that came
      // during the call would still find both.
      keepUntilSaved(true);
      saveCheckSub_ = image->subscribe(events::VersionCheckEvent::VERSION_CHECK_COMPLETE,
                                       Listener::method(this, &SpriteEdit::onSaveVersionCheckComplete));
      image->checkVersion();
    } else {
      TRACE("No need to check sprite version before saving");
      image->save();
    }
  }
  if (entityClass) {
    if (const auto& classImage = entityClass->get_image()) classImage->cacheBounds();
    entityClass->updatePhysics();
  }
  // In a team game the save may still be waiting for its answer here, so "close" means the window
  // is gone, not that the picture is stored.
  dispatchEvent(std::make_shared<Event>(CLOSE));
  Tutorial::get_instance()->drawWindowClosed();
  ToolTip::clearTips();
}

// Saves when no update is needed. On a conflict it only asks the user and returns, with the window
// still on the waiting list; one of the two conflict handlers takes it off.
void SpriteEdit::onSaveVersionCheckComplete(Event& event) {
  saveCheckSub_.cancel();
  const auto keep = self();
  const auto* check = dynamic_cast<events::VersionCheckEvent*>(&event);
  if (!check || !check->needsUpdate) {
    TRACE("version is valid, we can save safely");
    if (image) image->save();
    keepUntilSaved(false);
    return;
  }
  TRACE("ERROR: Sprite conflict found!");
  conflictAlert = ConflictAlert::create("Someone else was updating this sprite at the same time",
                                        {"Save MY Changes", "Keep THEIR Changes"});
  // These listeners work only while the window lives, and the waiting list is what keeps it alive
  // until a choice is made.
  revertSub_ = conflictAlert->subscribe(ConflictAlert::CONFLICT_REVERT, handler(&SpriteEdit::onConflictRevert));
  overwriteSub_ = conflictAlert->subscribe(ConflictAlert::CONFLICT_OVERWRITE, handler(&SpriteEdit::onConflictOverwrite));
}

void SpriteEdit::onConflictOverwrite(Event*) {
  const auto keep = self();
  // Both subscriptions end before anything is saved, so only one choice is carried out.
  overwriteSub_.cancel();
  revertSub_.cancel();
  TRACE("overwriting sprite changes...");
  if (image) image->save();
  keepUntilSaved(false);
}

void SpriteEdit::onConflictRevert(Event*) {
  const auto keep = self();
  revertSub_.cancel();
  overwriteSub_.cancel();
  TRACE("reverting sprite changes...");
  // The reload brings the server's copy: the version it was checked at is the one held from now on, or the next
  // close would find a conflict where there is none.
  if (image && image->checkedVersion) image->version = *image->checkedVersion;
  if (entityClass) entityClass->loadAssets(true);
  keepUntilSaved(false);
}

}  // namespace ui::imageeditor::v2
