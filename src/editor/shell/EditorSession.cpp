#include "editor/shell/EditorSession.hpp"

#include "assets/SoundList.hpp"
#include "editor/edits/SpriteEdits.hpp"
#include "platform/system/Resets.hpp"

namespace {
std::shared_ptr<EditorSession> theSession;

const platform::system::ResetRegistration resetOfEditorSession{"EditorSession", [] {
                                                                 if (theSession) theSession->clear();
                                                               }};
}  // namespace

const std::shared_ptr<EditorSession>& EditorSession::current() {
  if (!theSession) theSession = std::make_shared<EditorSession>();
  return theSession;
}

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
  keys = {};
}
