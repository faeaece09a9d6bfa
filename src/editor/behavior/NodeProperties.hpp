#pragma once
// The settings pop-up of one block: the block's settings panel above OK and Delete, placed beside the block.
// Closing it commits the panel and records one history entry when the block's record changed; Delete removes
// the block with its links in one entry.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "editor/panels/PropertyLayout.hpp"
#include "editor/shell/EditorSession.hpp"
#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "widgets/PopUp.hpp"

namespace com::corvix::components {
class HBox;
class Panel;
class PushButton;
class VBox;
}  // namespace com::corvix::components

namespace ui {

class NodeProperties : public PopUp {
 public:
  static constexpr const char* DEFAULT_NOTE = nodeproperties::PropertyLayout::DEFAULT_NOTE;
  static constexpr int BUTTON_H = 32;

  static std::shared_ptr<NodeProperties> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent);
  explicit NodeProperties(std::shared_ptr<EditorSession> session = EditorSession::current());  // use create()

  // What the editor has open: the other windows are reached through it.
  const std::shared_ptr<EditorSession> session;

  // Visible and on screen.
  bool isOpen() const;
  void open(platform::events::Event* event = nullptr);
  // Shows the block's panel and places the pop-up; `captureState` takes the block's record to compare at close.
  void populate(const logic::NodePtr& node, bool captureState = true);
  void autoLayout(platform::events::Event* event = nullptr);
  void handlePanelResize(platform::events::Event& event);
  void editNotes(platform::events::Event& event);
  // The panel's values and the notes into the block.
  void commit();
  // Commits, hides, and records an updateNode entry when the block's record changed. Once only.
  void close(platform::events::Event* event = nullptr) override;
  // Removes the block and its links without committing or asking, in one delNodes entry.
  void deleteNode(platform::events::Event* event = nullptr);
  // The silent way out, when the history has replaced the block's state: no commit, no entry.
  void drop();

  logic::NodePtr node;
  std::shared_ptr<com::corvix::components::VBox> vBox;
  std::shared_ptr<com::corvix::components::Panel> layoutContainer;
  std::shared_ptr<com::corvix::components::HBox> buttons;
  std::shared_ptr<com::corvix::components::PushButton> okBtn;
  std::shared_ptr<com::corvix::components::PushButton> deleteBtn;
  std::shared_ptr<nodeproperties::PropertyLayout> layout;
  // The block's record when the pop-up was filled.
  platform::Dynamic oldState;
  // The block's links then, with their records (a bundle port block's: also those of the bundle's port it
  // serves): those the panel drops go into the close's history entry, so that undoing the edit brings them back.
  std::vector<std::pair<std::weak_ptr<logic::Link>, platform::Dynamic>> oldLinks;

 protected:
  void addChildren() override;

 private:
  void onOk(platform::events::Event& event);
  void onDelete(platform::events::Event& event);
  void onPanelClose(platform::events::Event& event);
  // Stops listening to the panel, cleans it up and takes it out of the pop-up.
  void releaseLayout();
  void leaveParent();
  // Gives the backdrop back the alpha it had before this pop-up dimmed it; nothing when it did not.
  void undimWorkbench();

  std::optional<double> undimmedAlpha_;
};

}  // namespace ui
