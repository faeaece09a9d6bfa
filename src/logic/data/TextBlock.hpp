#pragma once
// The Text block: one text per entity. "set" replaces it, "get" sends it, "char" sends one byte of it, "+"
// extends it and "split" sends it cut at a separator as a list. Every entity starts from the start text.
#include <cstdint>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::data {

class TextBlock : public Node {
 public:
  static constexpr std::int32_t IN_SET = 0;
  static constexpr std::int32_t IN_GET = 1;
  static constexpr std::int32_t IN_CHAR = 2;
  static constexpr std::int32_t IN_ADD = 3;
  static constexpr std::int32_t IN_SPLIT = 4;
  static constexpr std::int32_t OUT_TEXT = 0;
  static constexpr std::int32_t OUT_SPLIT = 1;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.data.TextBlock"), which also enters it in the reset registry.
  TextBlock(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const std::string& get_startVal() const { return _startVal; }
  // Stores the start text (one longer than a text may be is traced and refused) and shows it as status.
  const std::string& set_startVal(const std::string& value);
  // The status under the block face: "empty" for the empty text, a lone blank in double quotes.
  void setStatus(const std::string& text);
  // Forgets the texts of entities that may be reset (and of those that are gone).
  void reset(bool flag) override;
  // Puts an entity's text back to the start text; an entity without one gets none.
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  EntityStates<std::string> states;

 private:
  // The entity's text, made from the start text on first use.
  std::string& heldText(const EntityPtr& entity);
  void set(const EntityPtr& entity, const SignalNum& num, const SignalStr& str, const SignalList& list);
  void sendChar(const EntityPtr& entity, const SignalNum& num, const SignalStr& str);
  void add(const EntityPtr& entity, const SignalNum& num, const SignalStr& str);
  void split(const EntityPtr& entity, const SignalNum& num, const SignalStr& str);

  std::string _startVal;
};

}  // namespace logic::data
