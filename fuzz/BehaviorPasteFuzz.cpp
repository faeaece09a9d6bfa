// Text pasted by the host page onto the behaviour canvas: any bytes are handed to the workbench in focus over
// a small graph of two linked blocks. A refused paste leaves the class's saved graph exactly as it was and
// records no edit; an accepted one keeps every block that was there and adds blocks whose links all join live
// blocks of the class. Nothing may crash, hang or leak.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "FuzzSupport.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/system/Resets.hpp"
#include "ui/Workbench.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

namespace {

constexpr const char* kGraph = R"({"id":5,"version":1,"data":{"behavior":{"v":"2","nodes":[
  {"id":"AAAA1","behaviorType":"logic.logic.Gate","x":0,"y":0,"inputCount":2,"outputCount":1},
  {"id":"BBBB1","behaviorType":"logic.logic.Gate","x":200,"y":0,"inputCount":2,"outputCount":1}],
  "links":[{"input_id":"BBBB1i0","output_id":"AAAA1o0"}]}}})";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "BehaviorPaste: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  {
    auto cls = core::EntityClass::create(1);
    cls->addBehaviorsFromJSON(*Json::parse(kGraph));
    const auto component = cls->behaviors();
    if (component->nodes.size() != 2 || component->links.size() != 1) fail("fixture graph not built");
    auto wb = ui::Workbench::of(cls->graph);
    ui::Workbench::push(wb);

    const std::string before = Json::stringify(component->document());
    const std::size_t edits = component->history->get_position();
    std::unordered_set<const logic::Node*> blocks;
    for (const auto& node : component->nodes) blocks.insert(node.get());

    const auto answer = wb->paste(std::string(fuzz::text(data, size)));
    if (answer) {
      if (*answer != "Invalid Behavior Data") fail("unexpected answer");
      if (Json::stringify(component->document()) != before) fail("refused paste changed the graph");
      if (component->history->get_position() != edits) fail("refused paste left an edit");
    } else {
      std::size_t kept = 0;
      for (const auto& node : component->nodes) kept += blocks.count(node.get());
      if (kept != blocks.size()) fail("accepted paste lost a block");
    }
    for (const auto& link : component->links)
      if (!link->input || !link->output || !link->input->node || !link->output->node ||
          link->input->node->get_cleaned() || link->output->node->get_cleaned())
        fail("link to a cleaned block");
    ui::Workbench::popAll();
    component->cleanup();
  }
  platform::system::Resets::runAll();
  quiet.drop();
  return 0;
}
