// A saved bundle's text from the user's bundle library, placed from the behaviour window's palette: any bytes
// stand for the text the server keeps for it, over a small graph of two linked blocks. A text that is no bundle
// leaves the class's saved graph exactly as it was and records no edit; a placed one keeps every block that was
// there, is one edit, and adds blocks whose links all join live blocks of the class. Nothing may crash, hang
// or leak.
#include <string>
#include <unordered_set>

#include "BehaviorFixture.hpp"
#include "FuzzSupport.hpp"
#include "app/RunState.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Resets.hpp"
#include "server/RESTClientEvent.hpp"
#include "ui/BehaviorWindow.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

namespace {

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
    auto cls = fuzz::twoLinkedBlocks("BehaviorBundle");
    const auto component = cls->behaviors();
    auto window = ui::BehaviorWindow::open(cls);
    if (!window) fuzz::behaviorFail("BehaviorBundle", "no window");
    behaviorBundleLibrary(std::string(fuzz::text(data, size)));

    const std::string before = Json::stringify(component->document());
    const std::size_t edits = component->history->get_position();
    std::unordered_set<const logic::Node*> blocks;
    for (const auto& node : component->nodes) blocks.insert(node.get());

    window->addGroup("500");
    const std::size_t after = component->history->get_position();
    if (after == edits) {
      if (Json::stringify(component->document()) != before) fuzz::behaviorFail("BehaviorBundle", "a refused bundle changed the graph");
    } else {
      if (after != edits + 1) fuzz::behaviorFail("BehaviorBundle", "a placed bundle is more than one edit");
      std::size_t kept = 0;
      for (const auto& node : component->nodes) kept += blocks.count(node.get());
      if (kept != blocks.size()) fuzz::behaviorFail("BehaviorBundle", "a placed bundle lost a block");
    }
    fuzz::expectLiveLinks("BehaviorBundle", *component);
    window->close();
    component->cleanup();
  }
  platform::system::Resets::runAll();
  quiet.drop();
  return 0;
}
