/*
 * Connects the program with an installed page side. Calls go straight through to the host, while
 * callbacks coming back are queued on the TimerQueue and looked up by name only when they run. The
 * host, the callback table and the call depth are shared statics without locks.
 */
#include "platform/app/PageBridge.hpp"

#include <map>

#include "platform/app/TimerQueue.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::app {

namespace {
std::shared_ptr<PageBridge::Host>& host() {
  static std::shared_ptr<PageBridge::Host> installed;
  return installed;
}
std::map<std::string, PageBridge::Callback>& callbacks() {
  // Never freed, so the table is still there while other statics are destroyed at exit.
  static auto& registered = *new std::map<std::string, PageBridge::Callback>();
  return registered;
}
int callDepth = 0;
const platform::system::ResetRegistration resetOfPageBridge{"platform::app::PageBridge", &PageBridge::reset,
                                                            platform::system::Resets::Layer::Platform};
}  // namespace

void PageBridge::install(std::shared_ptr<Host> page) {
  host() = std::move(page);
  // The old registrations were announced to the previous host only, so the new one must not
  // inherit them.
  callbacks().clear();
}

bool PageBridge::available() { return host() != nullptr; }

Dynamic PageBridge::apply(const std::string& name, const Args& args) {
  // Held for the call: the page may install another side while it runs.
  const auto page = host();
  if (!page) return Dynamic();
  // Counts in a destructor so that the depth also drops when the page function throws; nested
  // calls add up.
  struct Depth {
    Depth() { ++callDepth; }
    ~Depth() { --callDepth; }
  } depth;
  return page->call(name, args);
}

void PageBridge::addCallback(const std::string& name, Callback callback) {
  const auto page = host();
  if (!page) return;
  // Copied here first, because the next line moves the callback into the host.
  callbacks()[name] = callback;
  page->addCallback(name, std::move(callback));
}

bool PageBridge::post(const std::string& name, Args args) {
  if (!host() || !callbacks().count(name)) {
    TRACE("Warning: page callback " + name + " is not registered; dropped");
    return false;
  }
  TimerQueue::instance().callLater([name, args = std::move(args)] {
    const auto it = callbacks().find(name);
    if (it == callbacks().end()) return;  // the page went away meanwhile
    const Callback callback = it->second;  // it may register again
    callback(args);
  });
  return true;
}

bool PageBridge::inCall() { return callDepth > 0; }

void PageBridge::reset() {
  host() = nullptr;
  callbacks().clear();
  callDepth = 0;
}

}  // namespace platform::app
