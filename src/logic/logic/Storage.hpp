#pragma once
// The Save block: one value under a text key in the player's local store for the game, so that it outlives
// the program. "save" stores the value a signal carries, "read" fetches it; both send it on "done". The value
// belongs to the game: every Save block with the key, in any class and for any entity, shares it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "logic/Node.hpp"

namespace logic::logic {

class Storage : public Node {
 public:
  // What this run saved or read, by key: a key is read from the store once at most.
  static std::map<std::string, platform::Dynamic> cache;

  Storage(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // The store's name: "zembrix_" and the game id.
  static std::string storeName();

  const std::optional<std::string>& get_storageKey() const { return _storageKey; }
  std::optional<std::string> set_storageKey(const std::optional<std::string>& key);
  std::int32_t get_dataType() const { return _dataType; }
  std::int32_t set_dataType(std::int32_t kind);
  // Before the settings panel changes the kind: "done" and "save" lose their links ("read" keeps its own).
  void invalidateLinks(std::int32_t kind);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

 private:
  std::optional<std::string> _storageKey;
  std::int32_t _dataType = 2;
};

}  // namespace logic::logic
