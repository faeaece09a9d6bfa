#pragma once
// Text Compare: "A" keeps a text per entity (`hsv` stands in until one arrives); "B" compares against it
// byte for byte in one of four ways and passes its signal on to "yes" or "no".
#include <cstdint>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::data {

class TextCompare : public Node {
 public:
  static constexpr std::int32_t MODE_MATCH = 0;
  static constexpr std::int32_t MODE_CONTAINS = 1;           // B occurs in A
  static constexpr std::int32_t MODE_STARTSWITH = 2;         // A begins with B
  static constexpr std::int32_t MODE_CONTAINS_REVERSE = 3;   // A occurs in B
  static constexpr std::int32_t OUT_YES = 0;
  static constexpr std::int32_t OUT_NO = 1;

  static constexpr bool resetOnToggleMode = true;
  TextCompare(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // The comparison of a mode; an unknown mode is never true.
  static bool compare(std::int32_t mode, const std::string& a, const std::string& b);
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  std::int32_t mode = MODE_MATCH;
  std::string hsv;
  EntityStates<std::string> states;
};

}  // namespace logic::data
