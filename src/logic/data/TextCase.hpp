#pragma once
// Text Case: a text with its ASCII letters made upper or lower case, or its first letter made upper case.
#include <cstdint>
#include <string>

#include "logic/Node.hpp"

namespace logic::data {

class TextCase : public Node {
 public:
  static constexpr std::int32_t MODE_UPPER = 0;
  static constexpr std::int32_t MODE_LOWER = 1;
  static constexpr std::int32_t MODE_UCFIRST = 2;

  TextCase(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // The text changed by a mode; an unknown mode leaves it as it is.
  static std::string changed(std::int32_t mode, const std::string& text);
  const NodePropertyTable& properties() const override;

  std::int32_t mode = MODE_UPPER;
};

}  // namespace logic::data
