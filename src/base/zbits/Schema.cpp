#include "base/zbits/Schema.hpp"

#include "base/zbits/Serializer.hpp"
#include "platform/system/Hash.hpp"

namespace zbits {

std::int32_t Schema::clid = -1;

void Schema::add(std::string name, PropType type) {
  if (!fieldsNames) fieldsNames.emplace();
  if (!fieldsTypes) fieldsTypes.emplace();
  fieldsNames->push_back(std::move(name));
  fieldsTypes->push_back(std::move(type));
}

void Schema::serialize(Serializer& s) {
  s.addBool(isFinal);
  s.addArray(fieldsNames ? &*fieldsNames : nullptr, [&s](const std::optional<std::string>& n) { s.addString(n); });
  s.addArray(fieldsTypes ? &*fieldsTypes : nullptr,
             [&s](const PropType& t) { enumSer::zbits_PropTypeDesc::doSerialize(s, t); });
}

void Schema::unserialize(Serializer& s) { s.readSchema(*this); }

// A refusal is kept for the reference reader, not thrown: a stranger's saved stream lists schemas before
// anything else, and most such streams are refused there.
bool Serializer::readSchema(Schema& schema) {
  std::int32_t flag;
  if (!takeByte(flag)) return false;
  schema.isFinal = flag != 0;
  return takeList(schema.fieldsNames, [this](std::optional<std::string>& name) { return takeString(name); }) &&
         takeList(schema.fieldsTypes, [this](PropType& type) { return readType(type); });
}

std::int32_t Schema::checkSum() {
  // A schema is final, so as a known reference with uid 0 it is the byte 00 and its fields: written here
  // directly, which neither needs the class registered nor touches the uid.
  Serializer s;
  s.begin();
  s.addInt(0);
  serialize(s);
  return static_cast<std::int32_t>(platform::system::crc32(s.end()));
}

std::shared_ptr<Schema> Schema::getSerializeSchema() {
  auto schema = std::make_shared<Schema>();
  schema->add("isFinal", PropTypeDesc::PBool());
  schema->add("fieldsNames", PropTypeDesc::PArray(PropTypeDesc::PString()));
  schema->add("fieldsTypes", PropTypeDesc::PArray(PropTypeDesc::PEnum("zbits.PropTypeDesc")));
  schema->isFinal = Serializer::isClassFinal(clid);
  return schema;
}

}  // namespace zbits
