#pragma once
// The base of every block settings panel: a column of widgets with the block's notes area under a note
// button. A panel tells its host what it needs through events: "close" (close me), "editNodes" (the notes area
// was shown or hidden) and "resize" (my content changed size). The host commits it when it closes and cleans it
// up when it goes.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "logic/Signal.hpp"
#include "widgets/components/Component.hpp"

namespace com::corvix::components {
class Label;
class PushButton;
class TextArea;
class VBox;
}  // namespace com::corvix::components

namespace ui::nodeproperties {

class PropertyLayout : public com::corvix::components::Component {
 public:
  static constexpr const char* CLOSE = "close";
  static constexpr const char* RESIZE = "resize";
  static constexpr double NOTES_W = 200;
  static constexpr double NOTES_H = 80;

  // The base panel for the block, built and filled.
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  explicit PropertyLayout(const logic::NodePtr& node);  // use create()
  ~PropertyLayout() override;

  // Writes the panel's pending values into the block; the base has none.
  virtual void commit() {}
  // Releases what the panel holds; the base holds nothing beyond its children.
  virtual void cleanup() {}

  // The note button: shows or hides the notes area and tells the host.
  void toggleNotes();
  // Shows the block's notes, or the prompt when there are none.
  void showNotes(const std::optional<std::string>& text);
  // For subclasses: the content changed size, or the panel wants to go.
  void requestResize();
  void requestClose();

  std::weak_ptr<logic::Node> node;
  std::shared_ptr<com::corvix::components::VBox> vBox;
  std::shared_ptr<com::corvix::components::Label> title;
  std::shared_ptr<com::corvix::components::PushButton> noteBtn;
  std::shared_ptr<com::corvix::components::TextArea> notes;
  // Notes too long for the area show their beginning; left as shown, they mean the block's notes unchanged.
  std::string notesShown;
  bool notesCut = false;
  // Centre the panel in its host.
  bool autoCenter = true;
  // Dim the workbench while the panel is shown.
  bool fadeBG = false;

 protected:
  void addChildren() override;
};

using PropertyLayoutFactory = std::function<std::shared_ptr<PropertyLayout>(const logic::NodePtr&)>;

// The settings panel of a block: the one registered for its class path, else the base panel. The editor owns
// the table, so the run-time's blocks need not know their panels.
std::shared_ptr<PropertyLayout> getPropertyUI(const logic::NodePtr& node);
// Gives a block class its own panel; an empty factory takes the entry away.
void registerPropertyUI(const std::string& behaviorType, PropertyLayoutFactory factory);

}  // namespace ui::nodeproperties
