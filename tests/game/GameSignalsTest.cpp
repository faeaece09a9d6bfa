// The shipped game, started as the program starts it: once its first level runs, a signal queued for a
// block reaches, in the next logic frame, the block behind a bundle; one queued for a despawned entity does
// not.
#include <gtest/gtest.h>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "logic/Link.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "support/EntitySupport.hpp"

namespace game_signals_test {

using namespace shelltest;
using platform::Dynamic;

// Records the entity id and number of every signal it receives.
struct Recorder : logic::Node {
  explicit Recorder(const logic::EntityClassPtr& cls, const Dynamic& record)
      : Node(cls, record, logic::NodeSetup{.name = "Recorder"}) {}
  std::vector<std::pair<std::int32_t, double>> received;
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    Node::evaluate(entity, index, num, str, list);
    received.emplace_back(entity ? entity->get_id() : 0, num.value_or(-1));
  }
};

class GameSignals : public ShellTest {};

TEST_F(GameSignals, AQueuedSignalCrossesABundleInTheNextLogicFrame) {
  auto& app = startApp();
  ASSERT_TRUE(platform::assets::Assets::init(std::string(MOBRA_BUILD_DIR)));
  Main::launch(app.stage());
  ASSERT_TRUE(runUntil([] { return Builder::startupComplete; }));
  auto world = game::World::get_instance();
  ASSERT_TRUE(runUntil([&] { return world->get_level() && world->get_level()->get_loaded(); }));
  ASSERT_EQ(RunState::mode, RunState::PLAY_MODE);

  // A class whose graph is a bundle with one input, served inside by a Bundle Input block feeding a recorder.
  auto cls = core::EntityClass::create(901);
  cls->set_name("Signals");
  auto bundle = std::make_shared<logic::NodeGroup>(cls, Dynamic());
  bundle->initGroup();
  auto input = std::make_shared<logic::NodeGroupInput>(cls, Dynamic::record({{"group", bundle->get_id()}}));
  input->portId = bundle->addInput(input);
  auto recorder = std::make_shared<Recorder>(cls, Dynamic::record({{"group", bundle->get_id()}}));
  ASSERT_TRUE(logic::Link::connect(input->outputs[0], recorder->inputs[0]));
  for (const logic::NodePtr& block : {logic::NodePtr(bundle), logic::NodePtr(input), logic::NodePtr(recorder)})
    cls->behaviors()->nodes.insert(block);

  auto entity = testsupport::entityOf(cls, -2);
  auto zombie = testsupport::entityOf(cls, -3);
  zombie->zombie = true;
  bundle->defer(entity, 0, 5.0);
  bundle->defer(zombie, 0, 6.0);
  EXPECT_TRUE(recorder->received.empty());

  const std::int32_t frame = game::World::frame;
  ASSERT_TRUE(runUntil([&] { return game::World::frame > frame; }, 4));
  EXPECT_EQ(recorder->received, (std::vector<std::pair<std::int32_t, double>>{{-2, 5.0}}));
  EXPECT_TRUE(logic::Node::pendingContexts.empty());

  // Nothing more arrives in later frames.
  app_->runFrames(4);
  EXPECT_EQ(recorder->received.size(), 1u);
  bundle->cleanup();
}

}  // namespace game_signals_test
