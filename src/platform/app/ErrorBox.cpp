#include "platform/app/ErrorBox.hpp"

#include <SDL.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::app {

std::vector<std::string> ErrorBox::command;

namespace {
const platform::system::ResetRegistration resetOfErrorBox{"platform::app::ErrorBox", [] { ErrorBox::command.clear(); },
                                                          platform::system::Resets::Layer::Platform};

volatile std::sig_atomic_t stopAsked = 0;
std::atomic<int> boxPid{0};

void onStopSignal(int) { stopAsked = 1; }

// In the box process: SDL shows the box from a process it forks, in this one's group; a stop takes the whole
// group, so no box outlives this process.
void endBoxGroup(int) { ::kill(0, SIGKILL); }

std::string executablePath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return path;
}

// The program's SIGTERM and SIGINT handlers, replaced by the flag while a box is up.
struct StopSignals {
  struct sigaction oldTerm {}, oldInt {};
  StopSignals() {
    stopAsked = 0;
    struct sigaction sa {};
    sa.sa_handler = &onStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, &oldTerm);
    ::sigaction(SIGINT, &sa, &oldInt);
  }
  ~StopSignals() {
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};
}  // namespace

int ErrorBox::boxProcess() { return boxPid.load(); }

bool ErrorBox::show(const std::string& text) {
  std::vector<std::string> args = command;
  if (args.empty()) {
    const std::string self = executablePath();
    if (self.empty()) return false;
    args = {self, ARGUMENT};
  }
  args.push_back(text);
  // Made before the fork: the child may only make async-signal-safe calls.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const StopSignals signals;
  const pid_t parent = ::getpid();
  // The box starts with the stops blocked and puts their default back before it takes them: with the
  // program's handler inherited, a stop reaching it before it runs its program would be swallowed.
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &stops, &before);
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(SIGTERM, &byDefault, nullptr);
    ::sigaction(SIGINT, &byDefault, nullptr);
    // A group of its own, to be closed as one; and it dies with the program, even a killed one.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return false;
  ::setpgid(pid, pid);  // also here: whichever runs first
  boxPid = pid;
  bool stopped = false;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (stopAsked && !stopped) {
      stopped = true;
      ::kill(-pid, SIGTERM);
    }
    const timespec pause{0, 20'000'000};
    ::nanosleep(&pause, nullptr);
  }
  boxPid = 0;
  return true;
}

std::optional<int> ErrorBox::main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], ARGUMENT) != 0) return std::nullopt;
  // Only as the leader of a group of its own: the stop takes the whole group.
  if (::getpgrp() == ::getpid()) {
    struct sigaction sa {};
    sa.sa_handler = &endBoxGroup;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
  }
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", argv[2], nullptr) == 0) return 0;
  TRACE(std::string("could not show the error box: ") + SDL_GetError());
  return 1;
}

}  // namespace platform::app
