#pragma once
// The behaviour window's block palette: its nine sections of blocks and the bundle buttons below them in the
// window's left column, placing a block or a copy of a library bundle in the middle of the view, and the long
// press that takes a saved bundle off the list. The window owns it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core {
class EntityClass;
}
namespace platform::events {
class Event;
}
namespace com::corvix::components {
class Accordion;
class ScrollPane;
class VBox;
class WheelMenu;
}  // namespace com::corvix::components

namespace ui {

class BehaviorWindow;
class IconButton;

// One entry of the block palette: the label is also the key addNode picks the block class by.
struct PaletteEntry {
  const char* label;
  const char* icon;
  const char* tip;
  const char* blockClass;  // the class path, e.g. "logic.triggers.Once"
};

// One section of the palette with the positions hidden for interface- and background-layer classes.
struct PaletteSection {
  const char* title;
  std::vector<PaletteEntry> entries;
  std::vector<int> hideOnUiLayer;
  std::vector<int> hideOnBgLayer;
};

class BehaviorPalette {
 public:
  explicit BehaviorPalette(BehaviorWindow& window) : window(window) {}
  BehaviorPalette(const BehaviorPalette&) = delete;
  BehaviorPalette& operator=(const BehaviorPalette&) = delete;

  // The palette's nine sections, in order; "Behavior Bundles" follows them.
  static const std::vector<PaletteSection>& paletteSections();
  // The class path a palette or bundle label places; empty for a label no block answers to.
  static std::string blockClassFor(const std::string& label);
  // The help name of a palette label ("Logic Gate" gives "LogicGate"); empty where there is none.
  static std::string helpNameFor(const std::string& label);

  // The accordion in the window's left column; its sections and bundle buttons (the class's layers decide
  // which); its height, with each section's scroll pane following it.
  void build(const std::shared_ptr<com::corvix::components::VBox>& leftColumn);
  void fill(const std::shared_ptr<core::EntityClass>& cls);
  void fit(double height);

  std::shared_ptr<com::corvix::components::VBox> addWindowToPane(const std::string& title, int index, int count);
  std::shared_ptr<IconButton> addButton(const std::shared_ptr<com::corvix::components::VBox>& box,
                                        const std::string& label, const std::string& icon,
                                        std::function<void()> handler, const std::string& tip, bool noHelp = false);
  // Places a new block of the label's kind in the middle of the view, recorded as one edit.
  void addNode(const std::string& label);
  // Places a copy of a library bundle in the middle of the view, recorded as one edit.
  void addGroup(const std::string& id);
  void resetNodeGroupButtons();
  void onGroupDown(const std::string& id);
  void onGroupUp();
  void cleanGroupDeleteTimer();
  void showGroupDeleteMenu();
  void deleteGroupHandler(platform::events::Event& event);

  // The window it is the palette of; it dies with it.
  BehaviorWindow& window;
  std::shared_ptr<com::corvix::components::Accordion> leftPane;
  std::shared_ptr<com::corvix::components::VBox> groupBox;
  std::shared_ptr<com::corvix::components::ScrollPane> groupScroller;
  std::uint32_t groupDeleteTimer = 0;  // 0: none
  std::string groupToDelete;           // empty: none
  std::shared_ptr<com::corvix::components::WheelMenu> groupDeleteMenu;
  std::map<std::string, std::shared_ptr<IconButton>> groupButtonsById;
  std::vector<std::shared_ptr<com::corvix::components::ScrollPane>> scrollPanes;

 private:
  // The window as its listeners hold it: weakly.
  std::weak_ptr<BehaviorWindow> windowHandle() const;
};

}  // namespace ui
