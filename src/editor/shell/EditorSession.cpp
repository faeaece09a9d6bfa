/*
 * Keeps the run's single session in a file-local pointer, built lazily, and empties it in place,
 * so a pointer to it taken earlier still reaches the same object after a reset.
 */
#include "editor/shell/EditorSession.hpp"

#include "assets/SoundList.hpp"
#include "editor/edits/SpriteEdits.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "platform/system/Resets.hpp"

namespace {
std::shared_ptr<EditorSession> theSession;

const platform::system::ResetRegistration resetOfEditorSession{"EditorSession", [] {
                                                                 // Tests the pointer rather than calling current(),
                                                                 // so a reset before first use creates nothing.
                                                                 if (theSession) theSession->clear();
                                                               }};
}  // namespace

const std::shared_ptr<EditorSession>& EditorSession::current() {
  if (!theSession) theSession = std::make_shared<EditorSession>();
  return theSession;
}

std::shared_ptr<ui::imageeditor::v2::SpriteEdit> EditorSession::openSpriteEdit() const {
  // A closed editor can outlive its window in spriteEditsAwaiting, so the lock alone doesn't prove
  // it open; having a parent does.
  auto open = spriteEdit.lock();
  return open && open->get_parent() ? open : nullptr;
}

// Leaves level alone: it must never be null, and the one install put in has to survive a reset.
void EditorSession::clear() {
  grid = nullptr;
  controllerGrid = nullptr;
  toolbar = nullptr;
  tutorial = nullptr;
  behaviorWindow = nullptr;
  behaviorWindowOpening.reset();
  behaviorWindowsAwaiting.clear();
  behaviorSaves.clear();
  achievementUploads.clear();
  workbenches.clear();
  behavior = nullptr;
  behaviorClipboard = std::nullopt;
  runningEntityLabel = nullptr;
  soundList = nullptr;
  libraryDirty = false;
  spriteBrowserReplies = nullptr;
  spriteEdit.reset();
  spriteEditsAwaiting.clear();
  keys = {};
}
