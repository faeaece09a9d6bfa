/*
 * Hands web addresses to the desktop. openURL first passes the text through isOpenableURL, then
 * calls whichever launcher sits in one process-wide slot; by default that launcher runs xdg-open
 * through spawnDetached. Tests can swap the slot with setLauncher, and the registered reset puts
 * the default back. spawnDetached forks twice and learns through a pipe whether the program really
 * started.
 */
#include "platform/app/Browser.hpp"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/net/Redact.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::app {

namespace {

bool systemLauncher(const std::string& url) { return Browser::spawnDetached("xdg-open", url); }

// The slot is a local static, built on first call, so code running during static initialisation
// can already use it.
Browser::Launcher& launcher() {
  static Browser::Launcher current = systemLauncher;
  return current;
}

const system::ResetRegistration resetOfBrowser{"platform::app::Browser", [] { launcher() = systemLauncher; },
                                               system::Resets::Layer::Platform};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool Browser::isOpenableURL(std::string_view url) {
  constexpr std::size_t kMaxLength = 8192;
  if (url.size() > kMaxLength) return false;
  std::size_t rest;
  if (startsWithNoCase(url, "http://"))
    rest = 7;
  else if (startsWithNoCase(url, "https://"))
    rest = 8;
  else
    return false;
  // A host must follow.
  if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
  for (char ch : url) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test; the
    // cast lets UTF-8 bytes through.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool Browser::openURL(const std::string& url) {
  if (!isOpenableURL(url)) {
    TRACE("openURL refused, only http and https web addresses are opened: " + net::redactUrl(url));
    return false;
  }
  const Launcher& launch = launcher();
  if (launch && launch(url)) return true;
  TRACE("openURL could not open " + net::redactUrl(url));
  return false;
}

Browser::Launcher Browser::setLauncher(Launcher l) {
  // The old launcher is moved out, so the slot must be refilled at once, which the next line does
  // even for an empty argument.
  Launcher previous = std::move(launcher());
  launcher() = l ? std::move(l) : Launcher(systemLauncher);
  return previous;
}

bool Browser::spawnDetached(const std::string& program, const std::string& argument) {
  // Everything the children need is made before fork: after it they only fork, exec, write, exit.
  std::string prog = program;
  std::string arg = argument;
  char* const argv[] = {prog.data(), arg.data(), nullptr};
  int report[2];  // the grandchild writes errno here when exec fails; a successful exec closes it
  // With O_CLOEXEC a successful exec closes the grandchild's write end, so the parent reads end of
  // file (0 bytes); a failed exec leaves the pipe open long enough to send errno.
  if (pipe2(report, O_CLOEXEC) != 0) return false;

  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The middle process exits at once, so the program is adopted by init and never a zombie of ours.
    close(report[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      // A session of its own separates the program from our terminal and process group.
      setsid();
      execvp(argv[0], argv);
      // Saved first because write may change errno.
      const int error = errno;
      [[maybe_unused]] const ssize_t n = write(report[1], &error, sizeof error);
      // _exit skips the exit handlers and stdio buffers copied from the parent, which would
      // otherwise run or be flushed twice.
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  // Our own write end must go before the read below; while it is open, end of file would never
  // come and the read would block after a successful start.
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int execError = 0;
  ssize_t got;
  while ((got = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // A failed second fork shows only here: the middle process exits with 1 and the pipe gives a
  // plain end of file, just as a success does.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    TRACE("could not start " + program);
    return false;
  }
  if (got == static_cast<ssize_t>(sizeof execError)) {
    TRACE("could not start " + program + ": " + std::strerror(execError));
    return false;
  }
  return true;
}

}  // namespace platform::app
