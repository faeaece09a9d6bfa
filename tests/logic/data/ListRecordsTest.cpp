// Hostile saved records of the list blocks: missing ports, settings of the wrong kind, start lists of anything.
// Each block loads with traces and takes every signal and link change without harm.
#include "logic/data/ListFixture.hpp"

namespace list_blocks {
namespace {

using ListRecordsTest = ListBlockTest;

TEST_F(ListRecordsTest, BlocksFromHostileRecordsLoadAndTakeEverySignal) {
  const char* paths[] = {"logic.data.TextList", "logic.data.NumberList", "logic.data.ListOrder",
                         "logic.data.ListModify", "logic.data.ListEach", "logic.data.ListCount"};
  const char* records[] = {
      R"({"inputCount":0,"outputCount":0,"startVal":[[1,[2]],{"a":1}],"mode":1e300,"delay":"NaN"})",
      R"({"inputCount":1,"outputCount":1,"startVal":"abc","mode":-4,"copy":[1],"numSort":{},"delay":-5})",
      R"({"startVal":[null,1e308,"x"],"mode":2.5,"delay":1e308})",
  };
  for (const char* path : paths) {
    for (const char* text : records) {
      SCOPED_TRACE(std::string(path) + " " + text);
      auto block = graph.add(path, std::nullopt, *platform::dynamic::Json::parse(text));
      ASSERT_TRUE(block);
      auto source = graph.add("logic.data.TextList");
      // These records can leave a block without ports, and link() uses at(), which throws on a
      // missing one, so both links are made only where a port exists.
      const auto in = block->inputs.empty() ? nullptr : link(source, 0, block, 0);
      if (!block->outputs.empty()) link(block, 0, wide, 0);
      // The indexes run from -1 to 8 to reach below the first input and past the last, each with a
      // full signal, a bare one and one with no entity.
      for (std::int32_t index = -1; index < 9; ++index) {
        send(block, placed, index, 2.0, std::string("t"), listOf(R"(["b",1,null])"));
        send(block, placed, index);
        send(block, nullptr, index, std::nullopt, std::nullopt, listOf("[]"));
      }
      if (block->get_active()) block->trigger(placed, 1e9);
      if (in) {
        // The block is told that the link is going before cleanup() takes it down, the same order
        // the kind tests use.
        block->onLinkChanged(in, 2);
        in->cleanup();
      }
      EXPECT_FALSE(platform::dynamic::Json::stringify(block->data()).empty());
      logic::Node::resetAll(false);
      block->cleanup();
    }
  }
  // Each record runs against all six blocks. Two is the floor because the text and number lists
  // both meet abc as a start list, and the order and modify blocks both meet the modes 2.5 and -4.
  EXPECT_GE(traced("is no list; ignored"), 2u);
  EXPECT_GE(traced("mode 2.5 is no mode; ignored"), 2u);
  EXPECT_GE(traced("unknown mode -4"), 2u);
  EXPECT_GE(traced("delay \"NaN\" is no number; ignored"), 1u);
}

}  // namespace
}  // namespace list_blocks
