// User Info sends the signed-in user; Open URL hands web addresses, and nothing else, to the browser.
#include <gtest/gtest.h>

#include "logic/gameflow/FlowLevel.hpp"
#include "logic/gameflow/Link.hpp"
#include "logic/gameflow/UserInfo.hpp"
#include "model/User.hpp"
#include "platform/app/Browser.hpp"

namespace user_info_link_test {

using flow_level::FlowLevel;
using platform::Dynamic;

// Addresses that would go to the browser are collected in opened, so no test starts a real one.
class UserInfoLinkTest : public FlowLevel {
 protected:
  void SetUp() override {
    FlowLevel::SetUp();
    // The launcher holds this fixture's address and is set for the whole program, so the one it
    // replaces is kept for TearDown. Returning true reports the address as opened.
    previous = platform::app::Browser::setLauncher([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // Has to happen before the fixture is gone, or a later launch would write into a destroyed
    // list.
    platform::app::Browser::setLauncher(previous);
    FlowLevel::TearDown();
  }
  std::shared_ptr<logic::gameflow::Link> link(const Dynamic& url) {
    return wired<logic::gameflow::Link>("logic.gameflow.Link", Dynamic::record({{"url", url}}));
  }

  platform::app::Browser::Launcher previous;
  std::vector<std::string> opened;
};

TEST_F(UserInfoLinkTest, UserInfoSendsTheIdBeforeTheName) {
  auto info = wired<logic::gameflow::UserInfo>("logic.gameflow.UserInfo");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->outputs.at(1)->dataType, 1);  // "name" is text
  // Nobody is signed in, yet both outputs fire, id first. The 3 sent in is not passed on; output 0
  // carries the user's id instead.
  send(*info, 0, 3);
  EXPECT_EQ(take(), (std::vector<std::string>{"0:0:null:null", "1:null::null"}));
  model::User::id = 42;
  model::User::username = "ann";
  send(*info, 0);
  EXPECT_EQ(take(), (std::vector<std::string>{"0:42:null:null", "1:null:ann:null"}));
}

TEST_F(UserInfoLinkTest, WithoutAnAddressNothingOpensAndTheSignalPasses) {
  auto block = link(Dynamic());
  // A missing address is shown as an error on the block but does not hold the signal up.
  send(*block, 0, 7, std::string("s"));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(block->errorMessage, "No URL set");
  EXPECT_EQ(traced("[Link]:null"), 1u);
  EXPECT_EQ(take(), std::vector<std::string>{"0:7:s:null"});
}

TEST_F(UserInfoLinkTest, WebAddressesOpenOncePerSignal) {
  auto block = link("https://example.com/page?q=1");
  send(*block, 0, 1);
  // The same address again opens again; nothing is filtered as a repeat.
  send(*block, 0, 2);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/page?q=1", "https://example.com/page?q=1"}));
  EXPECT_FALSE(block->errorMessage);
  EXPECT_EQ(take(), (std::vector<std::string>{"0:1:null:null", "0:2:null:null"}));
}

TEST_F(UserInfoLinkTest, OtherAddressesAreRefusedTracedAndShownOnTheBlock) {
  // Refused are other schemes, a leading dash, http and https without a host, a space inside the
  // host, and a bare number that is no address at all.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-oProxyCommand=x", "http://", "https:///x",
                          "ftp://example.com/", "http://exa mple.com/", "5"}) {
    SCOPED_TRACE(url);
    trace.clear();
    // A new block for each address, since an error stays on a block once it is set and would hide
    // a case that sets none.
    auto block = link(url);
    send(*block, 0, 1);
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(block->errorMessage);
    EXPECT_NE(block->errorMessage->find("Refused to open"), std::string::npos);
    EXPECT_EQ(traced("Refused to open a non-web address"), 1u);
    EXPECT_EQ(take(), std::vector<std::string>{"0:1:null:null"});
  }
  // An error once shown stays, also after a later address opens.
  auto block = link("file:///etc/passwd");
  send(*block, 0);
  block->url = "http://example.com";
  send(*block, 0);
  // Only the second signal opened anything, and the error from the first is still there.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(block->errorMessage);
}

TEST_F(UserInfoLinkTest, SecretsInTheAddressStayOutOfTraces) {
  auto block = link("https://example.com/?auth_token=s3cr3t&password=hunter2");
  send(*block, 0);
  // The address is still opened, so keeping the query out of the traces does not stop the link
  // from working.
  EXPECT_EQ(opened.size(), 1u);
  for (const auto& line : trace.messages()) {
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  }
  EXPECT_EQ(traced("[Link]:https://example.com/"), 1u);
}

}  // namespace user_info_link_test
