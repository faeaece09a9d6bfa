#pragma once
// The Object Value block: one named value per entity (a number, a text, or a list of either), kept in the
// entity's custom values under the block's tag "name:Type". "set" stores, "get" sends on, "+" adds to it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/Node.hpp"
#include "logic/TaggedValue.hpp"

namespace logic::properties {

class CustomProperty : public Node {
 public:
  static constexpr const char* TAG_SEPARATOR = ":";
  // Port data types a tag can stand for.
  static constexpr std::int32_t TEXT = tagged::TEXT;
  static constexpr std::int32_t NUMBER = tagged::NUMBER;
  static constexpr std::int32_t NUMBER_LIST = tagged::NUMBER_LIST;
  static constexpr std::int32_t TEXT_LIST = tagged::TEXT_LIST;

  using Tuple = tagged::Tuple;

  static constexpr bool resetOnToggleMode = true;
  CustomProperty(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // The name before the separator and the data type the part after it stands for (Number when unknown).
  static Tuple parseTuple(const std::string& tag);
  // The first declared tag of that name on the class, else on its ancestors; none when no class has it.
  static std::optional<std::string> tupleForTagName(const EntityClassPtr& cls, const std::string& name);
  // Appends, in place and each once, the declared tags of the class and then of each ancestor.
  static void allTags(const EntityClassPtr& cls, std::vector<std::string>& tags);

  std::optional<std::string> set_tag(const std::optional<std::string>& tag) override;
  std::int32_t get_dataType() const { return _dataType; }
  std::int32_t set_dataType(std::int32_t type);
  // After the settings panel changed the tag: a change of data type drops the typed ports' links.
  void invalidateLinks(std::int32_t previousType);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void faceDrawn() override;

  // The entities that signalled since the last reset, held weakly.
  std::map<std::weak_ptr<core::Entity>, bool, std::owner_less<>> entities;

 private:
  std::int32_t _dataType = 2;
};

}  // namespace logic::properties
