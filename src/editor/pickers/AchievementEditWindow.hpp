#pragma once
// The window in which an author makes a new achievement of the game or changes one: its icon (drawn in the
// sprite editor), its name and its description. It saves through the web API itself, uploads a drawn icon as
// PNG once the achievement has an id, and tells its opener "create" (with the new record), "update" (the
// game's records of that id already changed) or "close" (cancelled); after a save's reply it closes itself.
#include <cstdint>
#include <memory>

#include "platform/dynamic/Dynamic.hpp"
#include "widgets/PopUp.hpp"

class EditorSession;
namespace com::corvix::components {
class InputText;
class PushButton;
class TextArea;
}  // namespace com::corvix::components
namespace edits {
class Request;
}
namespace server {
class RESTClientEvent;
}
namespace ui::imageeditor::v2 {
class SpriteEdit;
}

namespace ui {

class IconButton;

class AchievementEditWindow : public PopUp {
 public:
  static constexpr const char* CREATE = "create";
  static constexpr const char* UPDATE = "update";
  static constexpr int WIDTH = 256;
  static constexpr int HEIGHT = 320;
  static constexpr int PADDING = 10;
  static constexpr int ICON_SIZE = 64;

  // `data`: the record {id, label, info, icon} to edit, or null for a new achievement.
  static std::shared_ptr<AchievementEditWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
      const platform::Dynamic& data = {});
  explicit AchievementEditWindow(platform::Dynamic data);  // use create()

  // The icon's click: the sprite editor on a copy of the icon, its size kept.
  void editIcon();
  // The first button: saves the name and description ("create" or "update").
  void confirm();
  // "Cancel": sends "close" and closes.
  void onCancel();
  // Off its parent, once; sends nothing.
  void close(platform::events::Event* event = nullptr) override;

  bool get_isOpen() const { return isOpen_; }
  bool get_iconDirty() const { return iconDirty_; }
  const platform::Dynamic& get_data() const { return data_; }
  bool savePending() const { return static_cast<bool>(client_); }
  bool uploadPending() const { return static_cast<bool>(imageRestClient_); }

  std::shared_ptr<IconButton> iconBtn;
  std::shared_ptr<com::corvix::components::InputText> newName;
  std::shared_ptr<com::corvix::components::TextArea> newInfo;
  std::shared_ptr<com::corvix::components::PushButton> ok;
  std::shared_ptr<imageeditor::v2::SpriteEdit> drawingWindow;

 private:
  void build();
  void onDrawWindowClosed();
  void makeUploadClient();
  void uploadIcon();
  void onUploadOK();
  void cleanUploadHandlers();
  void restHandler(server::RESTClientEvent& event);
  void restDone();
  // The save's record id, 0 for a new achievement not yet created.
  std::int32_t recordId() const;

  std::shared_ptr<EditorSession> session_;
  bool isOpen_ = false;
  std::shared_ptr<edits::Request> client_;
  // From the sprite editor's closing until the upload's reply; the session keeps it once sent, so that an
  // upload goes on after the window has closed.
  std::shared_ptr<edits::Request> imageRestClient_;
  bool uploadSent_ = false;
  platform::Dynamic data_;
  bool iconDirty_ = false;
};

}  // namespace ui
