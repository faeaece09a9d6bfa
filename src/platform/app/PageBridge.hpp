#pragma once
// The script bridge of a host web page: functions of the page that the program calls, and functions of the
// program that the page may call back. Whoever hosts the program in a page installs the page's side; the
// desktop build installs none, so the bridge is unavailable there, every call answers null and nothing is
// registered. Main thread only.
//
// Callbacks reach the program on the main loop, never inside a `call`: a page side hands each one to `post`,
// which queues it for the next frame. A callback run inside the call that caused it (a dial that fails at once,
// say) would let the program call again from within its own call, and a handler that redials on failure
// would never return.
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
    // Tells the page that the program answers to `name` (the bridge keeps the callback itself, for `post`); a
    // second one under the same name replaces it.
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
  // Registers a function the page may call; without a page nothing is registered. Installing another page
  // forgets every registration.
  static void addCallback(const std::string& name, Callback callback);

  // For a page side: delivers the program's callback `name` with `args` on the main loop, in the next frame
  // (in posting order), whatever runs now. The callback registered under `name` when it runs is the one
  // called. False, and nothing queued, when nothing is registered under `name`.
  static bool post(const std::string& name, Args args);
  // True while a page function runs; a page side must not run a program callback then.
  static bool inCall();

  static void reset();

  PageBridge() = delete;
};

}  // namespace platform::app
