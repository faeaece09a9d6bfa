#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform::app {

// Opens web pages in the user's browser. Only http and https URLs go out, and each is handed to the
// system as one argument of "xdg-open", with no shell in between.
class Browser {
 public:
  // Hands the URL to the system; returns false (traced) when it is refused or could not be handed on.
  using Launcher = std::function<bool(const std::string& url)>;

  // False, with a trace, for anything but an http or https URL with a host (and no spaces or control
  // characters); otherwise the launcher's answer.
  static bool openURL(const std::string& url);
  static bool isOpenableURL(std::string_view url);

  // Replaces the launcher (tests); none puts the system's back. Returns the one it replaces.
  static Launcher setLauncher(Launcher launcher);

  // Starts program with one argument, detached: the program outlives nothing of ours and leaves no
  // zombie. False when it could not be started (not found, no process).
  static bool spawnDetached(const std::string& program, const std::string& argument);
};

}  // namespace platform::app
