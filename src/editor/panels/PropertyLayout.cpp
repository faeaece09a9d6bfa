#include "editor/panels/PropertyLayout.hpp"

#include <map>
#include <utility>

#include "base/events/EditNotesEvent.hpp"
#include "editor/panels/NodeProperties.hpp"
#include "logic/Node.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

namespace {
std::map<std::string, PropertyLayoutFactory>& propertyLayoutFactories() {
  static auto& table = *new std::map<std::string, PropertyLayoutFactory>();
  return table;
}
const platform::system::ResetRegistration resetOfPropertyLayoutFactories{
    "ui::nodeproperties::PropertyLayout factories", [] { propertyLayoutFactories().clear(); }};

// Saved notes can be any length: the notes area shows a bounded part of them (in code points).
constexpr std::size_t kPropertyLayoutNotesShown = 4000;
}  // namespace

std::shared_ptr<PropertyLayout> PropertyLayout::create(const logic::NodePtr& node) {
  return com::corvix::components::makeWidget<PropertyLayout>(nullptr, 0, 0, node);
}

PropertyLayout::PropertyLayout(const logic::NodePtr& node_) : Component(NOTES_W, NOTES_H), node(node_) {}

PropertyLayout::~PropertyLayout() = default;

void PropertyLayout::addChildren() {
  using com::corvix::components::HBox;
  using com::corvix::components::Label;
  using com::corvix::components::PushButton;
  using com::corvix::components::TextArea;
  using com::corvix::components::VBox;
  const auto block = node.lock();
  vBox = VBox::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()));
  auto header = HBox::create(vBox);
  title = Label::create(header, 0, 0, block ? block->name : std::string());
  title->set_autoSize(true);
  title->drawNow();
  noteBtn = PushButton::create(header, 0, 0, "Notes", platform::events::Listener::method(this, &PropertyLayout::toggleNotes), 60, 20);
  notes = TextArea::create(vBox, 0, 0, "");
  showNotes(block ? block->get_notes() : std::nullopt);
  notes->setSize(NOTES_W, NOTES_H);
  // Closed until asked for, unless the block already has notes to show.
  notes->set_visible(block && block->get_notes() && !block->get_notes()->empty());
  vBox->drawNow();
}

void PropertyLayout::showNotes(const std::optional<std::string>& text) {
  std::string shown = text && !text->empty() ? *text : std::string(NodeProperties::DEFAULT_NOTE);
  notesCut = platform::system::Utf8::length(shown) > kPropertyLayoutNotesShown;
  if (notesCut) shown = platform::system::Utf8::sub(shown, 0, kPropertyLayoutNotesShown);
  notesShown = shown;
  if (notes) notes->set_text(shown);
}

void PropertyLayout::toggleNotes() {
  if (!notes) return;
  notes->set_visible(!notes->get_visible());
  if (vBox) vBox->invalidate();
  dispatchEvent(std::make_shared<events::EditNotesEvent>());
}

void PropertyLayout::requestResize() { dispatchEvent(std::make_shared<platform::events::Event>(RESIZE)); }

void PropertyLayout::requestClose() { dispatchEvent(std::make_shared<platform::events::Event>(CLOSE)); }

std::shared_ptr<PropertyLayout> getPropertyUI(const logic::NodePtr& node) {
  if (!node) return nullptr;
  const auto& table = propertyLayoutFactories();
  if (const auto it = table.find(node->behaviorType); it != table.end() && it->second) {
    if (auto panel = it->second(node)) return panel;
    TRACE("no settings panel made for " + node->behaviorType + "; the base one stands in");
  }
  return PropertyLayout::create(node);
}

void registerPropertyUI(const std::string& behaviorType, PropertyLayoutFactory factory) {
  auto& table = propertyLayoutFactories();
  if (factory)
    table[behaviorType] = std::move(factory);
  else
    table.erase(behaviorType);
}

}  // namespace ui::nodeproperties
