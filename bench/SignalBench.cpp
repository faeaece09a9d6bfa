// Behaviour signals: one signal through a chain of 100 pass-on blocks, and one output fanning out to 8 links.
// Delivery must not allocate ("allocs_per_iter" 0); signals per second are the items processed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"

namespace {

using platform::Dynamic;

// Passes every signal on unchanged from its one input to its one output.
struct Relay : logic::Node {
  explicit Relay(const logic::EntityClassPtr& cls) : Node(cls, Dynamic(), logic::NodeSetup{.name = "Relay"}) {}
  std::int64_t received = 0;
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    Node::evaluate(entity, index, num, str, list);
    ++received;
    evaluateOutputs(entity, 0, num, str, list);
  }
};

// Replaces the id that create gave with -2 and hands the same pointer back, so the call can sit
// inside a member initializer.
std::shared_ptr<core::Entity> transient(std::shared_ptr<core::Entity> entity) {
  entity->set_id(-2);
  return entity;
}

// The order of the members matters: entity's initializer reads cls, so cls must stay declared
// before it. The graph shares ownership of its blocks through the vector.
struct Graph {
  logic::EntityClassPtr cls = core::EntityClass::create(1);
  std::shared_ptr<core::Entity> entity = transient(core::Entity::create(cls, 0, 0, nullptr, 0));
  std::vector<std::shared_ptr<Relay>> blocks;

  // Returns a copy of the pointer, not a reference into the vector, so a caller's handle outlasts
  // the reallocation a later add may cause.
  std::shared_ptr<Relay> add() {
    blocks.push_back(std::make_shared<Relay>(cls));
    return blocks.back();
  }
};

void BM_SignalThroughChain(benchmark::State& state) {
  const auto length = static_cast<int>(state.range(0));
  Graph g;
  for (int i = 0; i < length; ++i) {
    auto block = g.add();
    // Block 0 has no predecessor, so a length of 100 makes 99 links, 0 to 1 up to 98 to 99.
    if (i > 0) logic::Link::connect(g.blocks[static_cast<std::size_t>(i - 1)]->outputs[0], block->inputs[0]);
  }
  const logic::SignalNum num = 1.0;
  // Too long for the string's inline storage, so a copy made on the way would allocate and show in
  // the count.
  const logic::SignalStr str = std::string("a text longer than the small-string buffer");
  // Needs a length of at least 1, as front() on an empty vector is undefined.
  auto& head = *g.blocks.front();
  // One uncounted delivery first, so allocations made only on first use stay out of the figure.
  head.evaluate(g.entity, 0, num, str, nullptr);
  bench::AllocScope allocs;
  for (auto _ : state) head.evaluate(g.entity, 0, num, str, nullptr);
  allocs.report(state);
  state.SetItemsProcessed(state.iterations() * length);
  benchmark::DoNotOptimize(g.blocks.back()->received);
}
BENCHMARK(BM_SignalThroughChain)->Arg(100);

void BM_SignalFanOut(benchmark::State& state) {
  const auto targets = static_cast<int>(state.range(0));
  Graph g;
  auto source = g.add();
  for (int i = 0; i < targets; ++i) {
    auto target = g.add();
    // Spaces the targets 40 apart: 0, 40 and so on to 280 for eight.
    target->evalPos.y = i * 40.0;
    logic::Link::connect(source->outputs[0], target->inputs[0]);
  }
  const logic::SignalNum num = 5.0;
  // Starts at the outputs and bypasses the source's own evaluate, so an iteration counts as 8
  // items, not 9.
  source->evaluateOutputs(g.entity, 0, num, std::nullopt, nullptr);
  bench::AllocScope allocs;
  for (auto _ : state) source->evaluateOutputs(g.entity, 0, num, std::nullopt, nullptr);
  allocs.report(state);
  state.SetItemsProcessed(state.iterations() * targets);
  benchmark::DoNotOptimize(g.blocks.back()->received);
}
BENCHMARK(BM_SignalFanOut)->Arg(8);

}  // namespace
