#pragma once
// What the one-input text operators (To Number, Text Sanitize, Text Length, Text Case, Clipboard) share: one
// pass-through Text input and their own outputs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "logic/Node.hpp"
#include "logic/TaggedValue.hpp"

namespace logic::data {

inline NodeSetup textOperatorSetup(std::string name, std::vector<std::string> outputNames,
                                   std::vector<std::int32_t> outputTypes, std::string inputName = "in",
                                   std::string iconName = "label.png") {
  const auto outputs = static_cast<std::int32_t>(outputNames.size());
  return NodeSetup{.name = std::move(name),
                   .iconName = std::move(iconName),
                   .inputCount = 1,
                   .outputCount = outputs,
                   .inputNames = {std::move(inputName)},
                   .outputNames = std::move(outputNames),
                   .passIndices = {true},
                   .inputTypes = {tagged::TEXT},
                   .outputTypes = std::move(outputTypes)};
}

}  // namespace logic::data
