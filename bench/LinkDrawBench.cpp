// Links on a behaviour workbench of 500 blocks and 1,000 links: every band tessellated again, a clean redraw
// (each link re-appends its cached band), the workbench's draw of its in-place list, one live scroll step of
// every link, and a live frame with every link lit. The clean redraw, the scroll step and the live frame must
// not allocate.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/shell/Editor.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "render/TriList.hpp"

namespace {

constexpr int kLinkBenchBlocks = 500;

struct LinkBenchBlock : logic::Node {
  explicit LinkBenchBlock(const logic::EntityClassPtr& cls)
      : Node(cls, platform::Dynamic(), logic::NodeSetup{.name = "Block", .inputCount = 2, .outputCount = 2}) {}
};

struct LinkedWorkbench {
  logic::EntityClassPtr cls = core::EntityClass::create(1);
  std::shared_ptr<ui::Workbench> wb;
  std::vector<std::shared_ptr<ui::LinkView>> views;

  LinkedWorkbench() {
    Editor::install();  // as the program does before anything of the editor is made; the resets leave it
    wb = ui::Workbench::of(cls->graph);
    std::vector<std::shared_ptr<LinkBenchBlock>> blocks;
    for (int i = 0; i < kLinkBenchBlocks; ++i) {
      auto block = std::make_shared<LinkBenchBlock>(cls);
      cls->graph->addNode(block);
      auto& sprite = wb->viewFor(block)->sprite;
      sprite = std::make_shared<platform::display::Sprite>();
      sprite->set_x((i % 25) * 180.0);
      sprite->set_y((i / 25) * 120.0);
      for (int k = 0; k < 2; ++k) {
        block->inputs[k]->offset = math::Vector2D(-16, 35 + 20 * k);
        block->outputs[k]->offset = math::Vector2D(122, 35 + 20 * k);
      }
      blocks.push_back(block);
    }
    // Each output k of a block to input k of a block further on: forward, near, loops and S-bends mixed.
    for (int j = 0; j < 2 * kLinkBenchBlocks; ++j) {
      const int from = j % kLinkBenchBlocks, k = j / kLinkBenchBlocks;
      const int to = (from + 1 + 7 * k) % kLinkBenchBlocks;
      auto link = logic::Link::connect(blocks[from]->outputs[k], blocks[to]->inputs[k]);
      auto view = wb->linkViewFor(link);
      view->makeRenderable(wb);
      views.push_back(view);
    }
    wb->displayed = true;
    rebuild();
  }
  ~LinkedWorkbench() { platform::system::Resets::runAll(); }

  void rebuild(bool force = true) {
    wb->triList->clear();
    for (const auto& view : views) view->updateGeometry(force);
  }
};

void BM_LinkForcedRebuild(benchmark::State& state) {
  LinkedWorkbench bench;
  for (auto _ : state) {
    bench.rebuild(true);
    benchmark::DoNotOptimize(bench.wb->triList->verts.data());
  }
  state.counters["triangles"] = static_cast<double>(bench.wb->triList->idx.size() / 3);
}
BENCHMARK(BM_LinkForcedRebuild)->Unit(benchmark::kMillisecond);

void BM_LinkCleanRedraw(benchmark::State& state) {
  LinkedWorkbench bench;
  bench.rebuild(false);  // the lists have grown to their size once
  bench::AllocScope allocs;
  for (auto _ : state) {
    bench.rebuild(false);
    benchmark::DoNotOptimize(bench.wb->triList->verts.data());
  }
  allocs.report(state);
}
BENCHMARK(BM_LinkCleanRedraw)->Unit(benchmark::kMillisecond);

void BM_LinkDrawTris(benchmark::State& state) {
  LinkedWorkbench bench;
  for (auto _ : state) bench.wb->drawTris(false);
}
BENCHMARK(BM_LinkDrawTris)->Unit(benchmark::kMillisecond);

void BM_LinkLiveScrollStep(benchmark::State& state) {
  LinkedWorkbench bench;
  bench::AllocScope allocs;
  for (auto _ : state) {
    for (const auto& view : bench.views) view->scroll();
    benchmark::DoNotOptimize(bench.wb->triList->uvs.data());
  }
  allocs.report(state);
}
BENCHMARK(BM_LinkLiveScrollStep)->Unit(benchmark::kMicrosecond);

// A live frame with every link lit: each scrolls through the editor's hook and the level on screen redraws.
void BM_LiveModeFrame(benchmark::State& state) {
  LinkedWorkbench bench;
  platform::system::Clock::setManual(true);  // the highlights never run out
  ui::Workbench::push(bench.wb);
  bench.rebuild();  // showing the workbench starts its lists afresh
  for (const auto& view : bench.views) logic::LiveMode::enableLink(view->get_link());
  bench::AllocScope allocs;
  for (auto _ : state) logic::LiveMode::think(logic::LiveMode::now());
  allocs.report(state);
}
BENCHMARK(BM_LiveModeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
