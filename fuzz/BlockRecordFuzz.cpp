// Saved block records into blocks: every block class the graph core registers is built from the record
// (counts, ids, group, notes, saved keys), its ports are linked where the types allow, it writes its record
// back, and it is cleaned up. Nothing may crash, hang or grow without bound.
#include <cstdlib>
#include <vector>

#include "FuzzSupport.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "platform/system/Resets.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  const std::optional<Dynamic> record = Json::parse(fuzz::text(data, size));
  if (record) {
    auto cls = core::EntityClass::create(1);
    std::vector<std::string> types = {"logic.NodeGroup", "logic.NodeGroupInput", "logic.NodeGroupOutput"};
    const Dynamic behaviorType = record->field("behaviorType");
    if (const std::string* type = behaviorType.textPtr()) types.push_back(*type);
    std::vector<logic::NodePtr> blocks;
    for (const auto& type : types) {
      auto block = logic::Node::create(type, cls, *record);
      if (!block) continue;
      if (block->inputs.size() != static_cast<std::size_t>(block->inputCount) ||
          block->outputs.size() != static_cast<std::size_t>(block->outputCount) ||
          block->inputCount > logic::Node::kMaxPorts || block->outputCount > logic::Node::kMaxPorts)
        std::abort();
      if (auto group = std::dynamic_pointer_cast<logic::NodeGroup>(block)) group->initGroup();
      blocks.push_back(block);
    }
    // Each block's first output into every block's first input, where the rules allow it.
    for (const auto& from : blocks)
      for (const auto& to : blocks)
        if (!from->outputs.empty() && !to->inputs.empty()) logic::Link::connect(from->outputs[0], to->inputs[0]);
    for (const auto& block : blocks) {
      const std::string text = Json::stringify(block->data());
      if (!Json::parse(text)) std::abort();
    }
    for (const auto& block : blocks) block->cleanup();
  }
  platform::system::Resets::runAll();
  quiet.drop();
  return 0;
}
