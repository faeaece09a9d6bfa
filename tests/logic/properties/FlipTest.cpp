// The Flip block: the image's mirror and a half turn go together ("flip", "back", "toggle"); attachments that
// turn with the entity are mirrored on every signal; a capsule's shapes turn back so the capsule stays upright.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "logic/properties/Flip.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/display/Tile.hpp"
#include "platform/physics/Shape.hpp"

namespace {

using logic::properties::Flip;
using platform::Dynamic;

class FlipTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(1, "turner");
  }
  std::shared_ptr<Flip> flip(bool globalAxis, bool vertical = false) {
    return flip(Dynamic::record({{"vertical", vertical}, {"globalAxis", globalAxis}}));
  }
  // A block of the class whose outputs log into a probe; "toggle" shares the probe's input 0.
  std::shared_ptr<Flip> flip(const Dynamic& record, const std::shared_ptr<core::EntityClass>& of = nullptr) {
    auto node = std::dynamic_pointer_cast<Flip>(logic::Node::create("logic.properties.Flip", of ? of : cls, record));
    probe = std::make_shared<trigger_level::Probe>(of ? of : cls);
    for (std::size_t i = 0; i < node->outputs.size(); ++i)
      logic::Link::connect(node->outputs[i], probe->inputs.at(i % 2));
    return node;
  }
  std::shared_ptr<core::Entity> entityAt(double angle) {
    auto e = cls->createEntity(0, 0, false);
    e->rotate(angle, false, true);
    return e;
  }

  std::shared_ptr<core::EntityClass> cls;
};

TEST_F(FlipTest, EachChangeOfTheMirrorTurnsTheEntityHalfRound) {
  struct Case {
    bool globalAxis;
    double start;
    std::vector<std::int32_t> inputs;
    std::vector<double> angles;  // after each signal
    std::vector<bool> mirrored;
  };
  const Case cases[] = {
      {false, 0, {0, 1}, {180, 0}, {true, false}},
      {true, 30, {0, 1}, {150, 30}, {true, false}},
      {false, 30, {0, 1}, {210, 30}, {true, false}},
      {false, 30, {2, 2}, {210, 30}, {true, false}},
      {false, 0, {0, 0}, {180, 180}, {true, true}},   // already mirrored: no second half turn
      {false, 45, {1}, {45}, {false}},                // not mirrored: nothing to undo
  };
  for (const auto& c : cases) {
    auto block = flip(c.globalAxis);
    auto e = entityAt(c.start);
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      block->evaluate(e, c.inputs[i], 7.0, "t", nullptr);
      EXPECT_NEAR(e->get_rot(), c.angles[i], 1e-9) << c.globalAxis << " " << c.start << " #" << i;
      EXPECT_EQ(e->get_image()->reversed, c.mirrored[i]) << c.globalAxis << " " << c.start << " #" << i;
    }
    EXPECT_EQ(probe->log.size(), c.inputs.size());  // the signal always passes on
  }
}

TEST_F(FlipTest, VerticalMirrorsTheTileUpsideDown) {
  auto e = place(cls, 1, 0, 0);
  flip(false, true)->evaluate(e, 0, std::nullopt, std::nullopt, nullptr);
  ASSERT_TRUE(e->tile);
  e->preRender();
  EXPECT_GT(e->tile->get_scaleX(), 0);
  EXPECT_LT(e->tile->get_scaleY(), 0);
  flip(false, false)->evaluate(e, 2, std::nullopt, std::nullopt, nullptr);
  flip(false, false)->evaluate(e, 2, std::nullopt, std::nullopt, nullptr);
  e->preRender();
  EXPECT_LT(e->tile->get_scaleX(), 0);
  EXPECT_GT(e->tile->get_scaleY(), 0);
}

TEST_F(FlipTest, RidersTakeTheAngleAndTheMirrorOnEverySignal) {
  auto e = entityAt(0);
  auto turning = entityAt(0);
  auto still = entityAt(0);
  e->attach(turning);
  e->attach(still);
  turning->rotateWithAttacher = true;
  still->rotateWithAttacher = false;
  auto block = flip(true, true);

  block->evaluate(e, 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_NEAR(turning->get_rot(), 180, 1e-9);
  EXPECT_TRUE(turning->get_image()->reversed);
  EXPECT_TRUE(turning->get_image()->verticalFlip);
  EXPECT_EQ(still->get_rot(), 0);
  EXPECT_FALSE(still->get_image()->reversed);

  // The entity is already mirrored and stays put; the rider is set again all the same.
  turning->get_image()->flip(false);
  block->evaluate(e, 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_NEAR(e->get_rot(), 180, 1e-9);
  EXPECT_TRUE(turning->get_image()->reversed);

  // An index past the inputs toggles the entity but leaves the riders' mirror alone.
  block->evaluate(e, 3, std::nullopt, std::nullopt, nullptr);
  EXPECT_FALSE(e->get_image()->reversed);
  EXPECT_TRUE(turning->get_image()->reversed);
  EXPECT_EQ(traced("invalid flip index"), 1u);
}

TEST_F(FlipTest, ACapsuleTurnsHalfRoundWithItsShapesTurnedBack) {
  cls->collider = std::string(core::EntityClass::COLLIDER_CAPSULE);
  cls->set_moves(true);
  auto e = place(cls, 1, 0, 0);
  auto body = bodyOf(e);
  ASSERT_TRUE(body);
  // The foot of the capsule is its first shape, below the body's origin.
  const auto footBelow = [&] { return body->get_shapes().front()->get_worldCOM().y > body->get_position().y; };
  ASSERT_TRUE(footBelow());
  flip(false)->evaluate(e, 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_NEAR(e->get_rot(), 180, 1e-9);
  EXPECT_NEAR(body->get_rotation(), M_PI, 1e-9);
  EXPECT_TRUE(footBelow());

  // Any other collider only turns.
  auto rectClass = makeClass(2, "box", true);
  auto box = place(rectClass, 2, 100, 0);
  flip(Dynamic(), rectClass)->evaluate(box, 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_NEAR(bodyOf(box)->get_rotation(), M_PI, 1e-9);
}

TEST_F(FlipTest, BadInputIsReportedAndPassesOn) {
  auto node = flip(Dynamic::record({{"vertical", "up"}, {"globalAxis", true}}));
  EXPECT_EQ(traced(" unable to deserialize property:vertical"), 1u);
  EXPECT_FALSE(node->vertical);
  EXPECT_TRUE(node->globalAxis);
  EXPECT_TRUE(cls->dynamicRender);

  auto bare = core::Entity::create(cls, 0, 0, nullptr, 0);
  ASSERT_FALSE(bare->get_image());
  node->evaluate(bare, 1, 4.0, std::nullopt, nullptr);
  node->evaluate(nullptr, 2, 5.0, "t", nullptr);
  EXPECT_EQ(traced("unable to flip invalid entioy:"), 2u);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"1:4", "0:5"}));
}

}  // namespace
