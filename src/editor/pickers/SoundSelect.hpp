#pragma once
// The "Sounds" pop-up in which the user picks a sound for a Sound block: the packaged sound list as folders,
// one level at a time (a level of folders as pages of buttons that slide sideways, a level of sounds as one
// scrolling column), the user's uploads in the top-level folder "uploaded" with a delete button each, and an
// upload button on the top level. A click on a sound previews it and reports it ("SoundSelected") at once;
// the window stays open until closed. A dimming layer covers the stage behind it while it is open.
//
// The list and the uploads are read once a run: the first picker makes the session's list and stays hidden
// until the uploads are in; later pickers show the same list at once.
//
// Its name rules are the run-time's (assets::SoundNames): an uploaded sound's name starts with its owner's
// prefix, built-in sounds have none.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/SoundNames.hpp"
#include "assets/SoundType.hpp"
#include "editor/shell/EditorSession.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/Point.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/PopUp.hpp"

namespace assets {
class SoundList;
}
namespace com::corvix::components {
class HBox;
class Label;
class Panel;
class ScrollPane;
class VBox;
}  // namespace com::corvix::components
namespace platform::display {
class Sprite;
}

namespace ui {

class ConfirmWindow;
class CustomButton;
class IconButton;

class SoundSelect : public PopUp {
 public:
  static constexpr const char* ICON_PATH = "/assets/icons/audio/";
  static constexpr const char* FOLDER_ICON = "folder.png";
  static constexpr const char* SOUND_ICON = "speaker-simple-high.png";
  static constexpr const char* UPLOAD_ICON = "upload.png";
  static constexpr const char* TRASH_ICON = "assets/icons/trash.png";
  static constexpr std::int32_t PADDING = 2;
  static constexpr std::int32_t BTN_HEIGHT = 60;
  static constexpr std::int32_t BTN_WIDTH = 100;
  static constexpr std::int32_t LEAF_BTN_HEIGHT = 32;
  static constexpr std::int32_t LEAF_BTN_WIDTH = 300;
  static constexpr std::int32_t LEAF_PANE_HEIGHT = 400;
  static constexpr std::int32_t MARGIN = 4;
  // The most of an uploaded sound's name its row shows, in characters.
  static constexpr std::size_t UPLOAD_LABEL_CHARS = 32;
  // The most entries one level shows: a list of a hundred thousand would cost its buttons' memory and a
  // frame's layout many times over. The rest are traced and left out.
  static constexpr std::size_t MAX_LEVEL_ENTRIES = 2000;
  // The most of a name a button lays out, in characters; a longer one shows its start.
  static constexpr std::size_t MAX_LABEL_CHARS = 64;

  // Entry name to content (a list; empty for a sound), sorted by character codes.
  using Level = std::map<std::string, platform::Dynamic>;

  static std::shared_ptr<SoundSelect> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, std::int32_t perPage,
                                             std::shared_ptr<EditorSession> session = EditorSession::current());
  SoundSelect(std::int32_t perPage, std::shared_ptr<EditorSession> session);  // use create()

  static std::optional<std::string> getUserPrefix(const std::string& name) {
    return assets::SoundNames::getUserPrefix(name);
  }
  static std::string stripUserPrefix(const std::string& name) { return assets::SoundNames::stripUserPrefix(name); }

  // The level of one list: texts are sounds, each field of an object a folder ("legacy" never shown).
  static Level nextLevel(const platform::Dynamic& list);
  // The file name without folders and extension.
  static std::string filenameFromPath(const std::string& path);

  // Takes the dimming layer away, stops the preview, then leaves the parent. Sends nothing.
  void close(platform::events::Event* event = nullptr) override;

  std::int32_t get_page() const { return _page; }
  // Clamps to the pages there are (traced), sets the page buttons and slides the strip; the page set.
  std::int32_t set_page(std::int32_t p);

  // The buttons' handlers.
  void select(platform::events::Event& event);
  void upLevel(platform::events::Event& event);
  void preview(platform::events::Event& event);
  void previewUpload(platform::events::Event& event);
  void deleteHandler(platform::events::Event& event);
  void onUploadClick(platform::events::Event& event);

  // Builds the level's buttons; the grid size (columns, rows) for a level of folders, none for sounds.
  std::optional<platform::geom::Point> populate(const Level& level, const std::string& prefix = "");
  // Sizes the grid panel, the column and the window to the grid size, and centres the window.
  void updateDims(const std::optional<platform::geom::Point>& grid);
  void buildUI();
  // The uploads are in: shown and built.
  void onSoundLoad(platform::events::Event& event);

  // Asks whether to delete the upload of that button; on "confirm" it is deleted.
  void confirmDelete(const std::shared_ptr<platform::display::DisplayObject>& button);
  // Sends the delete of the upload `name` (its full name): the name goes back when the delete fails.
  void deleteUploadedSound(const std::string& name);
  // An upload's result from outside: its full name, or none when it gave no sound.
  void onSoundUploadedHtml(const std::optional<std::string>& url);

  std::int32_t totalPages = 1;
  const std::int32_t perPage;
  Level selectedLevel;
  std::vector<Level> levelStack;
  std::vector<std::string> crumbs;
  std::string selectedSound;
  std::shared_ptr<platform::display::Sprite> modalBg;
  std::shared_ptr<com::corvix::components::VBox> container;
  std::shared_ptr<com::corvix::components::Panel> subContainer;
  std::shared_ptr<com::corvix::components::HBox> pages;
  std::shared_ptr<com::corvix::components::ScrollPane> scrollPane;
  std::shared_ptr<com::corvix::components::Label> selectIndicator;
  std::shared_ptr<CustomButton> up;
  std::shared_ptr<CustomButton> prev;
  std::shared_ptr<CustomButton> next;
  std::shared_ptr<CustomButton> OK;
  std::shared_ptr<IconButton> uploadBtn;
  std::shared_ptr<ConfirmWindow> confirmPop;
  // The run's list, the session's.
  std::shared_ptr<assets::SoundList> soundList;
  const std::shared_ptr<EditorSession> session;

 private:
  // The clicked sound becomes the selection, is played as `type` and reported: by its label, or by its own name
  // when `reportName`.
  void choose(platform::events::Event& event, assets::SoundType type, bool reportName);
  void open();
  // The level of the whole list, with the uploads folder.
  Level topLevel() const;
  platform::Dynamic uploadedList() const;
  // The level shown laid out again and the window sized to it, on its first page.
  void showLevel(const std::string& prefix);
  // A row of the folder "uploaded": the sound's button and its delete button.
  std::shared_ptr<com::corvix::components::HBox> addUploadRow(const std::shared_ptr<platform::display::Sprite>& column,
                                                              const std::string& name);
  // The column's rows in view (and two either side) built where they are not yet.
  void buildRowsInView();
  void buildRow(std::size_t index);
  // A deleted upload's row out of the column, the rows below it moved up.
  void removeRow(const std::shared_ptr<platform::display::DisplayObject>& row);
  void addUploadButton(const std::shared_ptr<com::corvix::components::HBox>& row);
  // A failed delete: the name is an upload again, and a row again while its folder is on screen.
  void restoreUpload(const std::string& name);
  // A handler on a button that reaches the picker only while it lives.
  std::function<void(platform::events::Event&)> handler(void (SoundSelect::*fn)(platform::events::Event&));

  // The level of sounds shown: its entry names in order, 32 pixels a row, and the rows built so far.
  struct Column {
    std::shared_ptr<platform::display::Sprite> sprite;
    std::vector<std::string> names;
    std::vector<std::shared_ptr<platform::display::DisplayObject>> rows;
    std::string prefix;
    bool uploads = false;
    bool music = false;
  };
  Column column_;
  std::int32_t _page = 0;
  platform::events::Subscription listWait_;
  platform::events::Subscription confirmWait_;
  platform::events::Subscription frameWait_;
};

}  // namespace ui
