#pragma once
// The base of every block settings panel: a column (`vBox`) holding the panel's own rows, then a header row
// with Help and Note, then the notes area that Note shows and hides. A panel tells its host what it needs
// through events: "close" (close me), "editNodes" (the notes area was shown or hidden) and "resize" (my rows
// changed). The host commits it when it closes and cleans it up when it goes.
//
// Made by `create` (or makeWidget): the constructor only stores; the frame is built once the object is whole,
// so `populate` reaches the subclass (a C++ constructor's virtual call would not).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/Signal.hpp"
#include "widgets/components/Panel.hpp"

namespace com::corvix::components {
class TextArea;
class VBox;
}  // namespace com::corvix::components
namespace platform::display {
class BitmapData;
}
namespace ui {
class IconButton;
}
namespace util {
class AssetLoader;
}

namespace ui::nodeproperties {

class PropertyLayout : public com::corvix::components::Panel {
 public:
  static constexpr const char* CLOSE = "close";
  static constexpr const char* RESIZE = "resize";
  static constexpr std::int32_t ICON_SIZE = 32;
  static constexpr double NOTES_W = 190;
  static constexpr double NOTES_H = 64;
  static constexpr const char* HELP_ICON = "/assets/icons/behaviors/help_icon.png";
  static constexpr const char* NOTE_ICON = "/assets/icons/behaviors/note_icon.png";
  // What a notes area shows while the block has no notes; a notes area still holding it is left alone.
  static constexpr const char* DEFAULT_NOTE = "Helpful notes can go here.";

  // The bare panel for the block: the header and the notes only.
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node,
                                                const std::optional<std::string>& helpLink = std::nullopt);
  PropertyLayout(const logic::NodePtr& node, const std::optional<std::string>& helpLink);  // use create()
  ~PropertyLayout() override;

  // Builds the panel's rows into vBox and reads the block; the base has none.
  virtual void populate() {}
  // Writes the panel's pending values into the block; the base has none.
  virtual void commit() {}
  // Releases what the panel holds; the base holds nothing beyond its children.
  virtual void cleanup() {}

  // Help: the page's help for the panel's key, where a page hosts the editor.
  void help(platform::events::Event& event);
  // Note: shows or hides the notes area and tells the host.
  void editNotes(platform::events::Event& event);
  void toggleNotes();
  // The loader's images into the two icons.
  void writeIcons(platform::events::Event& event);
  // Shows the block's notes, or the prompt when there are none.
  void showNotes(const std::optional<std::string>& text);
  // For subclasses: the rows changed size, or the panel wants to go.
  void requestResize();
  void requestClose();

  std::weak_ptr<logic::Node> node;
  // The column's height + 45 after populate (a panel may set its own); the host reads neither.
  std::int32_t h = 0;
  std::int32_t w = 0;
  std::shared_ptr<com::corvix::components::VBox> vBox;
  std::shared_ptr<IconButton> helpButton;
  std::shared_ptr<IconButton> noteButton;
  std::shared_ptr<com::corvix::components::TextArea> notes;
  // Centre the panel in its host.
  bool autoCenter = true;
  // Dim the workbench while the panel is shown.
  bool fadeBG = false;
  std::shared_ptr<platform::display::BitmapData> helpIcon;
  std::shared_ptr<platform::display::BitmapData> noteIcon;
  std::shared_ptr<util::AssetLoader> loader;
  // The key of the page's help; a panel class sets its own after construction.
  std::optional<std::string> helpLink;
  // Notes too long for the area show their beginning; left as shown, they mean the block's notes unchanged.
  std::string notesShown;
  bool notesCut = false;
  // The host's OK and Delete buttons, set by the host that shows the panel: a row trace names them for whoever
  // drives the panel with the pointer.
  std::weak_ptr<platform::display::DisplayObject> hostOk;
  std::weak_ptr<platform::display::DisplayObject> hostDelete;

 protected:
  void addChildren() override;

 private:
  std::optional<std::string> helpLinkArg_;
};

}  // namespace ui::nodeproperties
