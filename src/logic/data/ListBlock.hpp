#pragma once
// The frame the Text List and Number List blocks share: a start list, and each entity's own list made from
// it on first use. Seven inputs replace, extend and read the entity's list; five outputs send the list itself
// (not a copy), one item, a removed item, the items joined, or the position of a searched item. The twins
// differ in the kind of their items and in what "set" and "push" keep.
#include <cstdint>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::data {

class ListBlock : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;

  enum Input : std::int32_t { SET = 0, PUSH, ALL, ONE, POP, JOIN, FIND, INPUTS };
  enum Output : std::int32_t { OUT_ALL = 0, OUT_ONE, OUT_POP, OUT_JOIN, OUT_FIND };

  const platform::Dynamic::ListPtr& get_startVal() const { return _startVal; }
  // Takes a list (its items made texts or numbers as the block holds them); null keeps the start list, and
  // anything else is traced and ignored.
  platform::Dynamic::ListPtr set_startVal(const platform::Dynamic& value);
  void setStatus();

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  // The entity's current list; null before its first use.
  platform::Dynamic::ListPtr listOf(const EntityPtr& entity) const;

  EntityStates<platform::Dynamic::ListPtr> states;

 protected:
  ListBlock(const EntityClassPtr& entityClass, const platform::Dynamic& record, bool texts);

 private:
  platform::Dynamic item(const platform::Dynamic& value) const;
  platform::Dynamic::ListPtr itemsOf(const platform::Dynamic::List& from) const;
  void set(const EntityPtr& entity, const SignalList& list);
  void push(platform::Dynamic::ListPtr& held, const SignalNum& num, const SignalStr& str, const SignalList& list);
  void sendItem(const EntityPtr& entity, std::int32_t output, const platform::Dynamic& value);

  const bool _texts;  // a Text List's items are texts, a Number List's numbers
  platform::Dynamic::ListPtr _startVal = platform::Dynamic::makeList();
};

}  // namespace logic::data
