// A saved bundle's text from the user's bundle library, placed from the behaviour window's palette: any bytes
// stand for the text the server keeps for it, over a small graph of two linked blocks. A text that is no bundle
// leaves the class's saved graph exactly as it was and records no edit; a placed one keeps every block that was
// there, is one edit, and adds blocks whose links all join live blocks of the class. Nothing may crash, hang
// or leak.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "FuzzSupport.hpp"
#include "app/RunState.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Resets.hpp"
#include "server/RESTClientEvent.hpp"
#include "ui/BehaviorWindow.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

namespace {

constexpr const char* kGraph = R"({"id":5,"version":1,"data":{"behavior":{"v":"2","nodes":[
  {"id":"AAAA1","behaviorType":"logic.logic.Gate","x":0,"y":0,"inputCount":2,"outputCount":1},
  {"id":"BBBB1","behaviorType":"logic.logic.Gate","x":200,"y":0,"inputCount":2,"outputCount":1}],
  "links":[{"input_id":"BBBB1i0","output_id":"AAAA1o0"}]}}})";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "BehaviorBundle: %s\n", what);
  std::abort();
}

// The library's reply listing one saved bundle, id 500, with the given text.
void behaviorBundleLibrary(const std::string& text) {
  const Dynamic saved = Dynamic::record({{"behavior_library", Dynamic::record({{"node_group_id", "500"},
                                                                                {"name", "Fuzzed"},
                                                                                {"behaviors", text},
                                                                                {"interface", false},
                                                                                {"bg_layer", false}})}});
  server::RESTClientEvent reply(server::RESTClientEvent::SUCCESS, false, false, Dynamic::list({saved}));
  logic::NodeGroupLibrary::loadHandler(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  {
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    auto cls = core::EntityClass::create(1);
    cls->addBehaviorsFromJSON(*Json::parse(kGraph));
    const auto component = cls->behaviors();
    if (component->nodes.size() != 2 || component->links.size() != 1) fail("fixture graph not built");
    auto window = ui::BehaviorWindow::open(cls);
    if (!window) fail("no window");
    behaviorBundleLibrary(std::string(fuzz::text(data, size)));

    const std::string before = Json::stringify(component->document());
    const std::size_t edits = component->history->get_position();
    std::unordered_set<const logic::Node*> blocks;
    for (const auto& node : component->nodes) blocks.insert(node.get());

    window->addGroup("500");
    const std::size_t after = component->history->get_position();
    if (after == edits) {
      if (Json::stringify(component->document()) != before) fail("a refused bundle changed the graph");
    } else {
      if (after != edits + 1) fail("a placed bundle is more than one edit");
      std::size_t kept = 0;
      for (const auto& node : component->nodes) kept += blocks.count(node.get());
      if (kept != blocks.size()) fail("a placed bundle lost a block");
    }
    for (const auto& link : component->links)
      if (!link->input || !link->output || !link->input->node || !link->output->node ||
          link->input->node->get_cleaned() || link->output->node->get_cleaned())
        fail("link to a cleaned block");
    window->close();
    component->cleanup();
  }
  platform::system::Resets::runAll();
  quiet.drop();
  return 0;
}
