#pragma once
// The base of the HUD blocks: blocks whose on-screen component belongs to their entity class, shown on the
// level's interface layer while entities of the class are in the level. A HUD block enters itself in its
// class's list when it is made and leaves it when it is cleaned up. The component's stored position is
// saved with the block; games older than version 2 save it shifted by the legacy offset.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "logic/Node.hpp"
#include "platform/geom/Point.hpp"

namespace platform::display {
class DisplayObject;
class Stage;
}  // namespace platform::display
namespace platform::events {
class Event;
}

namespace logic::hud {

class UINode : public ::logic::Node {
 public:
  // Makes a HUD block and enters it in its class's HUD list (which needs the finished shared object). A HUD
  // block class registers with REGISTER_NODE as any block; the registry's factory makes its blocks with this.
  template <class Derived, class... Args>
  static std::shared_ptr<Derived> create(Args&&... args) {
    auto node = std::make_shared<Derived>(std::forward<Args>(args)...);
    node->enterClass();
    return node;
  }

  // Reads "comp_x" and "comp_y" from the record (truncated toward zero; missing keys give 0).
  UINode(const EntityClassPtr& entityClass, const platform::Dynamic& record, NodeSetup setup);

  // Builds the on-screen component into `comp`. A subclass builds `comp`, then calls this base part, which
  // gives it the hand pointer and places it at the stored position.
  virtual void createComponent();
  // Drops the on-screen component (the entity class has taken it off the layer).
  virtual void destroyComponent();
  // Takes the component out of its parent, leaves the class's HUD list, then cleans up as any block.
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  // Components can be grabbed while editing (true) and let presses through in play (false).
  void reset(bool flag) override;
  // "comp_x" and "comp_y": the component's position when it exists, else the stored one.
  platform::Dynamic data(platform::Dynamic record = {}) override;
  // Centres the component in the game view.
  void center();
  // A pop-up closes: the keys go back to the game world, without the stage's focus rectangle.
  virtual void close(platform::events::Event* event = nullptr);

  // A signal's number where a block truncates it: NaN or an infinity is traced (naming the block and the
  // input) and read as no number.
  SignalNum finiteNumber(const SignalNum& num, const char* input) const;

  // The legacy shift of games older than version 2, in pixels (0, 0 for newer games).
  static double legacyShiftX();
  static double legacyShiftY();

  // The editor drag: a press on the component while editing drags it; the release stores the whole-pixel
  // position (in the saved space: with the legacy shift, as the next build subtracts it) and saves the class's
  // graph when it moved. The level grid does not see this press.
  void onMouseDownComp(platform::events::Event& event);
  void onMouseUpStage(platform::events::Event& event);

  std::shared_ptr<platform::display::DisplayObject> comp;
  std::optional<platform::geom::Point> startPos;
  std::int32_t comp_x = 0;
  std::int32_t comp_y = 0;

 private:
  void enterClass();

  std::weak_ptr<platform::display::Stage> dragStage_;
};

}  // namespace logic::hud
