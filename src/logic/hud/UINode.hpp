#pragma once
// The base of the HUD blocks: blocks whose on-screen component belongs to their entity class, shown on the
// level's interface layer while entities of the class are in the level. A HUD block enters itself in its
// class's list when it is made and leaves it when it is cleaned up.
#include <memory>
#include <utility>

#include "logic/Node.hpp"

namespace platform::display {
class DisplayObject;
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

  UINode(const EntityClassPtr& entityClass, const platform::Dynamic& record, NodeSetup setup);

  // Builds the on-screen component into `comp`.
  virtual void createComponent() {}
  // Drops the on-screen component.
  virtual void destroyComponent();
  // Leaves the class's HUD list, then cleans up as any block.
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;

  std::shared_ptr<platform::display::DisplayObject> comp;

 private:
  void enterClass();
};

}  // namespace logic::hud
