// Text pasted by the host page onto the behaviour canvas: any bytes are handed to the workbench in focus over
// a small graph of two linked blocks. A refused paste leaves the class's saved graph exactly as it was and
// records no edit; an accepted one keeps every block that was there and adds blocks whose links all join live
// blocks of the class. Nothing may crash, hang or leak.
#include <string>
#include <unordered_set>

#include "BehaviorFixture.hpp"
#include "FuzzSupport.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/system/Resets.hpp"
#include "ui/Workbench.hpp"

using platform::dynamic::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  {
    auto cls = fuzz::twoLinkedBlocks("BehaviorPaste");
    const auto component = cls->behaviors();
    auto wb = ui::Workbench::of(cls->graph);
    ui::Workbench::push(wb);

    const std::string before = Json::stringify(component->document());
    const std::size_t edits = component->history->get_position();
    std::unordered_set<const logic::Node*> blocks;
    for (const auto& node : component->nodes) blocks.insert(node.get());

    const auto answer = wb->paste(std::string(fuzz::text(data, size)));
    if (answer) {
      if (*answer != "Invalid Behavior Data") fuzz::behaviorFail("BehaviorPaste", "unexpected answer");
      if (Json::stringify(component->document()) != before) fuzz::behaviorFail("BehaviorPaste", "refused paste changed the graph");
      if (component->history->get_position() != edits) fuzz::behaviorFail("BehaviorPaste", "refused paste left an edit");
    } else {
      std::size_t kept = 0;
      for (const auto& node : component->nodes) kept += blocks.count(node.get());
      if (kept != blocks.size()) fuzz::behaviorFail("BehaviorPaste", "accepted paste lost a block");
    }
    fuzz::expectLiveLinks("BehaviorPaste", *component);
    ui::Workbench::popAll();
    component->cleanup();
  }
  platform::system::Resets::runAll();
  quiet.drop();
  return 0;
}
