/*
 * Gives the serializer tests a record class whose fields come from one shared, replaceable layout.
 * Writing, reading and the schema all walk that same list in order, so a direct read lines up only
 * under the layout that wrote the bytes.
 */
#include "base/zbits/ZbitsTestClasses.hpp"

#include "platform/system/Resets.hpp"

namespace zbitstest {

using zbits::PropTypeDesc;

std::int32_t Record::clid = -1;
Layout Record::layout;

namespace {
Layout defaultLayout() { return {{{"count", PropTypeDesc::PInt()}, {"name", PropTypeDesc::PString()}}, true}; }
const platform::system::ResetRegistration resetOfRecordLayout{"zbitstest::Record",
                                                              [] { Record::layout = defaultLayout(); }};
}  // namespace

void Record::serialize(zbits::Serializer& s) {
  // No field names go out here; position alone pairs a value with its type.
  for (const auto& [name, type] : layout.fields) s.writeValue(values.field(name), type);
}

void Record::unserialize(zbits::Serializer& s) {
  values = platform::Dynamic::object();
  for (const auto& [name, type] : layout.fields) {
    // Without handsOn a bad field throws from readValue; with it, the refusal text goes to
    // refuseRead and the loop stops, leaving earlier fields set.
    if (!layout.handsOn) {
      values.setField(name, s.readValue(type));
      continue;
    }
    std::string refusal;
    std::optional<platform::Dynamic> value = s.tryReadValue(type, refusal);
    if (!value) return s.refuseRead(std::move(refusal));
    values.setField(name, std::move(*value));
  }
}

std::shared_ptr<zbits::Schema> Record::getSerializeSchema() {
  auto schema = std::make_shared<zbits::Schema>();
  for (const auto& [name, type] : layout.fields) schema->add(name, type);
  schema->isFinal = layout.isFinal;
  return schema;
}

// Called once by the test runner, after the program's own classes.
void registerZbitsTestClasses() {
  using zbits::Serializer;
  Serializer::registerClass<Record>("zbitstest.Record");
  Serializer::registerStruct<Pair>("zbitstest.Pair");
  // Assigned here too, so the layout does not depend on a reset having run.
  Record::layout = defaultLayout();
}

}  // namespace zbitstest
