/*
 * Keeps one log shared by all recorders, so hits from different blocks stand in arrival order.
 * Each evaluation appends a hit, then signals onward; the text helpers read that log, and a reset
 * empties it together with the watched port.
 */
#include "logic/support/TestBlocks.hpp"

#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"

REGISTER_NODE("test.Recorder", testblocks::Recorder);

namespace testblocks {

std::vector<Hit>& Recorder::hits() {
  static std::vector<Hit> log;
  return log;
}

logic::PortPtr& Recorder::watchedPort() {
  static logic::PortPtr port;
  return port;
}

namespace {
const platform::system::ResetRegistration resetOfRecorder{"testblocks::Recorder", [] {
                                                           Recorder::hits().clear();
                                                           Recorder::watchedPort() = nullptr;
                                                         }};

logic::NodeSetup recorderSetup() {
  logic::NodeSetup setup;
  setup.name = "Recorder";
  setup.inputCount = 2;
  setup.outputCount = 1;
  return setup;
}
}  // namespace

Recorder::Recorder(const logic::EntityClassPtr& cls, const platform::Dynamic& record)
    : Node(cls, record, recorderSetup()) {}

void Recorder::evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                        const logic::SignalStr& str, const logic::SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // Stays 0 when no port is watched.
  std::size_t active = 0;
  if (const auto& port = watchedPort())
    for (const auto& link : port->links) active += link->isActive ? 1 : 0;
  // Logged before the signal goes on, so in a chain the upstream recorder's hit comes first. The
  // hit keeps a bare pointer to this block and does not keep it alive.
  hits().push_back(Hit{this, entity, index, num, str, list, active});
  evaluateOutputs(entity, 0, num, str, list);
}

std::string carried(const Hit& hit) {
  // Presence counts, not value: a number 0 is still a part and gives "n 0", while 8 with a text
  // gives 2 parts, "mixed".
  const int parts = (hit.num ? 1 : 0) + (hit.str ? 1 : 0) + (hit.list ? 1 : 0);
  if (parts == 0) return "nothing";
  if (parts > 1) return "mixed";
  if (hit.num) return "n " + platform::system::num::numberToString(*hit.num);
  if (hit.str) return "s " + *hit.str;
  return "l " + platform::Dynamic(hit.list).toText();
}

std::string lastCarried() {
  if (Recorder::hits().empty()) return "nothing";
  // Built before the clear, which destroys the hit it reads.
  const std::string text = carried(Recorder::hits().back());
  Recorder::hits().clear();
  return text;
}

}  // namespace testblocks
