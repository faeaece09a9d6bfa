// The Save block: values kept under a key in the game's local store, read once per run and then from the
// cache, converted to the reading block's kind, and kept across a restart of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "base/RunState.hpp"
#include "logic/Port.hpp"
#include "logic/logic/Storage.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

namespace fs = std::filesystem;
using logic::logic::Storage;
using platform::Dynamic;
using platform::storage::SharedObject;
using platform::system::TraceCapture;

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) / ("save_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root_);
    SharedObject::setStorageRoot(root_.string());
    RunState::gameId = 5318807;
  }
  void TearDown() override {
    SharedObject::finishWrites();  // saves are written off the caller's thread: the folder goes once they land
    fs::remove_all(root_);
  }

  std::shared_ptr<Storage> save(const Dynamic& key, int kind, testblocks::Graph* in = nullptr) {
    auto& g = in ? *in : graph;
    auto block = g.add<Storage>("logic.logic.Storage", std::nullopt,
                                Dynamic::record({{"storageKey", key}, {"dataType", kind}}));
    testblocks::Graph::link(block, 0, recorder, 0);
    return block;
  }
  // What "done" last sent: "n 5", "s word", "l [1,2]"; "nothing" when it sent nothing.
  static std::string done() { return testblocks::lastCarried(); }
  static Dynamic stored() { return SharedObject::getLocal("zembrix_5318807")->get_data(); }
  // As if the program started again: the loaded stores and the cache are gone, the files stay.
  void restart() {
    SharedObject::forgetAll();
    Storage::cache.clear();
  }
  void send(const std::shared_ptr<Storage>& block, int index, const logic::SignalNum& num = {},
            const logic::SignalStr& str = {}, const logic::SignalList& list = nullptr) {
    block->evaluate(entity, index, num, str, list);
  }

  fs::path root_;
  testblocks::Graph graph;
  std::shared_ptr<testblocks::Recorder> recorder = graph.recorder();
  std::shared_ptr<core::Entity> entity = testsupport::entityOf(graph.cls, 1);
};

TEST_F(StorageTest, ANeverSavedKeyReadsTheKindsDefaultFromTheCacheAfterwards) {
  const struct {
    int kind;
    const char* name;
    const char* sent;
  } kinds[] = {{2, "Save Number", "n 0"}, {1, "Save Text", "s "}, {3, "Save Number List", "l []"},
               {4, "Save Text List", "l []"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    auto block = save("missing" + std::to_string(k.kind), k.kind);
    EXPECT_EQ(block->name, k.name);
    send(block, 1);
    EXPECT_EQ(done(), k.sent);
    EXPECT_TRUE(Storage::cache.count("missing" + std::to_string(k.kind)));
    send(block, 1);
    EXPECT_EQ(done(), k.sent);
  }
  EXPECT_TRUE(stored().fields().empty());  // defaults are never written
  EXPECT_FALSE(fs::exists(root_ / SharedObject::fileNameFor("zembrix_5318807")));
}

TEST_F(StorageTest, SavedValuesReadBackInThisRunAndTheNext) {
  testblocks::Graph other;
  auto number = save("best", 2);
  auto word = save("name", 1);
  auto numbers = save("marks", 3);
  send(number, 0, 5.0);
  EXPECT_EQ(done(), "n 5");  // "done" carries the saved value
  send(word, 0, std::nullopt, "pip");
  send(numbers, 0, std::nullopt, std::nullopt, Dynamic::list({1, 2}).asList());
  // Another block of another class with the same key sees the value at once.
  auto elsewhere = save("best", 2, &other);
  send(elsewhere, 1);
  EXPECT_EQ(done(), "n 5");

  restart();
  for (const auto& [block, expected] : {std::pair{number, "n 5"}, {word, "s pip"}, {numbers, "l [1,2]"}}) {
    send(block, 1);
    EXPECT_EQ(done(), expected);
  }
}

TEST_F(StorageTest, OnlyAChangedValueIsWritten) {
  auto number = save("best", 2);
  auto numbers = save("marks", 3);
  send(number, 0, 5.0);
  // An edit of the loaded data that was never saved shows whether a later save wrote anything.
  stored().setField("best", "untouched");
  send(number, 0, 5.0);
  EXPECT_EQ(done(), "n 5");
  EXPECT_EQ(stored().field("best"), Dynamic("untouched"));
  send(number, 0, 6.0);
  EXPECT_EQ(stored().field("best"), Dynamic(6.0));

  // Lists compare by identity: the same list changed in place is not written again, a new equal one is.
  const auto list = Dynamic::list({1}).asList();
  send(numbers, 0, std::nullopt, std::nullopt, list);
  stored().setField("marks", "untouched");
  Dynamic(list).push(2);
  send(numbers, 0, std::nullopt, std::nullopt, list);
  EXPECT_EQ(stored().field("marks"), Dynamic("untouched"));
  send(numbers, 0, std::nullopt, std::nullopt, Dynamic::list({1, 2}).asList());
  EXPECT_EQ(stored().field("marks").toText(), "[1,2]");

  // A signal without the kind's part saves the kind's default.
  auto word = save("name", 1);
  send(word, 0, 3.0);
  EXPECT_EQ(done(), "s ");
  EXPECT_EQ(stored().field("name"), Dynamic(""));
}

TEST_F(StorageTest, ValuesConvertToTheReadingBlocksKindAndNaNStaysOnlyInTheCache) {
  auto number = save("k", 2);
  send(number, 0, 5.0);
  restart();
  auto asText = save("k", 1);
  send(asText, 1);
  EXPECT_EQ(done(), "s 5");
  auto asList = save("k", 3);
  send(asList, 1);
  EXPECT_EQ(done(), "l []");
  auto letters = save("w", 1);
  send(letters, 0, std::nullopt, "abc");
  send(save("w", 2), 1);
  EXPECT_EQ(done(), "n 0");

  // A NaN saved in this run comes back from the cache as it was sent; one found in the store reads as 0.
  send(number, 0, std::nan(""));
  send(number, 1);
  EXPECT_TRUE(std::isnan(testblocks::Recorder::hits().back().num.value_or(0)));
  testblocks::Recorder::hits().clear();
  stored().setField("fromStore", std::nan(""));
  send(save("fromStore", 2), 1);
  EXPECT_EQ(done(), "n 0");
}

TEST_F(StorageTest, RecordsKindsAndLinks) {
  for (const Dynamic& kind : {Dynamic(5), Dynamic(7), Dynamic()}) {
    auto block = graph.add<Storage>("logic.logic.Storage", std::nullopt, Dynamic::record({{"dataType", kind}}));
    EXPECT_EQ(block->name, "Save Number");
    EXPECT_EQ(block->get_dataType(), 2);
    EXPECT_EQ(block->get_status(), "key not set");
  }
  auto block = save("", 4);  // the empty text is an ordinary key
  EXPECT_EQ(block->get_status(), "key not set");
  EXPECT_EQ(block->inputs[0]->dataType, 4);
  EXPECT_EQ(block->outputs[0]->dataType, 4);
  EXPECT_EQ(block->inputs[1]->dataType, 2);
  EXPECT_EQ(block->data().field("storageKey"), Dynamic(""));
  EXPECT_EQ(block->data().field("dataType"), Dynamic(4));

  // A change of kind drops the links of "done" and "save"; "read" keeps its own.
  for (int i = 0; i < 2; ++i) testblocks::Graph::link(block, 0, graph.recorder(), 0);
  auto feeder = graph.recorder();
  testblocks::Graph::link(feeder, 0, block, 0);
  testblocks::Graph::link(feeder, 0, block, 1);
  block->invalidateLinks(4);
  EXPECT_EQ(block->outputs[0]->links.size(), 3u);
  block->invalidateLinks(1);
  EXPECT_TRUE(block->outputs[0]->links.empty());
  EXPECT_TRUE(block->inputs[0]->links.empty());
  EXPECT_EQ(block->inputs[1]->links.size(), 1u);
}

// A key that was never set stores and caches nothing; the signal goes on so the graph keeps flowing.
TEST_F(StorageTest, AnUnsetKeyIsTracedAndKeepsNothing) {
  auto block = graph.add<Storage>("logic.logic.Storage", std::nullopt, Dynamic::record({{"dataType", 2}}));
  testblocks::Graph::link(block, 0, recorder, 0);
  TraceCapture cap;
  send(block, 0, 5.0);
  EXPECT_EQ(done(), "n 5");
  send(block, 1);
  EXPECT_EQ(done(), "n 0");
  EXPECT_TRUE(cap.contains("has no key: nothing saved"));
  EXPECT_TRUE(cap.contains("has no key: nothing read"));
  EXPECT_TRUE(Storage::cache.empty());
  EXPECT_TRUE(stored().fields().empty());
}

}  // namespace
