#pragma once
// One level of a behaviour graph: the blocks side by side on one canvas (a class's top level, or the inside
// of a bundle) and the links between them by link id. The editor shows the top of a stack of open
// workbenches; a run that only plays never pushes one, so none is in focus.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "logic/Signal.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"
#include "util/IdentitySet.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
class DisplayObjectContainer;
class Shape;
}  // namespace platform::display
namespace render {
class TriList;
}

namespace ui {

class Workbench : public platform::display::Sprite {
 public:
  static constexpr std::uint32_t CLICKMAP_BG = 0xFF00FF00;
  static constexpr double CLICKMAP_SCALE = 0.2;

  // A workbench for the class; `name` (when given) becomes the display name.
  static std::shared_ptr<Workbench> create(const logic::EntityClassPtr& entityClass,
                                           const std::optional<std::string>& name = std::nullopt);
  Workbench();  // use create()

  // The workbench registered for a bundle id, made and registered on first asking.
  static std::shared_ptr<Workbench> byGroupId(const std::string& groupId, const logic::EntityClassPtr& entityClass);
  static void removeByGroupId(const std::string& groupId);

  void addNode(const logic::NodePtr& node);
  void removeNode(const logic::NodePtr& node);
  void addLink(const logic::LinkPtr& link, std::int32_t linkId);
  void removeLink(std::int32_t linkId);

  static std::shared_ptr<Workbench> get_inFocus();
  static void push(const std::shared_ptr<Workbench>& workbench);
  static std::shared_ptr<Workbench> pop(platform::events::Event* ignored = nullptr);
  static void popAll();
  static void animateSwap(const std::shared_ptr<Workbench>& from, const std::shared_ptr<Workbench>& to);
  static void updateBreadCrumbs();
  static void closeProps();

  // Redraws the links; nothing until the workbench is displayed.
  void renderLinks(bool popped = false, bool force = false, bool skipUpdate = false);
  void onDisplay();
  void centerBehaviors();
  // The union of the blocks' sprite bounds; (0, 0, 1, 1) when there is none.
  platform::geom::Rectangle getAABB() const;
  void cleanup();
  std::string toString() const;
  static void debugDump(const logic::EntityClassPtr& entityClass);

  std::string groupId;
  std::shared_ptr<platform::display::Sprite> links;
  std::shared_ptr<render::TriList> triList;
  std::shared_ptr<render::TriList> triListPopped;
  std::shared_ptr<render::TriList> triListPending;
  util::IdentitySet<logic::Node> nodes;
  std::vector<logic::NodePtr> selectedNodes;
  bool displayed = false;
  platform::geom::Point startMove;
  std::optional<platform::geom::Point> startCut;
  std::weak_ptr<core::EntityClass> entityClass;
  std::string label = "Workbench";
  std::int32_t clickMapWidth = 16;
  std::int32_t clickMapHeight = 16;
  std::shared_ptr<platform::display::BitmapData> clickMapData;
  std::shared_ptr<platform::display::Bitmap> clickMap;
  std::shared_ptr<platform::display::Sprite> clickSprite;
  std::unordered_map<std::int32_t, logic::LinkPtr> linkTable;
  std::vector<logic::PortPtr> inputPorts;
  std::vector<logic::PortPtr> outputPorts;
  double screenDensity = 1;
  // The paste entry of this level (editor); null while only playing.
  std::function<std::optional<std::string>(const std::string&)> pasteCallback;

  static std::optional<std::string> clipboard;
  static std::vector<std::shared_ptr<Workbench>> _workbenchStack;
  static std::int32_t widthDisplay;
  static std::int32_t heightDisplay;
  static std::shared_ptr<platform::display::DisplayObjectContainer> container;
  static std::map<std::string, std::shared_ptr<Workbench>> _workbenchByGroupId;
  static logic::LinkPtr overLink;
  static logic::NodePtr overNode;
  static bool isDragging;
  static platform::geom::Point mousePos;
};

}  // namespace ui
