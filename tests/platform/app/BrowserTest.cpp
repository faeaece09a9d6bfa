/*
 * Checks which addresses openURL passes to its launcher and which it refuses, and that
 * spawnDetached really starts a program. The address tests swap in a launcher that records the
 * string, so no browser opens. The spawn test runs a real command and looks for its effect on
 * disk.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/app/Browser.hpp"
#include "platform/system/Trace.hpp"

using platform::app::Browser;

namespace {

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Browser::setLauncher([this](const std::string& url) {
      launched.push_back(url);
      return true;
    });
  }
  std::vector<std::string> launched;
};

TEST_F(BrowserTest, OnlyWebAddressesAreHandedOn) {
  platform::system::TraceCapture trace;
  for (const std::string url : {"http://example.com", "HTTPS://example.com/a?b=c&d=e#f", "https://h:8080/x"})
    EXPECT_TRUE(Browser::openURL(url)) << url;
  // Refused here are other schemes, a missing host, a single slash, a leading dash, a space or
  // control character, and the empty string.
  for (const std::string url :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://h/x", "mailto:a@b", "http://", "https:///path", "http:/h",
        "-http://h", "http://h/a b", "http://h/\n--flag", "http://h/\x7f", ""})
    EXPECT_FALSE(Browser::openURL(url)) << url;
  // The exact comparison also proves that refused addresses never reached the launcher and that
  // accepted ones arrived unchanged, upper-case scheme included.
  EXPECT_EQ(launched,
            (std::vector<std::string>{"http://example.com", "HTTPS://example.com/a?b=c&d=e#f", "https://h:8080/x"}));
  EXPECT_TRUE(trace.contains("openURL refused"));
}

TEST_F(BrowserTest, RefusalTraceHidesSecrets) {
  platform::system::TraceCapture trace;
  EXPECT_FALSE(Browser::openURL("ftp://h/x?auth_token=SECRET"));
  for (const auto& line : trace.messages()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST(SpawnTest, TheArgumentReachesTheProgramWholeAndNoChildIsLeft) {
  // A name a shell would split and run: passed as one argument it is just a file name.
  const auto dir = std::filesystem::temp_directory_path() / ("spawn-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto target = dir / "a b;touch pwned";
  ASSERT_TRUE(Browser::spawnDetached("touch", target.string()));
  // The program runs on its own after the call returns, so the file is polled for up to five
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!std::filesystem::exists(target) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  // A shell would have run the second half in the working directory, so that is checked too.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  // The middle process was reaped and the program belongs to init: nothing of ours to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);

  // A program that cannot be started must come back as false to the caller.
  EXPECT_FALSE(Browser::spawnDetached("no-such-program-for-the-spawn-test", "x"));
  std::filesystem::remove_all(dir);
}

}  // namespace
