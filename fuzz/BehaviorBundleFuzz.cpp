// A saved bundle's text from the user's bundle library, placed from the behaviour window's palette: any bytes
// stand for the text the server keeps for it, over a small graph of two linked blocks in the open window. A
// text that is no bundle leaves the class's saved graph exactly as it was and records no edit; a placed one
// keeps every block that was there, is one edit, and adds blocks whose links all join live blocks of the
// class. Nothing may crash, hang or leak.
#include <string>
#include <utility>

#include "BehaviorFixture.hpp"
#include "FuzzSupport.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "server/RESTClientEvent.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

namespace {

// The library's reply listing one saved bundle, id 500, with the given text. The reply makes the window build its
// bundle buttons again, which read no bundle's text and so come out the same for every input, and took half of
// an input's time: once the window shows the button of bundle 500, it is out of the library's sight while the
// reply arrives, and keeps the buttons it has.
void behaviorBundleLibrary(const std::string& text) {
  const Dynamic saved = Dynamic::record({{"behavior_library", Dynamic::record({{"node_group_id", "500"},
                                                                                {"name", "Fuzzed"},
                                                                                {"behaviors", text},
                                                                                {"interface", false},
                                                                                {"bg_layer", false}})}});
  server::RESTClientEvent reply(server::RESTClientEvent::SUCCESS, false, false, Dynamic::list({saved}));
  auto& shown = ui::BehaviorWindow::instance();
  const bool hasButton = shown && shown->palette.groupButtonsById.count("500") > 0;
  const auto window = hasButton ? std::exchange(shown, nullptr) : nullptr;
  logic::NodeGroupLibrary::loadHandler(reply);
  if (window) shown = window;
}

void place(fuzz::KeptBench& bench, std::string_view text) {
  auto& component = bench.component();
  behaviorBundleLibrary(std::string(text));

  const fuzz::GraphBefore before(component, bench.freshDocument());
  bench.window()->palette.addGroup("500");
  const std::size_t after = component.history->get_position();
  if (after == before.edits) {
    // The graph as closing the window would save it, whatever the bundle made of it.
    if (Json::stringify(component.document()) != before.document)
      fuzz::behaviorFail("BehaviorBundle", "a refused bundle changed the graph");
    bench.savedFormIsFresh();
  } else {
    if (after != before.edits + 1) fuzz::behaviorFail("BehaviorBundle", "a placed bundle is more than one edit");
    if (!before.keptEveryBlock(component)) fuzz::behaviorFail("BehaviorBundle", "a placed bundle lost a block");
  }
  fuzz::expectLiveLinks("BehaviorBundle", component);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  fuzz::keptBench("BehaviorBundle", true, &place).run(fuzz::text(data, size));
  quiet.drop();
  return 0;
}
