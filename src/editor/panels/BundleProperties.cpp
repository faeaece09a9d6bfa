/*
 * Lays out the forms for a bundle and for the port blocks inside it, the two port panels sharing
 * one template that differs by block type and help key. Text is held until the commit, while the
 * menu box acts when ticked and therefore commits the typed name first. The open button runs back
 * into the bundle panel, which commits, enters the bundle and then asks to close.
 */
#include "editor/panels/BundleProperties.hpp"

#include <string>

#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using forms::Write;
using logic::NodeGroup;

namespace bundle_properties {

// The bundle's name keeps to what a block face and the palette show.
constexpr std::int32_t kNameChars = 24;

// A row that only acts: it holds no value, so it sets no populate or commit step, and its
// description is just the button's label.
forms::CustomRow openButton() {
  using com::corvix::components::PushButton;
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox& column) {
    // Held weakly because the panel comes to own the button: a strong pointer in the listener
    // would close a circle and keep the panel alive.
    const std::weak_ptr<forms::FormPanel> weakPanel = std::static_pointer_cast<forms::FormPanel>(panel.shared_from_this());
    const auto button = PushButton::create(nullptr, 0, 0, "Open Bundle", platform::events::Listener([weakPanel](platform::events::Event&) {
                                             // A panel that has gone, or one of another type,
                                             // makes the click do nothing.
                                             if (const auto open = std::dynamic_pointer_cast<NodeGroupProperties>(weakPanel.lock()))
                                               open->onOpenClick();
                                           }),
                                           180, 32);
    column.addChild(button);
    return std::shared_ptr<com::corvix::components::Component>(button);
  };
  row.describe = [](const com::corvix::components::Component& widget) {
    return static_cast<const PushButton&>(widget).get_label();
  };
  return row;
}

// A port's label reaches the bundle's port with the tag; its kind drops the links that no longer fit, on both
// sides of the bundle's edge, before the port takes it.
template <class B>
forms::Table portForm(const char* helpKey) {
  // B must offer set_tag, updateGroupLabel, get_dataType, invalidateLinks and set_dataType. Each
  // instantiation yields a separate table, which the form() of its panel keeps.
  return forms::Form<B>(helpKey)
      .caption("Label:")
      .text("tagText", 116, 32, Write::atCommit)
      .accessors(&logic::Node::get_tag,
                 [](B& port, const std::optional<std::string>& tag) {
                   // The tag is stored before the group's label is updated, so the update can work
                   // from the new text.
                   port.set_tag(tag);
                   port.updateGroupLabel();
                 })
      .caption("Type:")
      .choice("type", 116, 32, "Number", forms::valueKinds())
      .kind(&B::get_dataType, &B::invalidateLinks, &B::set_dataType)
      .table();
}

}  // namespace bundle_properties

const forms::Table& NodeGroupProperties::form() {
  static const forms::Table table =
      forms::Form<NodeGroup>("NewBundle")
          .caption("Label:")
          .text("groupName", 180, 32, Write::atCommit)
          .maxChars(bundle_properties::kNameChars)
          .accessors([](const NodeGroup& group) { return group.name; }, &NodeGroup::updateName)
          // The palette lists the bundle by its name: a typed one goes in first.
          .check("showInMenu", "add to menu")
          .accessors([](const NodeGroup& group) { return group.isMenuItem; },
                     [](NodeGroup& group, bool listed) {
                       // The flag is set before the library is updated, so that the update meets
                       // the new choice, whether the bundle was just listed or just taken off.
                       group.isMenuItem = listed;
                       group.updateLibrary();
                     })
          .commitFirst()
          .custom("openBtn", bundle_properties::openButton())
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> NodeGroupProperties::create(const logic::NodePtr& node) {
  return make<NodeGroupProperties>(node, form());
}

void NodeGroupProperties::onOpenClick() {
  // The label is written only at commit, so a name still being typed would not be in the bundle
  // yet when its inside opens.
  commit();
  // If the block is gone there is nothing to enter, but the panel still closes.
  if (const auto group = std::dynamic_pointer_cast<NodeGroup>(node.lock())) group->zoomIn();
  requestClose();
}

const forms::Table& NodeGroupInputProperties::form() {
  // The static lives in this function, so the input and output panels keep their tables apart
  // although they come from the same template.
  static const forms::Table table = bundle_properties::portForm<logic::NodeGroupInput>("NewInput");
  return table;
}

std::shared_ptr<PropertyLayout> NodeGroupInputProperties::create(const logic::NodePtr& node) {
  return make<NodeGroupInputProperties>(node, form());
}

const forms::Table& NodeGroupOutputProperties::form() {
  static const forms::Table table = bundle_properties::portForm<logic::NodeGroupOutput>("NewOutput");
  return table;
}

std::shared_ptr<PropertyLayout> NodeGroupOutputProperties::create(const logic::NodePtr& node) {
  return make<NodeGroupOutputProperties>(node, form());
}

}  // namespace ui::nodeproperties
