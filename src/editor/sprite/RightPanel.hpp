#pragma once
// The sprite editor's right column: a dark column beside the drawing area, from below the title bar to the
// bottom of the stage. At the top a chooser of the web API's colour palettes with the chosen palette's cells
// below it, the Browse toggle that shows the sprite browser beside the editor; at the bottom a row of cut, copy
// and paste above a row of undo and redo. The palette last chosen is remembered for the run, so every later
// window opens on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/edits/PaletteEdits.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/Panel.hpp"

namespace platform::events {
class Event;
}
namespace server {
class RESTClientEvent;
}
namespace util {
class AssetLoader;
}
namespace ui {
class CustomButton;
class IconButton;
}  // namespace ui
namespace com::corvix::components {
class ComboBox;
class HBox;
}  // namespace com::corvix::components

namespace ui::imageeditor::v2 {

class PalettePanel;
class SpriteEdit;

class RightPanel : public com::corvix::components::Panel {
 public:
  static constexpr std::int32_t WIDTH = 152;
  static constexpr std::int32_t PAD = 10;
  // The palette last chosen (its name as the chooser holds it), null before any choice; it outlives the column.
  static platform::Dynamic paletteSetting;

  using ColorSelect = std::function<void(std::uint32_t)>;

  // In the editor window's parent, at (stage width − 152, 20), 152 wide and stage height − 20 high.
  static std::shared_ptr<RightPanel> create(const std::shared_ptr<SpriteEdit>& editor, ColorSelect colorSelect);
  RightPanel(std::int32_t height);  // use create()

  // Builds the controls and asks for the palette list. Once: a second call keeps what the first built.
  void populate(const std::shared_ptr<util::AssetLoader>& loader);
  // Hands a colour picked in the column to the tool palette.
  void pickColor(std::uint32_t color);
  // The chooser's choice: remembered for the run, and its colours shown.
  void onSelectPalette(platform::events::Event* event = nullptr);
  void paletteLoaded(server::RESTClientEvent& event);
  void paletteFailed(server::RESTClientEvent& event);
  // The colours of every palette of that name, in the list's order.
  void populatePalette(const std::string& name);
  // The canvas's selection and clipboard events set which clipboard buttons work.
  void onSelect(platform::events::Event& event);
  void onDeselect(platform::events::Event& event);
  void onClipboard(platform::events::Event& event);
  void onCut(platform::events::Event& event);
  void onCopy(platform::events::Event& event);
  void onPaste(platform::events::Event& event);
  // The Browse toggle's handler: the sprite browser shown while it is selected.
  void onBrowse(platform::events::Event& event);
  void onFileLoaded(platform::events::Event&) {}
  // The class picture's address; no control calls it, and the desktop has no browser window to open it in.
  void onClickDownload(platform::events::Event* event = nullptr);
  // Ends the palette request: a reply still on its way reaches nothing.
  void cleanClient();
  void cleanup();

  std::shared_ptr<com::corvix::components::ComboBox> palettePicker;
  std::shared_ptr<edits::Request> paletteClient;
  std::shared_ptr<PalettePanel> palettePanel;
  // The palette list as received; none before a reply with content.
  std::optional<std::vector<edits::NamedPalette>> palettes;
  ColorSelect colorSelect;
  std::shared_ptr<CustomButton> browseBtn;
  std::shared_ptr<IconButton> downloadBtn;  // never made: the desktop has nowhere to download to
  std::weak_ptr<SpriteEdit> editor;
  std::shared_ptr<IconButton> cutBtn;
  std::shared_ptr<IconButton> copyBtn;
  std::shared_ptr<IconButton> pasteBtn;
  std::shared_ptr<IconButton> undoBtn;
  std::shared_ptr<IconButton> redoBtn;
  std::shared_ptr<com::corvix::components::HBox> undoRow;
  std::shared_ptr<com::corvix::components::HBox> clipboardRow;

 private:
  std::shared_ptr<RightPanel> self();
  void buildButtons(const std::shared_ptr<util::AssetLoader>& loader);
  void enablePaste();

  // True while a reply fills the chooser: its own selections are no choice to remember.
  bool fillingChooser_ = false;
  platform::events::Subscription pickerSub_;
  platform::events::Subscriptions canvasSubs_;  // last: unhooked before the rest goes
};

}  // namespace ui::imageeditor::v2
