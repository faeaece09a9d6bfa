#pragma once
// A host page for the tests and the editor launcher: it records every page function the program calls and
// keeps the callbacks the program registers, so that a test can call them as the page would. It gives the
// program no start-up parameters.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/PageBridge.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace pagetest {

class TestPageBridge : public platform::app::PageBridge::Host {
 public:
  using Args = platform::app::PageBridge::Args;
  using Callback = platform::app::PageBridge::Callback;

  struct Call {
    std::string name;
    Args args;
  };

  // Makes a page, installs it and answers it.
  static std::shared_ptr<TestPageBridge> install() {
    auto page = std::make_shared<TestPageBridge>();
    platform::app::PageBridge::install(page);
    return page;
  }

  platform::Dynamic call(const std::string& name, const Args& args) override {
    calls.push_back({name, args});
    const auto it = results.find(name);
    return it == results.end() ? platform::Dynamic() : it->second;
  }
  void addCallback(const std::string& name, Callback callback) override { callbacks[name] = std::move(callback); }

  // As the page, at once: runs the program's callback `name`; false when none is registered under it. For a
  // test's top level only: a page never answers inside a call (see post).
  bool invoke(const std::string& name, const Args& args = {}) {
    if (platform::app::PageBridge::inCall())
      throw std::logic_error("page callback " + name + " run inside a page call; post it instead");
    const auto it = callbacks.find(name);
    if (it == callbacks.end()) return false;
    const Callback callback = it->second;  // the callback may register again
    callback(args);
    return true;
  }

  // As the page, on the main loop: the callback runs in the next frame (TimerQueue::runDue, or a frame step).
  bool post(const std::string& name, Args args = {}) { return platform::app::PageBridge::post(name, std::move(args)); }

  // The names of the page functions called, in order.
  std::vector<std::string> callNames() const {
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.name);
    return names;
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const Call& c : calls) n += c.name == name;
    return n;
  }

  std::vector<Call> calls;
  std::map<std::string, platform::Dynamic> results;  // what a page function answers (default: null)
  std::map<std::string, Callback> callbacks;
};

}  // namespace pagetest
