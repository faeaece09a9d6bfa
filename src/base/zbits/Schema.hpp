#pragma once
// The serialized fields of one class: names and types in write order, and whether the class is final.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/zbits/PropTypeDesc.hpp"
#include "base/zbits/Serializable.hpp"

namespace zbits {

class Schema : public Serializable {
 public:
  static std::int32_t clid;

  Schema() = default;
  explicit Schema(Blank b) : Serializable(b) {}

  bool isFinal = false;
  // None only as read from a stream that wrote none.
  std::optional<std::vector<std::optional<std::string>>> fieldsNames{std::in_place};
  std::optional<std::vector<PropType>> fieldsTypes{std::in_place};

  // Appends one field.
  void add(std::string name, PropType type);

  // CRC-32 of the schema written with uid 0, as a signed number: it depends on the fields and their order
  // and on isFinal, never on the uid.
  std::int32_t checkSum();

  std::int32_t getCLID() const override { return clid; }
  void serialize(Serializer& s) override;
  void unserialize(Serializer& s) override;
  std::shared_ptr<Schema> getSerializeSchema() override;
};

}  // namespace zbits
