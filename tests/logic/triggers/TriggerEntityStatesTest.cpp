// What the Keyboard, In View, Collision and physics Proximity triggers keep per entity, on a real level: the
// state that holds back a second firing belongs to the entity object, so it goes with a spawned entity's
// clean-up without keeping the entity alive, and a new entity that carries a gone entity's id starts afresh.
#include <gtest/gtest.h>

#include <functional>

#include "TriggerLevel.hpp"
#include "input/KeyHandler.hpp"
#include "logic/triggers/Collision.hpp"
#include "logic/triggers/InView.hpp"
#include "logic/triggers/Keyboard.hpp"
#include "logic/triggers/ProximityNape.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "support/EntitySupport.hpp"

namespace {

using platform::Dynamic;

class TriggerEntityStates;

// One trigger, set up so that an entity of its class fires on its first frame and is then held back by its
// state: a held key, a reported visibility, a delay window, a `once` mark.
struct StatefulTrigger {
  const char* name;
  std::function<logic::NodePtr(TriggerEntityStates&)> make;
  std::function<std::size_t(const logic::Node&)> entries;
};

class TriggerEntityStates : public trigger_level::TriggerLevel,
                            public ::testing::WithParamInterface<StatefulTrigger> {
 public:
  using TriggerLevel::block;
  using TriggerLevel::place;

  std::shared_ptr<core::EntityClass> own, other;
  std::shared_ptr<ui::KeyHandler> router;
  // The Collision trigger's input: the entities in `contacts` begin a contact with it before each frame.
  std::shared_ptr<core::Entity> bystander;

 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    own = makeClass(1, "Own");
    other = makeClass(2, "Other");
    trigger = GetParam().make(*this);
    ASSERT_TRUE(trigger);
  }
  // One logic frame; true when the block fired for the entity with this id.
  bool firesFor(std::int32_t id) {
    probe->entities.clear();
    if (bystander)
      for (const auto& e : contacts) e->collide(bystander, 1);
    frames(1);
    return std::find(probe->entities.begin(), probe->entities.end(), id) != probe->entities.end();
  }
  std::shared_ptr<core::Entity> enter(std::int32_t id) {
    auto e = place(own, id, 0, 0);
    contacts.push_back(e);
    return e;
  }
  std::size_t entries() const { return GetParam().entries(*trigger); }

  logic::NodePtr trigger;
  std::vector<std::shared_ptr<core::Entity>> contacts;
};

template <class Block>
std::function<std::size_t(const logic::Node&)> entriesOf(auto member) {
  return [member](const logic::Node& node) { return (static_cast<const Block&>(node).*member).size(); };
}

TEST_P(TriggerEntityStates, ASpawnedEntitysStateGoesWithItsCleanUpAndDoesNotKeepItAlive) {
  std::weak_ptr<core::Entity> gone;
  {
    auto spawned = enter(-7);
    gone = spawned;
    EXPECT_TRUE(firesFor(-7));
    EXPECT_FALSE(firesFor(-7));
    EXPECT_EQ(entries(), 1u);
    ASSERT_TRUE(spawned->nodeRefs);
    EXPECT_EQ(std::count_if(spawned->nodeRefs->begin(), spawned->nodeRefs->end(),
                            [&](const auto& ref) { return ref.lock() == trigger; }),
              1);
    contacts.clear();
    level->despawn(spawned);
    frames(1);  // the level cleans up what it took off
    EXPECT_TRUE(spawned->get_cleaned());
    EXPECT_EQ(entries(), 0u);
  }
  EXPECT_TRUE(gone.expired());
}

TEST_P(TriggerEntityStates, AnEntityWithTheIdOfAGoneOneStartsAfresh) {
  auto first = enter(7);
  EXPECT_TRUE(firesFor(7));
  EXPECT_FALSE(firesFor(7));
  contacts.clear();
  level->despawn(first);
  frames(1);

  enter(7);
  EXPECT_TRUE(firesFor(7));
  EXPECT_FALSE(firesFor(7));
}

TEST_P(TriggerEntityStates, AnEntityDroppedWithoutItsCleanUpIsNotKeptAliveAndLeavesAtTheNextReset) {
  std::weak_ptr<core::Entity> gone;
  {
    auto loose = testsupport::entityOf(own, 8);  // held by nothing but this scope
    if (bystander) loose->collide(bystander, 1);
    trigger->trigger(loose, 0);
    EXPECT_EQ(entries(), 1u);
    gone = loose;
  }
  EXPECT_TRUE(gone.expired());
  logic::Node::resetAll(false);
  EXPECT_EQ(entries(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerEntityStates,
    ::testing::Values(
        StatefulTrigger{"Keyboard",
                        [](TriggerEntityStates& t) -> logic::NodePtr {
                          auto block = t.block<logic::triggers::Keyboard>("logic.triggers.Keyboard", t.own,
                                                                          Dynamic::record({{"keyCode", 39}}));
                          t.router = ui::KeyHandler::create(nullptr);
                          platform::events::KeyboardEvent press(platform::events::KeyboardEvent::KEY_DOWN, true,
                                                                false, 0, 39);
                          t.router->keyDownHandler(press);  // held from here on
                          return block;
                        },
                        entriesOf<logic::triggers::Keyboard>(&logic::triggers::Keyboard::states)},
        StatefulTrigger{"InView",
                        [](TriggerEntityStates& t) -> logic::NodePtr {
                          return t.block<logic::triggers::InView>("logic.triggers.InView", t.own);
                        },
                        entriesOf<logic::triggers::InView>(&logic::triggers::InView::entities)},
        StatefulTrigger{"Collision",
                        [](TriggerEntityStates& t) -> logic::NodePtr {
                          t.bystander = testsupport::entityOf(t.other, 50);
                          return t.block<logic::triggers::Collision>("logic.triggers.Collision", t.own,
                                                                     Dynamic::record({{"collisionFilter", logic::triggers::Collision::ALL}, {"delay", 1000}}));
                        },
                        entriesOf<logic::triggers::Collision>(&logic::triggers::Collision::states)},
        StatefulTrigger{"ProximityNape",
                        [](TriggerEntityStates& t) -> logic::NodePtr {
                          t.place(t.other, 50, 20, 0);
                          return t.block<logic::triggers::ProximityNape>(
                              "logic.triggers.ProximityNape", t.own,
                              Dynamic::record({{"targetClassId", 2}, {"threshold", 32}, {"once", true}, {"firstObject", true}}));
                        },
                        entriesOf<logic::triggers::ProximityNape>(&logic::triggers::ProximityNape::triggered)}),
    [](const ::testing::TestParamInfo<StatefulTrigger>& info) { return std::string(info.param.name); });

}  // namespace
