// The shipped program's trace: the whole of it in a log file of the state folder, rotated and bounded, and only
// its warnings and errors on standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system/Trace.hpp"
#include "platform/system/TraceLog.hpp"
#include "support/ScopedEnv.hpp"

namespace trace_log_test {

namespace fs = std::filesystem;
using platform::system::TraceLog;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test a folder path that carries the process id, so parallel runs do not collide.
// SetUp clears leftovers but does not create the folder: opening the log has to do that.
class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("trace-log-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override {
    // The trace destination outlives a test, so it is put back before the folder goes; otherwise
    // later traces would still be aimed at a log in a deleted folder.
    platform::system::traceToStandardOutput();
    // With an error code, remove_all reports a failed removal here instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

// The message text alone decides: "failure", "cannot", "unable to" and "Could not" raise the alarm
// without the word "error", while "Skip ... no editor available" does not.
TEST(TraceLines, WarningsAndErrorsAreToldByTheirOwnWords) {
  const struct {
    const char* message;
    bool alarm;
  } cases[] = {
      {"Error: the game cannot load: assets/x.json: unexpected end of text", true},
      {"ERROR - native target missing sound asset:/a.mp3", true},
      {"Level load failure", true},
      {"Warning: cannot write the trace log", true},
      {"Sound: cannot load /a.mp3: no loader", true},
      {"unable to load sound file:/a.mp3", true},
      {"Could not parse the packaged answer", true},
      {"Invoke:for_level", false},
      {"REST CACHE MISS:875fd6da", false},
      {"Skip sound list loading, no editor available", false},
      {"+++ BUILD MERGED COLLISIONS +++", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::system::isWarningOrError(c.message), c.alarm) << c.message;
}

TEST_F(TraceLogTest, EachRunStartsAFileAndKeepsTheLastFew) {
  // Each pass destroys its log before the next one opens the same folder, as separate program runs
  // would. With two old files kept, run 5 is in trace.log, runs 4 and 3 in the numbered files, and
  // runs 1 and 2 are gone.
  for (int run = 1; run <= 5; ++run) {
    TraceLog log;
    // open returns the reason for a failure as text, so the empty string means success.
    ASSERT_EQ(log.open(dir_, 1024, 2), "");
    log.write("run " + std::to_string(run));
  }
  EXPECT_EQ(readFile(dir_ / "trace.log"), "run 5\n");
  EXPECT_EQ(readFile(dir_ / "trace.log.1"), "run 4\n");
  EXPECT_EQ(readFile(dir_ / "trace.log.2"), "run 3\n");
  EXPECT_FALSE(fs::exists(dir_ / "trace.log.3"));
}

TEST_F(TraceLogTest, ALongRunMovesOnAndStaysWithinTheBound) {
  TraceLog log;
  // 100 bytes for a file and two old files kept: at most three files and 300 bytes, however much
  // is written.
  ASSERT_EQ(log.open(dir_, 100, 2), "");
  for (int i = 0; i < 1000; ++i) log.write("line " + std::to_string(i) + " of a long run");
  log.write(std::string(5000, 'x'));  // one line longer than a whole file
  std::uintmax_t total = 0;
  int files = 0;
  for (const auto& file : fs::directory_iterator(dir_)) {
    EXPECT_LE(file.file_size(), 100u) << file.path();
    total += file.file_size();
    ++files;
  }
  EXPECT_EQ(files, 3);
  EXPECT_LE(total, 300u);
  EXPECT_NE(readFile(dir_ / "trace.log.1").find("line 999 of a long run\n"), std::string::npos);
}

TEST_F(TraceLogTest, TheStateFolderFollowsXdg) {
  const testsupport::ScopedEnv xdg("XDG_STATE_HOME", "/tmp/state-home");
  EXPECT_EQ(TraceLog::stateFolder("CopyofMOBRA"), fs::path("/tmp/state-home/CopyofMOBRA"));
  ::setenv("XDG_STATE_HOME", "relative/not/allowed", 1);
  // A relative XDG_STATE_HOME is ignored as if it were unset, and the folder falls back to
  // .local/state under HOME.
  EXPECT_EQ(TraceLog::stateFolder("CopyofMOBRA"), fs::path(std::getenv("HOME")) / ".local/state/CopyofMOBRA");
}

TEST_F(TraceLogTest, TheLogTakesEveryLineAndTheTerminalOnlyTheAlarms) {
  // The returned path is the log file now in use; an empty path would mean that the log could not
  // be opened.
  const fs::path path = platform::system::traceToLog(dir_);
  ASSERT_EQ(path, dir_ / "trace.log");
  ::testing::internal::CaptureStdout();
  TRACE("Invoke:for_level");
  TRACE("Error: the game cannot load: assets/x.json: unexpected end of text");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("Invoke:for_level"), std::string::npos) << printed;
  EXPECT_NE(printed.find("TraceLogTest.cpp:"), std::string::npos) << printed;
  EXPECT_NE(printed.find(": Error: the game cannot load"), std::string::npos) << printed;
  // The file is read while the log is still open, so a line must have reached it by the time TRACE
  // returns.
  const std::string logged = readFile(path);
  EXPECT_NE(logged.find(": Invoke:for_level\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find(": Error: the game cannot load"), std::string::npos) << logged;

  // Back on standard output, the whole trace; the log takes no more.
  platform::system::traceToStandardOutput();
  ::testing::internal::CaptureStdout();
  TRACE("Invoke:fetch");
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Invoke:fetch"), std::string::npos);
  EXPECT_EQ(readFile(path).find("Invoke:fetch"), std::string::npos);
}

TEST_F(TraceLogTest, ALogThatCannotBeOpenedLeavesTheTraceOnStandardOutput) {
  // An ordinary file at the folder's path makes it impossible to create the log inside. The
  // temporary stream closes at the end of the statement, before traceToLog runs.
  std::ofstream(dir_.string()) << "a file where the folder should be";
  std::string why;
  EXPECT_TRUE(platform::system::traceToLog(dir_, &why).empty());
  EXPECT_FALSE(why.empty());
  ::testing::internal::CaptureStdout();
  TRACE("Invoke:fetch");
  // This message is no alarm, so seeing it printed proves that the whole trace stayed on standard
  // output, not just warnings and errors.
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Invoke:fetch"), std::string::npos);
  fs::remove(dir_);
}

}  // namespace trace_log_test
