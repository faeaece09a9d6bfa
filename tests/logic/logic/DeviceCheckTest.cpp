// The Device check block: this build is the desktop one.
#include "logic/logic/DeviceCheck.hpp"

#include "logic/logic/LogicBlockSupport.hpp"

namespace device_check_test {

using logic_blocks::Strings;

using DeviceCheckTest = logic_blocks::LogicBlockTest;

// Both signals enter input 0 and leave by output 1, the desktop one of three, with number, text
// and list carried together. The second has no entity and no number, yet it still passes and is
// logged as "1:null".
TEST_F(DeviceCheckTest, EverySignalLeavesOnDesktopUnchanged) {
  auto b = block<logic::Node>("logic.logic.DeviceCheck", {0, 0, 1});
  ASSERT_EQ(b->outputs.size(), 3u);
  EXPECT_EQ(b->helpLinkOverride, "DeviceCheck");
  const auto list = platform::Dynamic::list({3}).asList();
  send(b, placed, 0, 5, "five", list);
  send(b, nullptr, 0);
  ASSERT_EQ(testblocks::Recorder::hits().size(), 2u);
  EXPECT_EQ(testblocks::Recorder::hits()[0].str, "five");
  EXPECT_EQ(testblocks::Recorder::hits()[0].list, list);
  EXPECT_EQ(sent(), (Strings{"1:5", "1:null"}));
}

}  // namespace device_check_test
