#pragma once
// The Object Value block's panel: the Global panel's picker over the names its entity class and that class's
// ancestors declare, the class's own first. A new name is declared on the block's own class; "Add New Name"
// left chosen at the commit leaves the block's tag alone, also when it has none.
#include <memory>

#include "editor/panels/GlobalProperties.hpp"

namespace ui::nodeproperties {

class CustomPropertyProperties : public NamedValueProperties {
 public:
  CustomPropertyProperties(const logic::NodePtr& node, const forms::Table& table)
      : NamedValueProperties(node, table, values()) {}
  static const NamedValues& values();
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
