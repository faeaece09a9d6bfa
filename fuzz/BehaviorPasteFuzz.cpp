// Text pasted by the host page onto the behaviour canvas: any bytes are handed to the workbench in focus over
// a small graph of two linked blocks. A refused paste leaves the class's saved graph exactly as it was and
// records no edit; an accepted one keeps every block that was there and adds blocks whose links all join live
// blocks of the class. Nothing may crash, hang or leak.
#include <string>

#include "BehaviorFixture.hpp"
#include "FuzzSupport.hpp"

using platform::dynamic::Json;

namespace {

void paste(fuzz::KeptBench& bench, std::string_view text) {
  auto& component = bench.component();
  const fuzz::GraphBefore before(component, bench.freshDocument());
  const auto answer = bench.workbench()->menus.paste(std::string(text));
  if (answer) {
    if (*answer != "Invalid Behavior Data") fuzz::behaviorFail("BehaviorPaste", "unexpected answer");
    // The graph as it would be saved, whatever the paste made of it.
    if (Json::stringify(component.document()) != before.document)
      fuzz::behaviorFail("BehaviorPaste", "refused paste changed the graph");
    bench.savedFormIsFresh();
    if (component.history->get_position() != before.edits)
      fuzz::behaviorFail("BehaviorPaste", "refused paste left an edit");
  } else if (!before.keptEveryBlock(component)) {
    fuzz::behaviorFail("BehaviorPaste", "accepted paste lost a block");
  }
  fuzz::expectLiveLinks("BehaviorPaste", component);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  fuzz::keptBench("BehaviorPaste", false, &paste).run(fuzz::text(data, size));
  quiet.drop();
  return 0;
}
