// Signals: delivery order and depth, bounded loops, deferred signals and live indication.
#include <gtest/gtest.h>

#include <functional>

#include "base/RunState.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/GraphFixture.hpp"
#include "logic/LiveMode.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "support/EntitySupport.hpp"

namespace signal_test {

using graph_fixture::GraphTest;
using graph_fixture::Probe;
using platform::Dynamic;
using Log = std::vector<std::string>;

// Sends signals through small graphs of probe blocks and checks what arrives, in which order, and
// what is traced. A listening probe adds a line such as `T40:0:2` to `log`: its name, the input
// and the number. With `forward` set it passes the signal on, and with its own `log` null it still
// counts in `received`. Deferred signals wait in `Node::pendingContexts` until `evalPending` runs.
// `log` and `trace` gather over a whole test, so steps that need a fresh count clear them first.
class SignalTest : public GraphTest {};

TEST_F(SignalTest, DeliveryIsDepthFirstInTheOrderOfTargetHeights) {
  auto source = probe("S");
  auto low = probe("T100", 100);
  auto high = probe("T40", 40);
  auto mid1 = probe("T70a", 70);
  auto mid2 = probe("T70b", 70);
  auto after = probe("U");
  // `T40` passes its signal on to `U`, so `U` must be logged straight after `T40` and before
  // `T70a`. A breadth-first delivery would put `U` last.
  high->forward = true;
  link(high, 0, after, 0);
  // Made out of order; equal heights keep the order they were made in.
  for (const auto& target : {low, mid1, high, mid2}) link(source, 0, target, 0);
  link(source, 0, low, 1);  // a second input of the same target: a lower pin, a second delivery

  source->evaluateOutputs(entity, 0, 2.0, std::nullopt, nullptr);
  EXPECT_EQ(log, (Log{"T40:0:2", "U:0:2", "T70a:0:2", "T70b:0:2", "T100:0:2", "T100:1:2"}));

  // Moving a target changes the order once the port is sorted again, not before.
  low->evalPos.y = 0;
  log.clear();
  source->evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(log.front(), "T40:0:1");
  // Sorting reads the heights again: `T100` now stands at 0, ahead of 40, so both of its links
  // move to the front and keep input 0 before input 1.
  source->outputs[0]->sortLinks();
  log.clear();
  source->evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(log, (Log{"T100:0:1", "T100:1:1", "T40:0:1", "U:0:1", "T70a:0:1", "T70b:0:1"}));
}

TEST_F(SignalTest, AMissingOutputIsTracedAndSendsNothing) {
  auto source = probe("S");
  // The working link on output 0 gives a wrong index somewhere to go: if 1 or -1 were turned into
  // a valid output, `T` would log a line.
  link(source, 0, probe("T"), 0);
  for (std::int32_t index : {1, -1}) {
    trace.clear();
    source->evaluateOutputs(entity, index, 1.0, std::nullopt, nullptr);
    EXPECT_TRUE(trace.contains("ERROR: no output for index:" + std::to_string(index) + " in node:[Node:S]"));
    EXPECT_TRUE(trace.contains("available output ports:"));
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(SignalTest, RunawayGraphsEndWithOneTraceAndTheNextSignalRunsAgain) {
  // Each case builds its graph of forwarding blocks and returns the block to signal.
  struct Case {
    const char* name;
    // Called only when the case's turn comes, so that `blocks` holds the blocks of one case at a
    // time.
    std::function<std::shared_ptr<Probe>()> build;
    const char* why;
  };
  // Relays write no log lines, since a runaway graph delivers a great many signals; `received` is
  // what the test adds up.
  const auto relay = [this](const std::string& name) {
    auto block = probe(name);
    block->log = nullptr;
    block->forward = true;
    return block;
  };
  const std::vector<Case> cases = {
      {"A to B to A",
       [&] {
         auto a = relay("A"), b = relay("B");
         link(a, 0, b, 0);
         link(b, 0, a, 0);
         return a;
       },
       "chain deeper than"},
      {"a loop that fans out",
       [&] {
         auto a = relay("A"), b = relay("B");
         // Two links each way double the deliveries at each step. Going depth first, the signal
         // still meets the depth limit first, and the branches left open on the way back must stop
         // too.
         for (std::size_t k = 0; k < 2; ++k) {
           link(a, 0, b, k);
           link(b, 0, a, k);
         }
         return a;
       },
       "chain deeper than"},
      {"twenty diamonds in a row: a million paths, no loop",
       [&] {
         auto head = relay("head");
         auto tail = head;
         // The longest chain is just 20 links, so the depth limit cannot help. Two links per stage
         // give 2^20 = 1,048,576 paths to the last block, which leaves the limit on deliveries to
         // end it.
         for (int k = 0; k < 20; ++k) {
           auto next = relay("d" + std::to_string(k));
           link(tail, 0, next, 0);
           link(tail, 0, next, 1);
           tail = next;
         }
         return head;
       },
       "deliveries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = c.build();
    trace.clear();
    start->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
    // Exactly one line: a cut-off that ended just the current branch would be reported again by
    // its siblings.
    EXPECT_EQ(traced("ERROR: signal loop"), 1u);
    EXPECT_EQ(traced(c.why), 1u);
    long received = 0;
    for (const auto& block : blocks) received += block->received;
    EXPECT_LE(received, logic::Node::kMaxChainDeliveries + 1);

    // The cut-off belonged to that signal only: a plain chain still delivers afterwards.
    auto from = probe("from");
    auto to = probe("to");
    link(from, 0, to, 0);
    log.clear();
    from->evaluateOutputs(entity, 0, 3.0, std::nullopt, nullptr);
    EXPECT_EQ(log, Log{"to:0:3"});
    for (const auto& block : blocks) block->cleanup();
    // Without this the next case would add this case's `received` counts to its own sum.
    blocks.clear();
  }
}

TEST_F(SignalTest, DeferredSignalsGoToLiveEntitiesOnlyAndTheQueueEmpties) {
  auto target = probe("T");
  auto dropped = probe("gone");
  auto zombie = testsupport::entityOf(cls, -3);
  zombie->zombie = true;
  auto cleaned = testsupport::entityOf(cls, -4);
  cleaned->cleanup();
  target->requeue = 1;  // its first signal queues one more, delivered in the same pass

  target->defer(entity, 0, 1.0);
  target->defer(zombie, 0, 2.0);
  target->defer(nullptr, 0, 3.0);
  target->defer(cleaned, 0, 4.0);
  dropped->defer(entity, 1, 5.0);
  // Cleaned after its signal was queued, so the block's state has to be checked at delivery and
  // not when `defer` is called.
  dropped->cleanup();
  target->defer(entity, 1, std::nullopt, std::string("text"));

  logic::Node::evalPending();
  // The signal queued during the pass goes to the end: input 0, then input 1 with text and no
  // number, then the repeat on input 0.
  EXPECT_EQ(log, (Log{"T:0:1", "T:1:null", "T:0:1"}));
  EXPECT_TRUE(logic::Node::pendingContexts.empty());
  // Six deferred signals and the one queued during the pass make seven. The four dropped ones
  // (zombie, null entity, cleaned entity, cleaned block) are among them, because the line is
  // traced for dropped signals too.
  EXPECT_EQ(traced("-> eval:"), 7u);
  EXPECT_TRUE(trace.contains("-> eval:{entity: [Entity -3], node: [Node:T]"));
  EXPECT_EQ(traced("deferred signal dropped"), 4u);

  trace.clear();
  logic::Node::evalPending();  // nothing queued: not even the opening line
  EXPECT_TRUE(trace.messages().empty());
}

TEST_F(SignalTest, ABlockThatKeepsQueueingItselfWaitsForTheNextFrame) {
  auto target = probe("T");
  target->log = nullptr;
  // Each signal queues the next until this count is used up, so the total is 1 + limit + 5 = limit
  // + 6.
  target->requeue = static_cast<int>(logic::Node::kMaxPendingPerPass) + 5;
  target->defer(entity, 0, 1.0);
  logic::Node::evalPending();
  EXPECT_EQ(target->received, static_cast<long>(logic::Node::kMaxPendingPerPass));
  // Six signals are still to come, but just one is queued, as each is added only when the one
  // before it is delivered.
  EXPECT_EQ(logic::Node::pendingContexts.size(), 1u);
  EXPECT_EQ(traced("deferred signals in one frame"), 1u);
  logic::Node::evalPending();
  EXPECT_EQ(target->received, static_cast<long>(logic::Node::kMaxPendingPerPass) + 6);
  EXPECT_TRUE(logic::Node::pendingContexts.empty());
}

TEST_F(SignalTest, LiveModeMarksOnlyTheWatchedEntitysSignals) {
  auto stage = platform::display::Stage::create(200, 200);
  auto workbench = ui::Workbench::of(cls->graph);
  stage->addChild(workbench);
  auto source = probe("S");
  auto target = probe("T");
  source->addToGraph(false);
  workbench->viewFor(source)->sprite = std::make_shared<platform::display::Sprite>();
  auto wire = link(source, 0, target, 0);
  auto other = testsupport::entityOf(cls, -9);
  RunState::live = true;
  ui::BehaviorWindow::set_watching(entity);  // the window tells live mode

  const auto list = Dynamic::makeList(Dynamic::List{1, 2, 3});
  // The same calls are made first for an entity that is not watched, so that the marks found later
  // can come only from the watched one.
  source->evaluate(other, 0, std::nullopt, std::nullopt, list);
  source->evaluateOutputs(other, 0, std::nullopt, std::nullopt, list);
  EXPECT_TRUE(logic::LiveMode::liveNodes.empty());
  EXPECT_FALSE(wire->indicatedValue);
  EXPECT_FALSE(wire->isActive);
  EXPECT_FALSE(workbench->viewOf(*source)->selected);

  source->evaluate(entity, 0, std::nullopt, std::nullopt, list);
  // Signalled twice on purpose: `liveNodes` must still list the block once.
  source->evaluate(entity, 0, std::nullopt, std::nullopt, list);
  source->evaluateOutputs(entity, 0, std::nullopt, std::nullopt, list);
  EXPECT_EQ(logic::LiveMode::liveNodes, (std::vector<logic::NodePtr>{source, target}));
  EXPECT_EQ(wire->indicatedValue, "[3]");
  EXPECT_TRUE(wire->isActive);
  EXPECT_EQ(logic::LiveMode::liveLinks, std::vector<logic::LinkPtr>{wire});
  EXPECT_TRUE(workbench->viewOf(*source)->selected);  // the editor lit the block's face

  struct Case {
    logic::SignalNum num;
    logic::SignalStr str;
    const char* shown;
  };
  // A number is shown ahead of a text, a text only when there is no number, and "null" when the
  // signal carries neither.
  for (const Case& c : {Case{2.5, std::string("t"), "2.5"}, Case{std::nullopt, std::string("t"), "t"},
                        Case{std::nullopt, std::nullopt, "null"}}) {
    source->evaluateOutputs(entity, 0, c.num, c.str, nullptr);
    EXPECT_EQ(wire->indicatedValue, c.shown);
  }
  logic::LiveMode::reset();
  EXPECT_FALSE(wire->isActive);
  stage->removeChild(workbench);
}

}  // namespace signal_test
