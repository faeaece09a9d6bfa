/*
 * Checks the red tint pictures that are made on demand, one per tenth of opacity, and kept in a
 * table for later requests. The opacity picks the entry, and the shared cell size fixes the
 * picture's size when the entry is first made. Requests outside the table, or with an unsuitable
 * cell size, must return null and leave a message.
 */
#include "assets/AlphaChannel.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using assets::AlphaChannel;

class AlphaChannelTest : public ::testing::Test {
 protected:
  // The cell size is shared by all tests and several change it, so each test starts again from 32.
  void SetUp() override { RunState::setCellSize(32); }
};

TEST_F(AlphaChannelTest, TintsPerTenthAreMadeOnceAndKept) {
  AlphaChannel channel;
  auto clear = channel.getChannel(0.0);
  ASSERT_NE(clear, nullptr);
  // A tint is two cells wide and high: 2 * 32 = 64.
  EXPECT_EQ(clear->get_width(), 64);
  EXPECT_EQ(clear->get_height(), 64);
  EXPECT_EQ(clear->getPixel32(10, 10) >> 24, 0u);

  auto half = channel.getChannel(0.5);
  // The entry is the opacity times ten, cut towards zero: 5.9 gives 5, the same picture as 0.5. By
  // the same rule -0.05 gives 0 and is accepted.
  EXPECT_EQ(channel.getChannel(0.59), half);
  EXPECT_EQ(half->getPixel32(63, 63) & 0x00FFFFFF, 0xFF0000u);
  EXPECT_NEAR(double(half->getPixel32(0, 0) >> 24), 127.5, 1.0);
  EXPECT_EQ(channel.getChannel(0.99), channel.channels[9]);
  EXPECT_EQ(channel.getChannel(-0.05), clear);

  RunState::setCellSize(16);  // entries already made keep their size
  EXPECT_EQ(channel.getChannel(0.5)->get_width(), 64);
  // This tenth was not requested before, so it is made with the new cell size: 2 * 16 = 32.
  EXPECT_EQ(channel.getChannel(0.1)->get_width(), 32);
}

TEST_F(AlphaChannelTest, OutOfRangeOpacityIsRefused) {
  struct Case {
    double alpha;
    const char* message;
  };
  // 429496729.6 times ten is 2 to the power of 32, which would wrap to entry 0 in 32 bits and look
  // valid. For 1e300 only the start of the message is compared.
  for (const auto& c : std::vector<Case>{{1.0, "ERROR: invalid alpha channel requested:10"},
                                         {-0.2, "ERROR: invalid alpha channel requested:-2"},
                                         {429496729.6, "ERROR: invalid alpha channel requested:4294967296"},
                                         {1e300, "ERROR: invalid alpha channel requested:"}}) {
    AlphaChannel channel;
    platform::system::TraceCapture cap;
    EXPECT_EQ(channel.getChannel(c.alpha), nullptr);
    EXPECT_TRUE(cap.contains(c.message)) << c.alpha;
  }
}

TEST_F(AlphaChannelTest, CellSizesWithoutASensibleTintAreRefused) {
  // 513 is the first size above the limit; 512 is still accepted below and gives a 1024 pixel
  // tint.
  for (const std::int32_t cell : {0, -32, 513, 4096, 0x10000000}) {
    RunState::setCellSize(cell);
    AlphaChannel channel;
    platform::system::TraceCapture cap;
    EXPECT_EQ(channel.getChannel(0.5), nullptr) << cell;
    EXPECT_TRUE(cap.contains("ERROR: no alpha channel for a cell size of " + std::to_string(cell))) << cell;
  }
  RunState::setCellSize(512);
  EXPECT_EQ(AlphaChannel().getChannel(0.5)->get_width(), 1024);
}

TEST_F(AlphaChannelTest, MergesOnlyOneCellPictures) {
  struct Case {
    double w, h;
    bool expected;
  };
  auto cls = core::EntityClass::create(1);
  auto entity = testsupport::entityOf(cls);
  AlphaChannel channel;
  for (const auto& c : std::vector<Case>{{32, 32, true}, {33, 32, false}, {32, 33, false}, {8, 8, true}}) {
    // The entity reads the picture size through its class, so changing the class is enough. Both
    // sides must fit into one cell, and smaller pictures are fine.
    cls->imageRect = platform::geom::Rectangle(0, 0, c.w, c.h);
    EXPECT_EQ(channel.canMergeAlpha(*entity), c.expected) << c.w << "x" << c.h;
  }
}

TEST_F(AlphaChannelTest, ReachableByName) {
  auto& registry = platform::dynamic::ClassRegistry<platform::display::DisplayObject>::instance();
  auto made = registry.create("assets.AlphaChannel");
  EXPECT_NE(std::dynamic_pointer_cast<AlphaChannel>(made), nullptr);
}

}  // namespace
