/*
 * Declares the settings forms of three multiplayer blocks, each as a static table built on first
 * use and paired with a block by create. The shared value's label goes through the tag accessors
 * that every logic node has, while its number uses the block's own start value accessors.
 */
#include "editor/panels/MultiplayerProperties.hpp"

#include "logic/multiplayer/PlayerCheck.hpp"
#include "logic/multiplayer/PlayerCount.hpp"
#include "logic/multiplayer/SharedValue.hpp"

namespace ui::nodeproperties {

using forms::Write;
using logic::multiplayer::PlayerCheck;
using logic::multiplayer::PlayerCount;
using logic::multiplayer::SharedValue;

// The multiplayer blocks have no help page: their panels pass the empty key.

const forms::Table& SharedValueProperties::form() {
  // The stepper keeps the kit's own size, range, step and decimals; the block takes its value truncated.
  static const forms::Table table = forms::Form<SharedValue>("")
                                        .caption("Label:")
                                        .text("tagText", 180, 32, Write::atCommit)
                                        .accessors(&logic::Node::get_tag, &logic::Node::set_tag)
                                        .caption("Current value:")
                                        .stepper("stepper", 0, 0, 1, Write::both)
                                        .accessors(&SharedValue::get_startVal, &SharedValue::set_startVal)
                                        .table();
  // The reference stays valid because the table is a function-local static. Panels of this class
  // share it, so nothing belonging to a single block may go into it.
  return table;
}

std::shared_ptr<PropertyLayout> SharedValueProperties::create(const logic::NodePtr& node) {
  return make<SharedValueProperties>(node, form());
}

const forms::Table& PlayerCountProperties::form() {
  // The box is bound straight to the member, so no setter runs when it is written, and the block
  // keeps its old value until the commit.
  static const forms::Table table = forms::Form<PlayerCount>("")
                                        .check("levelOnly", "Current level only", 180, 32)
                                        .member(&PlayerCount::levelOnly)
                                        .write(Write::atCommit)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> PlayerCountProperties::create(const logic::NodePtr& node) {
  return make<PlayerCountProperties>(node, form());
}

const forms::Table& PlayerCheckProperties::form() {
  // A table without rows: make takes a table in any case, and the panel then shows only what its
  // base classes add.
  static const forms::Table table = forms::Form<PlayerCheck>("").table();
  return table;
}

std::shared_ptr<PropertyLayout> PlayerCheckProperties::create(const logic::NodePtr& node) {
  return make<PlayerCheckProperties>(node, form());
}

}  // namespace ui::nodeproperties
