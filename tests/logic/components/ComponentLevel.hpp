#pragma once
// The component blocks on a loaded, playing level with a real physics space: a block made by its path, its
// outputs into a probe, and signals delivered as a link would deliver them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../triggers/TriggerLevel.hpp"

namespace component_level {

class ComponentLevel : public trigger_level::TriggerLevel {
 protected:
  // A block of the class by its path, each output k into the probe's input k.
  template <class Block>
  std::shared_ptr<Block> make(const std::string& path, const std::shared_ptr<core::EntityClass>& cls,
                              const platform::Dynamic& record = platform::Dynamic()) {
    auto node = std::dynamic_pointer_cast<Block>(logic::Node::create(path, cls, record));
    EXPECT_TRUE(node) << path;
    if (!node) return nullptr;
    probe = std::make_shared<trigger_level::Probe>(
        cls, std::max<std::int32_t>(2, static_cast<std::int32_t>(node->outputs.size())));
    for (std::size_t i = 0; i < node->outputs.size(); ++i) logic::Link::connect(node->outputs[i], probe->inputs.at(i));
    return node;
  }
  static void send(const logic::NodePtr& to, const logic::EntityPtr& entity, std::int32_t index,
                   const logic::SignalNum& num = std::nullopt, const logic::SignalStr& str = std::nullopt,
                   const logic::SignalList& list = nullptr) {
    logic::Node::deliver(*to, entity, index, num, str, list);
  }
  // The probe's log since the last call.
  std::vector<std::string> sent() {
    auto out = probe->log;
    probe->log.clear();
    probe->entities.clear();
    return out;
  }
};

using Strings = std::vector<std::string>;

}  // namespace component_level
