#pragma once
// The Global block: one named value shared by every entity of every class for the whole run. Blocks with the
// same tag "name:Type" read and write one value in a static registry; a "set" or "+" sends the new value on
// the "out" of every block of the tag, for every entity registered with it, before it returns.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/Node.hpp"
#include "logic/TaggedValue.hpp"

namespace logic::logic {

class Global : public Node {
 public:
  static constexpr const char* TAG_SEPARATOR = ":";
  static constexpr const char* PARSE_WARNING = "Warning: missing tag type. assigning Number...";

  // A block of a tag with the entities registered with it, in registration order, each once. The block
  // leaves the registry when it is cleaned up or destroyed, so the pointer never dangles; entities are held
  // weakly, so a registration keeps no entity alive.
  struct Registration {
    Global* block = nullptr;
    std::vector<std::weak_ptr<core::Entity>> entities;
  };
  struct Entry {
    platform::Dynamic value;  // null: none yet
    std::vector<Registration> globalEntities;  // in the order the blocks took the tag
  };
  // The registry, by full tag. Entries live for the whole run; only resets clear values. Never destroyed:
  // blocks leave it as they go, also those that outlive static destruction at exit.
  static std::map<std::string, Entry>& globals;
  static void clearRegistry();

  static constexpr bool resetOnToggleMode = true;
  Global(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  ~Global() override;

  static tagged::Tuple parseTuple(const std::string& tag);
  // The first tag of the registry (in key order) with that name, parsed; none when there is none.
  static std::optional<tagged::Tuple> tupleForTagName(const std::string& name);
  // Every tag of the registry but the empty one, in key order.
  static std::vector<std::string> allTags();
  // Called by the entity for the tags of its class and its ancestors, as it is made and as it goes.
  static void registerEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity);
  static void unregisterEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity);
  static void dumpGlobals();

  std::optional<std::string> set_tag(const std::optional<std::string>& tag) override;
  std::int32_t get_dataType() const { return _dataType; }
  std::int32_t set_dataType(std::int32_t kind);
  // Before the settings panel gives the block a tag of another kind: the typed ports lose their links.
  void invalidateLinks(std::int32_t kind);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Sends the value on every other block and entity of the tag, through the graph core's delivery, so a
  // graph that leads back into "set" or "+" is cut by its depth and length bounds.
  void evalOtherGlobals(const EntityPtr& entity);
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void faceDrawn() override;
  const NodePropertyTable& properties() const override;

  std::int32_t version = 1;  // 2: a level load during play keeps the value

 private:
  void leaveRegistry();
  std::string tagKey() const { return _tag.value_or(""); }

  std::int32_t _dataType = tagged::NUMBER;
};

}  // namespace logic::logic
