/*
 * Builds the forms of the two panels from one template, so that their rows cannot drift apart;
 * only the block type and the help key differ. Each form() fills a static table on its first call
 * and returns the same one afterwards, and create pairs it with the panel class.
 */
#include "editor/panels/StoredValueProperties.hpp"

#include <string>

#include "logic/logic/CloudStorage.hpp"
#include "logic/logic/Storage.hpp"
#include "platform/system/Trace.hpp"

namespace ui::nodeproperties {

namespace {
template <class B>
forms::Table storedValueForm(const char* helpKey) {
  // B must offer the key and data type accessors and invalidateLinks named below. onChoose and
  // onUnknown only trace; neither changes the block.
  return forms::Form<B>(helpKey)
      .caption("Name:")
      .text("nameText", 190, 32, forms::Write::atCommit)
      .accessors(&B::get_storageKey, &B::set_storageKey)
      .caption("Type:")
      .choice("type", 190, 32, "Number", forms::valueKinds())
      .kind(&B::get_dataType, &B::invalidateLinks, &B::set_dataType)
      .onChoose([](const B&, std::int32_t index) { TRACE("update storage type:" + std::to_string(index)); })
      .onUnknown([](const B&, std::int32_t code) { TRACE("unknown storage type:" + std::to_string(code)); })
      .table();
}
}  // namespace

const forms::Table& StorageProperties::form() {
  static const forms::Table table = storedValueForm<logic::logic::Storage>("Save");
  return table;
}

std::shared_ptr<PropertyLayout> StorageProperties::create(const logic::NodePtr& node) {
  return make<StorageProperties>(node, form());
}

const forms::Table& CloudStorageProperties::form() {
  static const forms::Table table = storedValueForm<logic::logic::CloudStorage>("Cloud");
  return table;
}

std::shared_ptr<PropertyLayout> CloudStorageProperties::create(const logic::NodePtr& node) {
  return make<CloudStorageProperties>(node, form());
}

}  // namespace ui::nodeproperties
