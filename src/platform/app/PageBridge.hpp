#pragma once
// The script bridge of a host web page: functions of the page that the program calls, and functions of the
// program that the page may call back. Whoever hosts the program in a page installs the page's side; the
// desktop build installs none, so the bridge is unavailable there, every call answers null and nothing is
// registered. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::app {

class PageBridge {
 public:
  using Args = std::vector<Dynamic>;
  using Callback = std::function<Dynamic(const Args&)>;

  // The page's side of the bridge.
  class Host {
   public:
    virtual ~Host() = default;
    // Runs the page function `name` (a dotted name reaches into the page's objects) and answers its result.
    virtual Dynamic call(const std::string& name, const Args& args) = 0;
    // Makes `callback` callable from the page under `name`; a second one under the same name replaces it.
    virtual void addCallback(const std::string& name, Callback callback) = 0;
  };

  // Installs the page's side (none: no page). The reset of the statics removes it.
  static void install(std::shared_ptr<Host> host);
  static bool available();

  // The page function `name` with these arguments; null without a page.
  static Dynamic apply(const std::string& name, const Args& args);
  template <class... A>
  static Dynamic call(const std::string& name, A&&... args) {
    return apply(name, Args{Dynamic(std::forward<A>(args))...});
  }
  // Registers a function the page may call; without a page nothing is registered.
  static void addCallback(const std::string& name, Callback callback);

  static void reset();

  PageBridge() = delete;
};

}  // namespace platform::app
