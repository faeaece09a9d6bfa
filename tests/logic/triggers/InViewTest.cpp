// The In View trigger: "in" and "out" on the edges of an entity's visibility, against the current level's
// view widened by the block's buffer.
#include <gtest/gtest.h>

#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/InView.hpp"
#include "logic/triggers/TriggerSupport.hpp"

namespace {

using logic::triggers::InView;
using platform::Dynamic;

class InViewTest : public triggersupport::TriggerTest {
 protected:
  void SetUp() override {
    auto world = game::World::get_instance();
    level = game::Level::create();
    world->set_level(level);
    level->viewBounds.update(0, 0, 100, 100);
  }
  // The block with a recorder on each output; `log` reads them as "in:<id>" and "out:<id>".
  std::shared_ptr<InView> inView(std::int32_t buffer = 0) {
    auto block = trigger<InView>("logic.triggers.InView", Dynamic::record({{"buffer", buffer}}));
    inRecorder = block->outputs[0]->links.front()->input->node;
    testblocks::Graph::link(block, 1, graph.recorder(), 0);
    return block;
  }
  std::string log() {
    std::string out;
    for (const auto& hit : testblocks::Recorder::hits())
      out += std::string(hit.node == inRecorder ? "in:" : "out:") + std::to_string(hit.entity->get_id()) + " ";
    testblocks::Recorder::hits().clear();
    return out;
  }
  // Moves the entity to x (10 pixels square at y 10) and runs one frame for it.
  void at(const std::shared_ptr<core::Entity>& entity, double x) {
    entity->bounds = platform::geom::Rectangle(x, 10, 10, 10);
    frame({entity});
  }

  std::shared_ptr<game::Level> level;
  const logic::Node* inRecorder = nullptr;
};

TEST_F(InViewTest, FiresOnlyOnTheEdgesOfTheWidenedView) {
  struct Case {
    std::int32_t buffer;
    std::vector<double> xs;
    std::string log;
  };
  const Case cases[] = {
      // Starting out of view fires nothing; touching an edge counts as in view.
      {0, {200, 150, 50, 60, 70, 101, 120, 100, -10, -11}, "in:1 out:1 in:1 out:1 "},
      // Starting in view fires at once.
      {0, {50, 50}, "in:1 "},
      {32, {133, 132, 100, -42, -43}, "in:1 out:1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("buffer " + std::to_string(c.buffer));
    graph = testblocks::Graph();
    auto block = inView(c.buffer);
    EXPECT_EQ(block->data().field("buffer").asInt(), c.buffer);
    auto entity = running(1);
    for (double x : c.xs) at(entity, x);
    EXPECT_EQ(log(), c.log);
  }
  EXPECT_TRUE(InView::viewInUse);
}

TEST_F(InViewTest, AResetForgetsWhatWasReported) {
  auto block = inView();
  auto a = running(1);
  auto b = running(2);
  at(a, 50);
  at(b, 50);
  EXPECT_EQ(log(), "in:1 in:2 ");
  logic::Node::resetAll(false);  // a level load: every entity in view fires again
  at(a, 50);
  at(b, 50);
  EXPECT_EQ(log(), "in:1 in:2 ");
  block->resetEntity(b);
  at(a, 50);
  at(b, 50);
  EXPECT_EQ(log(), "in:2 ");
}

TEST_F(InViewTest, InterfaceEntitiesAreAlwaysInViewAndAttachmentsFollowTheirHolder) {
  inView();
  graph.cls->uiGlobalLayer = true;
  auto badge = running(1);
  at(badge, 50);
  at(badge, 5000);
  EXPECT_EQ(log(), "in:1 ");

  graph.cls->uiGlobalLayer = false;
  auto holder = testsupport::entityOf(core::EntityClass::create(9), 8);
  auto rider = running(2);
  rider->attachedTo = holder;
  holder->bounds = platform::geom::Rectangle(50, 50, 10, 10);
  at(rider, 5000);  // its own bounds do not count
  holder->bounds = platform::geom::Rectangle(500, 50, 10, 10);
  at(rider, 50);
  EXPECT_EQ(log(), "in:2 out:2 ");
}

}  // namespace
