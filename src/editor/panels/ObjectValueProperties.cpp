/*
 * Supplies the texts and callbacks that fit the shared named-value panel to custom properties of
 * an entity class. The callbacks take the class from the block at each call, so one static set
 * serves every panel of this kind.
 */
#include "editor/panels/ObjectValueProperties.hpp"

#include <string>
#include <vector>

#include "logic/properties/CustomProperty.hpp"

namespace ui::nodeproperties {

using logic::properties::CustomProperty;

const NamedValues& CustomPropertyProperties::values() {
  static const NamedValues values{
      .helpKey = "ObjectValue",
      .defaultLabel = "Select Name",
      .initialName = "Object Value 1",
      .unknownAtSelect = "Error! unable to find type for tag:",
      .addTrace = "Add new custom prop:",
      .commitTrace = "**** Commit Custom Prop ****",
      .blankUntagged = false,
      .untaggedTrace = "(new label)  Don't set tag to blank",
      .allTags = [](const logic::Node& block) {
        // CustomProperty::allTags fills a vector passed by reference, while this callback has to
        // return one.
        std::vector<std::string> tags;
        CustomProperty::allTags(block.get_entityClass(), tags);
        return tags;
      },
      .parseTuple = &CustomProperty::parseTuple,
      .tagOf = [](const logic::Node& block, const std::string& name) {
        return CustomProperty::tupleForTagName(block.get_entityClass(), name);
      },
      .invalidateLinks = [](logic::Node& block, std::int32_t kind) {
        // The callback receives a plain node, so the cast finds the custom property in it; a block
        // of another type is left alone.
        if (auto* value = dynamic_cast<CustomProperty*>(&block)) value->invalidateLinks(kind);
      }};
  return values;
}

const forms::Table& CustomPropertyProperties::form() {
  static const forms::Table table = NamedValueProperties::form<CustomProperty>(values());
  return table;
}

std::shared_ptr<PropertyLayout> CustomPropertyProperties::create(const logic::NodePtr& node) {
  return make<CustomPropertyProperties>(node, form());
}

}  // namespace ui::nodeproperties
