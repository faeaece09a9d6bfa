#pragma once
// A playing level for the game-flow blocks: a recorder that logs every part of what a block sends, and, for the
// web blocks, the game's web API on a local server with the program clock under the test's hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "logic/triggers/TriggerLevel.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/system/Clock.hpp"
#include "support/TestServer.hpp"

namespace flow_level {

using platform::Dynamic;

// Logs "port:number:text:list" (each part "null" when missing, a list as its items joined by "|") for every
// signal that reaches one of its inputs, with the entity's id.
struct Recorder : logic::Node {
  explicit Recorder(const logic::EntityClassPtr& cls, std::int32_t inputs)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Recorder", .inputCount = inputs, .outputCount = 0}) {}
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    std::string items;
    if (list)
      for (std::size_t k = 0; k < list->size(); ++k) items += (k ? "|" : "") + (*list)[k].toText();
    log.push_back(std::to_string(index) + ":" + (num ? platform::system::num::numberToString(*num) : "null") + ":" +
                  str.value_or("null") + ":" + (list ? items : "null"));
    entities.push_back(entity ? entity->get_id() : 0);
  }
  std::vector<std::string> log;
  std::vector<std::int32_t> entities;
};

class FlowLevel : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(40, "Runner");
    entity = place(cls, 1, 0, 0);
  }

  // A block of the class by its path, every output into the recorder `rec`.
  template <class Block>
  std::shared_ptr<Block> wired(const std::string& path, const Dynamic& record = Dynamic()) {
    auto node = std::dynamic_pointer_cast<Block>(logic::Node::create(path, cls, record));
    if (!node) return nullptr;
    if (!rec) rec = std::make_shared<Recorder>(cls, 5);
    for (std::size_t i = 0; i < node->outputs.size(); ++i) logic::Link::connect(node->outputs[i], rec->inputs.at(i));
    return node;
  }

  void send(logic::Node& block, std::int32_t index, const logic::SignalNum& num = std::nullopt,
            const logic::SignalStr& str = std::nullopt, const logic::SignalList& list = nullptr,
            const logic::EntityPtr& from = nullptr) {
    logic::Node::deliver(block, from ? from : entity, index, num, str, list);
  }

  std::vector<std::string> take() {
    if (!rec) return {};
    auto out = std::move(rec->log);
    rec->log.clear();
    rec->entities.clear();
    return out;
  }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> entity;
  std::shared_ptr<Recorder> rec;
};

// The game (id 77) talks to `server`; the clock runs only when the test advances it, starting well past the
// first minute so that no posting delay or data age is left over from program start.
class WebFlowLevel : public FlowLevel {
 protected:
  void SetUp() override {
    FlowLevel::SetUp();
    world->id = 77;
    pkg.addConfig(server.url("/api"));
    pkg.use();
    config.load();
    platform::system::Clock::setManual(true);
    platform::system::Clock::advance(120000);
  }
  void TearDown() override {
    platform::system::Clock::setManual(false);
    FlowLevel::TearDown();
  }

  static nettest::Response reply(int status, std::string body) {
    return nettest::Response{status, std::move(body), {}, false};
  }
  // Moves the clock on and runs the timers that are due.
  static void advance(double ms) {
    platform::system::Clock::advance(ms);
    platform::app::TimerQueue::instance().runDue();
  }
  // The bodies of the requests to this path, in order.
  std::vector<std::string> bodies(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& r : server.requests())
      if (r.path == path) out.push_back(r.body);
    return out;
  }
  bool pumpUntil(const std::function<bool()>& done) { return nettest::pumpUntil(done); }

  nettest::TestServer server;
};

}  // namespace flow_level
