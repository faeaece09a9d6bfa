/*
 * Checks an image in memory: choosing and stepping animations, measuring its visible pixels,
 * placing and scaling it, cloning it, editing frames and building the placeholder picture.
 * Selecting an animation does not start it, so tests set running themselves before calling
 * stepAnimation once per tick. Tests of tiles and frame edits generate the sprite sheet first,
 * since the tileset and the per-animation frame lists rest on it. Frame numbers given to goTo
 * count from 1, while get_currentFrame counts from 0 and is -1 before the first step.
 */
#include "assets/Image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/RunState.hpp"
#include "base/TagRegistry.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using assets::Animation;
using assets::Image;
using platform::display::BitmapData;
using platform::geom::Point;
using platform::geom::Rectangle;

class ImageTest : public ::testing::Test {
 protected:
  // The expected positions and placeholder size are worked out for 32-pixel cells, and the last
  // test changes this shared setting.
  void SetUp() override { RunState::setCellSize(32); }

  static std::shared_ptr<Image> image(int w = 32, int h = 32) {
    return Image::create(std::make_shared<BitmapData>(w, h, true, 0xFF808080), std::make_shared<Image::AnimationMap>());
  }
  // An animation of `frames` frames in atlas row 0.
  static std::shared_ptr<Animation> anim(const std::string& name, int frames, std::int32_t delay = 5) {
    auto a = std::make_shared<Animation>(name, delay);
    for (int i = 0; i < frames; ++i) a->data->frameOffsets.emplace_back(i, 0);
    return a;
  }
};

// Capitals have lower character codes, so "Idle" comes first whatever the insertion order.
TEST_F(ImageTest, AnimationNamesSortByCharacterCode) {
  auto img = image();
  for (const char* n : {"walk", "Idle", "jump"}) img->insertAnimation(anim(n, 1));
  EXPECT_EQ(img->get_animationNames(), (std::vector<std::string>{"Idle", "jump", "walk"}));
  EXPECT_TRUE(util::TagRegistry::get_instance()->isAnimationRegistered(0, "jump"));
  img->animations.reset();
  EXPECT_TRUE(img->get_animationNames().empty());
  EXPECT_EQ(img->animationByName("walk"), nullptr);
}

// With a delay of 5 the frame moves on every sixth call. Call 1 goes from -1 to 0, call 7 to 1 and
// call 13 to 2; calls that only wait return 0, so a 0 does not tell a wait from a step to frame 0.
TEST_F(ImageTest, FrameClockStepsOnEveryDelayPlusOneTicks) {
  auto img = image();
  img->insertAnimation(anim("walk", 3));
  ASSERT_TRUE(img->selectAnimation("walk", 0, true, nullptr));
  auto walk = img->currentAnimation;
  EXPECT_EQ(walk->get_currentFrame(), -1);
  EXPECT_EQ(img->stepAnimation(), 0);  // not running: no step
  EXPECT_EQ(walk->get_currentFrame(), -1);
  walk->running = true;
  // Fills the wait counter, so the first running call steps at once instead of waiting out the
  // delay.
  img->skipped = walk->data->delay;
  EXPECT_TRUE(img->get_animating());

  std::vector<int> results, frames;
  for (int i = 0; i < 13; ++i) {
    results.push_back(img->stepAnimation());
    frames.push_back(walk->get_currentFrame());
  }
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}));
}

// goTo(3) targets index 2. The jump is not used up by a step: each call returns 2 again although
// running was never set.
TEST_F(ImageTest, PendingJumpHoldsEvenWhenNotRunning) {
  auto img = image();
  img->insertAnimation(anim("walk", 3, 0));
  img->selectAnimation("walk", 0, true, nullptr);
  img->currentAnimation->goTo(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(img->stepAnimation(), 2);
  EXPECT_EQ(img->currentAnimation->get_currentFrame(), 2);
}

// In play mode a running animation of priority 2 gives way to a request of 2 but not to one of 1;
// in build mode the lower request is enough.
TEST_F(ImageTest, SelectionPriorityCountsOnlyInPlayMode) {
  struct Case {
    std::int32_t mode;
    std::int32_t request;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {RunState::PLAY_MODE, 1, "run"},
      {RunState::PLAY_MODE, 2, "jump"},
      {RunState::BUILD_MODE, 1, "jump"},
  };
  for (const auto& c : cases) {
    auto img = image();
    img->insertAnimation(anim("run", 2));
    img->insertAnimation(anim("jump", 2));
    RunState::mode = c.mode;
    img->selectAnimation("run", 2, true, nullptr);
    img->currentAnimation->running = true;
    // True even where "run" stays: the result says the name was found, not that the switch took
    // place.
    EXPECT_TRUE(img->selectAnimation("jump", c.request, false, nullptr));
    EXPECT_EQ(img->currentAnimation->get_name(), c.expected) << c.mode << " " << c.request;
  }
}

TEST_F(ImageTest, SelectResetsTheAnimationAndHandlesMissingNames) {
  auto img = image();
  img->insertAnimation(anim("walk", 2, 3));
  auto walk = img->animationByName("walk");
  walk->step();
  walk->running = true;
  walk->loops = 4;
  ASSERT_TRUE(img->selectAnimation("walk", 7, false, [] {}, false));
  EXPECT_EQ(walk->get_currentFrame(), -1);
  EXPECT_FALSE(walk->running);
  EXPECT_EQ(walk->loops, 0);
  EXPECT_EQ(walk->priority, 7);
  EXPECT_FALSE(walk->loop);
  EXPECT_FALSE(walk->revert);
  EXPECT_TRUE(walk->completeCallback);
  EXPECT_EQ(img->skipped, 3);

  platform::system::TraceCapture cap;
  // An unknown name fails and still clears the current animation; passing no name clears it too
  // but counts as success.
  EXPECT_FALSE(img->selectAnimation("fly", 0, true, nullptr));
  EXPECT_TRUE(cap.contains("ERROR: unable to select animation: 'fly'"));
  EXPECT_EQ(img->currentAnimation, nullptr);
  img->selectAnimation("walk", 0, true, nullptr);
  EXPECT_TRUE(img->selectAnimation(std::nullopt, 0, true, nullptr));
  EXPECT_EQ(img->currentAnimation, nullptr);
}

// A delay of 0 steps on each call, so six calls run well past the three frames and would show a
// second callback.
TEST_F(ImageTest, CompletionCallsBackOnceAndRevertsWhenAsked) {
  for (bool revert : {true, false}) {
    auto img = image();
    img->insertAnimation(anim("die", 3, 0));
    int calls = 0;
    img->selectAnimation("die", 0, false, [&] { ++calls; }, revert);
    auto die = img->currentAnimation;
    die->running = true;
    platform::system::TraceCapture cap;
    for (int i = 0; i < 6; ++i) img->stepAnimation();
    EXPECT_EQ(calls, 1) << revert;
    EXPECT_TRUE(cap.contains("Trigger animation complete callback..."));
    EXPECT_FALSE(die->running);
    EXPECT_EQ(die->get_currentFrame(), 2);
    EXPECT_EQ(img->currentAnimation, revert ? nullptr : die);
  }
}

// Half-transparent pixels count too: the 0x80 fill gives bounds of 16 by 20, centred at 4 + 16 / 2
// = 12 and 6 + 20 / 2 = 16. The radii fit half the longer side less one, 20 / 2 - 1 = 9 and 32 / 2
// - 1 = 15, and an empty picture gets 1, not 0.
TEST_F(ImageTest, CacheBoundsFromOpaquePixels) {
  auto img = Image::create(std::make_shared<BitmapData>(32, 32, true, 0), std::make_shared<Image::AnimationMap>());
  int events = 0;
  img->addEventListener("bitmapBoundsChanged", platform::events::Listener([&](platform::events::Event&) { ++events; }));

  img->cacheBounds();
  EXPECT_EQ(img->bounds, Rectangle(0, 0, 0, 0));
  EXPECT_EQ(img->boundCenter, Point(0, 0));
  EXPECT_EQ(img->boundRadius, 1);

  img->get_bitmapData()->fillRect(Rectangle(4, 6, 16, 20), 0x80FF0000);
  platform::system::TraceCapture cap;
  img->cacheBounds();
  EXPECT_EQ(img->bounds, Rectangle(4, 6, 16, 20));
  EXPECT_EQ(img->boundCenter, Point(12, 16));
  EXPECT_EQ(img->boundRadius, 9);
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"=== CACHE IMAGE BOUNDS ===", "prev: 0,0", "new: 16,20"}));
  img->cacheBounds();
  // Three calls make three events: the last one found the same bounds and still reported them.
  EXPECT_EQ(events, 3);
  // Colour without alpha does not show.
  img->get_bitmapData()->setPixel32(0, 0, 0x00FFFFFF);
  img->cacheBounds();
  EXPECT_EQ(img->bounds, Rectangle(4, 6, 16, 20));

  img->get_bitmapData()->fillRect(Rectangle(0, 0, 32, 32), 0xFF000000);
  img->cacheBounds();
  EXPECT_EQ(img->boundRadius, 15);
  EXPECT_EQ(img->boundCenter, Point(16, 16));
}

TEST_F(ImageTest, SetScaleCentresAndShiftsForLargeClasses) {
  auto cls = core::EntityClass::create(3);
  auto entity = testsupport::entityOf(cls);
  auto img = image();
  img->entity = entity;
  img->setScale(1, 1, 48, 48);
  EXPECT_EQ(img->get_x(), 32);
  EXPECT_EQ(img->get_y(), 32);
  cls->setTileSize(3, 1);
  // Three cells across move the picture by half of the two extra cells: 48 - 16 + 32 = 64, with y
  // unchanged.
  img->setScale(1, 1, 48, 48);
  EXPECT_EQ(img->get_x(), 64);
  EXPECT_EQ(img->get_y(), 32);
  cls->setTileSize(3, 2);
  img->setScale(2, 0.5, 48, 48);
  EXPECT_EQ(img->get_x(), 48);   // 48 - 64 / 2 + 32 × (3 - 1) / 2
  EXPECT_EQ(img->get_y(), 56);   // 48 - 16 / 2 + 32 × (2 - 1) / 2

  // reset puts the picture back on the entity's cell at its initial scale.
  cls->setTileSize(1, 1);
  entity->gridPos = math::Vector2D(2, 1);
  entity->initialScale = math::Vector2D(1, 1);
  // Mirroring, alpha and animation are all disturbed so that reset has something to undo; cell (2,
  // 1) then gives 2 × 32 = 64 and 1 × 32 = 32.
  img->flip(true);
  img->set_alpha(0.3);
  img->insertAnimation(anim("walk", 1));
  img->selectAnimation("walk", 0, true, nullptr);
  img->reset();
  EXPECT_FALSE(img->reversed);
  EXPECT_EQ(img->get_alpha(), 1);
  EXPECT_EQ(img->get_x(), 64);
  EXPECT_EQ(img->get_y(), 32);
  EXPECT_EQ(img->currentAnimation, nullptr);
}

// The copy shares the picture, the sheet and the frame data, so an edit made in place to one of
// these shows in both images. Its Animation objects, tileset and bounds are its own, which lets
// each image play separately.
TEST_F(ImageTest, CloneSharesPictureAndFramesButNotPlayback) {
  auto img = image();
  img->entityClassId = 12;
  img->insertAnimation(anim("walk", 2));
  img->generateSpriteSheet();
  img->updateAnimationGeometry();
  img->bounds = Rectangle(1, 2, 3, 4);
  img->boundCenter = Point(2, 4);
  img->boundRadius = 5;

  auto copy = img->clone();
  EXPECT_EQ(copy->get_bitmapData(), img->get_bitmapData());
  EXPECT_EQ(copy->get_spriteSheet(), img->get_spriteSheet());
  ASSERT_NE(copy->tileset, nullptr);
  EXPECT_NE(copy->tileset, img->tileset);
  EXPECT_EQ(copy->tileset->get_bitmapData(), img->get_spriteSheet()->get_bitmapData());
  EXPECT_EQ(copy->bounds, img->bounds);
  EXPECT_EQ(copy->boundCenter, img->boundCenter);
  EXPECT_EQ(copy->boundRadius, 5);
  EXPECT_EQ(copy->entityClassId, 12);
  ASSERT_NE(copy->animationByName("walk"), nullptr);
  EXPECT_NE(copy->animationByName("walk"), img->animationByName("walk"));
  EXPECT_EQ(copy->animationByName("walk")->data, img->animationByName("walk")->data);
  EXPECT_TRUE(util::TagRegistry::get_instance()->isAnimationRegistered(12, "walk"));

  copy->flip(true);
  copy->selectAnimation("walk", 0, true, nullptr);
  copy->bounds.x = 9;
  EXPECT_FALSE(img->reversed);
  EXPECT_EQ(img->currentAnimation, nullptr);
  EXPECT_EQ(img->bounds.x, 1);
}

TEST_F(ImageTest, AnimationGeometryUsesTheTileset) {
  auto img = image(16, 8);
  img->insertAnimation(anim("walk", 2));
  img->generateSpriteSheet();
  img->updateAnimationGeometry();
  EXPECT_EQ(*img->tileset->getRect(1), Rectangle(16, 0, 16, 8));
  img->selectAnimation("walk", 0, true, nullptr);
  // Frame 2 counted from 1 is index 1, the tile that starts at x = 16.
  img->currentAnimation->goTo(2);
  EXPECT_EQ(img->currentAnimation->get_currentRectIndex(), 1);
}

TEST_F(ImageTest, FrameAndAnimationEdits) {
  auto img = image();
  img->entityClassId = 4;
  platform::system::TraceCapture cap;
  // With no current animation each edit only traces a message and leaves animDeleted false.
  img->addFrame();
  img->deleteFrame();
  img->deleteCurrentAnimation();
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"can't add frame to null animation",
                                                      "can't delete frame from null animation",
                                                      "can't delete null animation"}));
  EXPECT_FALSE(img->animDeleted);

  img->generateSpriteSheet();
  auto walk = img->addAnimation(anim("walk", 5));
  EXPECT_EQ(img->currentAnimation, walk);
  EXPECT_TRUE(walk->loop);
  EXPECT_TRUE(util::TagRegistry::get_instance()->isAnimationRegistered(4, "walk"));

  img->get_spriteSheet()->split(*img);
  walk->goTo(3);  // frame index 2
  // Removing index 2 of five frames steps back to index 1 as a pending jump. It also sets
  // animDeleted, the flag that makes a save send the records.
  img->deleteFrame();
  EXPECT_EQ(walk->lastFrame(), 3);
  EXPECT_EQ(img->get_spriteSheet()->animationFrames["walk"].size(), 4u);
  EXPECT_EQ(walk->get_currentFrame(), 1);
  EXPECT_EQ(walk->goToState, Animation::STATE_PENDING);
  EXPECT_TRUE(img->animDeleted);

  img->addFrame();
  EXPECT_EQ(walk->lastFrame(), 4);
  EXPECT_EQ(img->get_spriteSheet()->animationFrames["walk"].size(), 5u);

  img->deleteCurrentAnimation();
  EXPECT_EQ(img->currentAnimation, nullptr);
  EXPECT_EQ(img->animationByName("walk"), nullptr);
  EXPECT_EQ(img->get_spriteSheet()->animationFrames.count("walk"), 0u);
  EXPECT_FALSE(util::TagRegistry::get_instance()->isAnimationRegistered(4, "walk"));
}

// The image gets its parent before the sheet is generated, since generating also builds the debug
// view and puts it on that parent. A repeated debugView replaces the old view instead of stacking
// a second one.
TEST_F(ImageTest, DebugViewMovesToTheImagesParent) {
  auto parent = std::make_shared<platform::display::Sprite>();
  auto img = image();
  parent->addChild(img);
  img->generateSpriteSheet();
  auto first = img->debug;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_parent(), parent);
  EXPECT_TRUE(first->contains(img->get_spriteSheet()->debug));
  img->debugView();
  EXPECT_FALSE(parent->contains(first));
  EXPECT_EQ(img->debug->get_parent(), parent);
}

TEST_F(ImageTest, PlaceholderIsAShadedCell) {
  platform::system::Random::seed(7);
  auto img = Image::get_defaultImage();
  const auto& bd = img->get_bitmapData();
  ASSERT_EQ(bd->get_width(), 32);
  ASSERT_EQ(bd->get_height(), 32);
  // Each placeholder has its own bitmap; if the shared default were handed out, painting one
  // class's picture would change the others.
  EXPECT_NE(bd, Image::_defaultImageData);
  EXPECT_EQ(img->bounds, Rectangle(0, 0, 32, 32));
  const auto brightness = [](std::uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
  const std::uint32_t base = bd->getPixel32(0, 16), light = bd->getPixel32(0, 0), dark = bd->getPixel32(1, 31);
  for (auto c : {base, light, dark}) EXPECT_EQ(c >> 24, 0xFFu);
  EXPECT_GT(brightness(light), brightness(base));
  EXPECT_LT(brightness(dark), brightness(base));
  EXPECT_EQ(bd->getPixel32(15, 15), light);   // tip of the top triangle
  EXPECT_EQ(bd->getPixel32(16, 16), base);    // row 16 stays plain
  EXPECT_EQ(bd->getPixel32(16, 17), dark);    // tip of the bottom triangle
  EXPECT_EQ(bd->getPixel32(0, 31), base);
  EXPECT_NE(Image::get_defaultImage()->get_bitmapData(), bd);
  EXPECT_EQ(Image::randomColorUint() >> 24, 0xFFu);
}

// A cell of 100000 by 100000 pixels at four bytes each would need 40 GB, so the placeholder's side
// is held to 256.
TEST_F(ImageTest, PlaceholderOfAHugeCellSizeStaysSmall) {
  // The cell size comes from the game record; every class gets a placeholder of it.
  RunState::setCellSize(100000);
  const auto image = Image::get_defaultImage();
  const auto& bd = image->get_bitmapData();
  EXPECT_EQ(bd->get_width(), 256);
  EXPECT_EQ(bd->get_height(), 256);
}

}  // namespace
