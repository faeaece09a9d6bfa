#include "logic/hud/UINode.hpp"

#include "core/EntityClass.hpp"
#include "platform/display/DisplayObject.hpp"

namespace logic::hud {

UINode::UINode(const EntityClassPtr& entityClass, const platform::Dynamic& record, NodeSetup setup)
    : Node(entityClass, record, std::move(setup)) {}

void UINode::enterClass() {
  if (auto cls = get_entityClass()) cls->addUINode(std::static_pointer_cast<UINode>(shared_from_this()));
}

void UINode::destroyComponent() { comp = nullptr; }

void UINode::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  if (auto cls = get_entityClass()) cls->removeUINode(std::static_pointer_cast<UINode>(shared_from_this()));
  Node::cleanup(nodeList, linkList);
}

}  // namespace logic::hud
