// The Animation block on entities' own images: which animation plays under priorities, "go to" holding a
// frame, the "done" output from "stop" and from the image's completion step, and the upgrade of older blocks.
#include <gtest/gtest.h>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/properties/Animation.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/system/Trace.hpp"

namespace {

using logic::properties::Animation;
using platform::Dynamic;
using testblocks::Recorder;

class AnimationBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names sort: "idle" is the class's first animation.
    addAnimation("walk", 5, false);
    addAnimation("jump", 3, false);
    addAnimation("idle", 2, true);
    recorder = graph.recorder();
    entity = graph.cls->createEntity(0, 0, false);
    RunState::mode = RunState::PLAY_MODE;
  }

  void addAnimation(const std::string& name, int frames, bool loop) {
    auto a = std::make_shared<assets::Animation>(name, 0);  // no delay: one frame per step
    for (int i = 0; i < frames; ++i) a->addFrame();
    a->loop = loop;
    auto& image = *graph.cls->get_image();
    if (!image.animations) image.animations = std::make_shared<assets::Image::AnimationMap>();
    (*image.animations)[name] = a;
  }

  // A block for the animation, "play" into the recorder's input 0 and, when asked, "done" into its input 1.
  std::shared_ptr<Animation> block(const std::string& name, Dynamic extra = Dynamic::object(), bool linkDone = true) {
    extra.setField("animationName", name);
    auto b = graph.add<Animation>("logic.properties.Animation", std::nullopt, extra);
    testblocks::Graph::link(b, 0, recorder, 0);
    if (linkDone) testblocks::Graph::link(b, 1, recorder, 1);
    return b;
  }

  assets::Image& image() { return *entity->get_image(); }
  std::string current() { return image().currentAnimation ? image().currentAnimation->get_name() : "none"; }
  // Indices of the recorder's inputs that signals reached: 0 "play", 1 "done".
  static std::vector<int> fired() {
    std::vector<int> out;
    for (const auto& h : Recorder::hits()) out.push_back(h.index);
    Recorder::hits().clear();
    return out;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) image().stepAnimation();
  }

  testblocks::Graph graph;
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<core::Entity> entity;
};

TEST_F(AnimationBlockTest, NewBlockTakesTheFirstAnimationAndOlderBlocksAreUpgraded) {
  auto plain = graph.add<Animation>("logic.properties.Animation");
  EXPECT_EQ(plain->animationName, "idle");
  EXPECT_EQ(plain->get_status(), "idle");
  EXPECT_EQ(plain->outputs.size(), 2u);
  EXPECT_TRUE(plain->get_active());

  struct Case {
    Dynamic record;
    int priority;
    bool kept;
  } cases[] = {
      {Dynamic::record({{"playAll", true}}), 1, false},
      {Dynamic::record({{"playAll", true}, {"priority", 3}}), 3, true},
      {Dynamic::record({{"playAll", false}, {"priority", 0}}), 0, false},
  };
  for (const auto& c : cases) {
    platform::system::TraceCapture trace;
    auto b = graph.add<Animation>("logic.properties.Animation", std::nullopt, c.record);
    EXPECT_EQ(b->priority, c.priority);
    EXPECT_EQ(trace.contains("Found old Animation with playAll enabled. Upgrade..."), c.record.field("playAll").asBool());
    EXPECT_EQ(trace.contains("Already has an updated priority, ignore..."), c.kept);
    EXPECT_EQ(b->data().field("playAll").asBool(), c.record.field("playAll").asBool());
  }

  auto bare = core::EntityClass::create(2);
  bare->get_image()->animations = nullptr;
  auto none = logic::Node::create("logic.properties.Animation", bare, Dynamic());
  none->validate();
  EXPECT_EQ(none->errorMessage, "No animations available, first create one in the sprite editor.");
  plain->validate();
  EXPECT_FALSE(plain->errorMessage);
}

TEST_F(AnimationBlockTest, GoToHoldsAClampedFrameAndALaterStartPlaysFromTheFirst) {
  auto walk = block("walk");
  for (auto [to, shown] : {std::pair{3.0, 2}, {0.0, 0}, {9.0, 4}, {-4.0, 0}, {std::nan(""), 0}}) {
    walk->evaluate(entity, 2, to, std::nullopt, nullptr);
    steps(4);
    EXPECT_EQ(current(), "walk");
    EXPECT_EQ(image().currentAnimation->get_currentFrame(), shown) << to;
  }
  EXPECT_TRUE(fired().empty());  // "go to" fires nothing

  walk->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(fired(), std::vector<int>{0});
  EXPECT_EQ(image().stepAnimation(), 0);  // from the first frame
  EXPECT_EQ(image().stepAnimation(), 1);
}

TEST_F(AnimationBlockTest, PrioritiesCountOnlyInPlayModeAndARunningAnimationIsNotRestarted) {
  auto low = block("walk", Dynamic::record({{"priority", 1}}));
  auto high = block("jump", Dynamic::record({{"priority", 2}}));
  high->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  low->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(fired(), (std::vector<int>{0, 0}));  // "play" fires even when the image keeps the other one
  EXPECT_EQ(current(), "jump");

  steps(1);
  high->evaluate(entity, 0, 1.0, std::nullopt, nullptr);  // already playing: nothing at all
  EXPECT_TRUE(fired().empty());
  EXPECT_EQ(image().currentAnimation->get_currentFrame(), 0);

  low->evaluate(entity, 1, 1.0, std::nullopt, nullptr);  // not the current one: nothing happens
  EXPECT_TRUE(fired().empty());
  EXPECT_EQ(current(), "jump");

  RunState::mode = RunState::BUILD_MODE;
  low->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(current(), "walk");
  RunState::mode = RunState::PLAY_MODE;
  high->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(current(), "jump");
  EXPECT_FALSE(image().animationByName("walk")->running);  // the animation it replaced was reset
}

TEST_F(AnimationBlockTest, DoneFiresWhenAnAnimationEndsOrIsStopped) {
  auto plainEnd = block("jump");
  plainEnd->evaluate(entity, 0, 7.0, "t", nullptr);
  fired();
  steps(5);
  EXPECT_EQ(current(), "none");  // back to the plain frame
  ASSERT_EQ(Recorder::hits().size(), 1u);
  EXPECT_EQ(Recorder::hits()[0].num, 7.0);  // the values of the signal that started it
  EXPECT_EQ(Recorder::hits()[0].str, "t");
  EXPECT_EQ(fired(), std::vector<int>{1});

  auto sticky = block("jump", Dynamic::record({{"lastFrameSticky", true}}));
  sticky->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  steps(5);
  EXPECT_EQ(current(), "jump");
  EXPECT_EQ(image().currentAnimation->get_currentFrame(), 2);
  EXPECT_EQ(fired(), (std::vector<int>{0, 1}));

  auto looping = block("idle", Dynamic::record({{"loop", true}}));
  looping->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  steps(9);
  EXPECT_EQ(fired(), std::vector<int>{0});
  looping->evaluate(entity, 1, 2.0, std::nullopt, nullptr);
  EXPECT_EQ(current(), "none");
  EXPECT_EQ(fired(), std::vector<int>{1});

  auto unlinked = block("walk", Dynamic::object(), false);
  unlinked->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_FALSE(image().currentAnimation->completeCallback);
  steps(8);
  EXPECT_EQ(fired(), std::vector<int>{0});
}

TEST_F(AnimationBlockTest, BadInputFiresNothing) {
  platform::system::TraceCapture trace;
  auto jump = block("jump");
  auto bodiless = core::Entity::create(graph.cls, 0, 0, nullptr, 0);
  jump->evaluate(bodiless, 0, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(trace.contains("ERROR! attempting to animate missing image on entity:"));

  auto unknown = block("swim");
  unknown->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(trace.contains("ERROR: unable to select animation: 'swim'"));
  EXPECT_EQ(fired(), std::vector<int>{0});  // "start" still says "play"
  unknown->evaluate(entity, 2, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(trace.contains("ERROR: unable to select animation :("));

  unknown->animationName = "";
  unknown->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(unknown->errorMessage, "No animation selected");
  EXPECT_TRUE(fired().empty());
}

// The completion action lives in the entity's own image: it must not keep that entity alive, and once the
// entity is cleaned it fires nothing.
TEST_F(AnimationBlockTest, TheCompletionActionHoldsItsEntityWeakly) {
  auto jump = block("jump");
  jump->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  fired();  // the recorder's log holds the entity too
  std::weak_ptr<core::Entity> weak = entity;
  std::weak_ptr<assets::Image> weakImage = entity->get_image();
  entity.reset();
  jump->callback = nullptr;
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(weakImage.expired());

  entity = graph.cls->createEntity(0, 0, false);
  jump->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  fired();
  const auto kept = entity->get_image();
  entity->cleanup();
  for (int i = 0; i < 5; ++i) kept->stepAnimation();
  EXPECT_TRUE(fired().empty());
}

}  // namespace
