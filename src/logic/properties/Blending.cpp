#include "logic/properties/Blending.hpp"

#include "core/Entity.hpp"
#include "platform/display/Tile.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Blending", Blending)

const std::vector<std::string> Blending::modeNames = {"0 - normal", "1 - add", "2 - subtract", "3 - multiply",
                                                      "4 - screen"};

namespace {
using platform::display::BlendMode;
}  // namespace

Blending::Blending(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Blending", .iconName = "spectrum_absorption.png", .inputNames = {"mode"},
                     .outputNames = {"out"}, .passIndices = {true}}),
      modeList{BlendMode::NORMAL, BlendMode::ADD, BlendMode::SUBTRACT, BlendMode::MULTIPLY, BlendMode::SCREEN},
      mode(modeNames.front()) {
  set_active(true);
}

void Blending::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const auto last = static_cast<double>(modeList.size() - 1);
  const SignalNum choice = clampedNumber(num, 0, last);
  if (entity && entity->tile) entity->tile->set_blendMode(modeList.at(static_cast<std::size_t>(intOf(choice))));
  evaluateOutputs(entity, index, choice, std::nullopt, nullptr);
}

}  // namespace logic::properties
