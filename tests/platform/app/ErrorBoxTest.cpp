// The fatal-error box runs as a process of its own (here a stand-in command): the program waits for it but
// still answers SIGTERM, which closes it, and a killed program takes it along.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/app/ErrorBox.hpp"

namespace {

using platform::app::ErrorBox;
namespace fs = std::filesystem;

// Whether the process has ended (gone, or a zombie nobody has reaped yet).
bool ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  stat >> pidText >> name >> state;
  return !stat || state == "Z";
}

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST(ErrorBox, SigtermClosesTheBoxAndEndsTheWait) {
  ErrorBox::command = {"/bin/sh", "-c", "exec sleep 60", "box"};
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  pid_t box = 0;
  std::thread terminator([&box] {
    ASSERT_TRUE(waitFor([&box] { return (box = ErrorBox::boxProcess()) != 0; }));
    ::kill(::getpid(), SIGTERM);
  });
  EXPECT_TRUE(ErrorBox::show("the game broke"));
  terminator.join();
  ASSERT_NE(box, 0);
  EXPECT_TRUE(ended(box));
  EXPECT_EQ(ErrorBox::boxProcess(), 0);
  // The program's own handling of SIGTERM is back.
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(ErrorBox, TheWaitEndsWhenTheBoxIsClosedAndTheBoxGetsTheText) {
  const fs::path out = fs::temp_directory_path() / ("error-box-" + std::to_string(::getpid()));
  ErrorBox::command = {"/bin/sh", "-c", "printf %s \"$1\" > " + out.string(), "box"};
  EXPECT_TRUE(ErrorBox::show("Vec2 components must be finite"));
  std::ifstream in(out);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "Vec2 components must be finite");
  fs::remove(out);
  EXPECT_FALSE(ErrorBox::main(1, nullptr));
}

TEST(ErrorBox, AKilledProgramTakesItsBoxAlong) {
  const fs::path pidFile = fs::temp_directory_path() / ("error-box-pid-" + std::to_string(::getpid()));
  fs::remove(pidFile);
  ErrorBox::command = {"/bin/sh", "-c", "echo $$ > " + pidFile.string() + "; exec sleep 60", "box"};
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ErrorBox::show("fatal");
    ::_exit(0);
  }
  pid_t box = 0;
  EXPECT_TRUE(waitFor([&] {
    std::ifstream in(pidFile);
    return static_cast<bool>(in >> box) && box > 0;
  }));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  if (box > 0) {
    EXPECT_TRUE(waitFor([box] { return ended(box); }));
  }
  fs::remove(pidFile);
}

}  // namespace
