#pragma once
// A link from one block's output port to another's input port; signals run along it from output to input.
// Ports and links refer to each other; `cleanup` (or the owning block's end) breaks that. Its picture is the
// editor's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace logic {

class Graph;

class Link : public std::enable_shared_from_this<Link> {
 public:
  Link();
  ~Link();

  // Joins output to input as every builder of a link does: both port lists, both blocks told (input side
  // first), the class's behaviour component and the level, then the output's order re-sorted. Refused
  // (traced, null) when canConnect refuses.
  static LinkPtr connect(const PortPtr& output, const PortPtr& input);

  static bool canConnect(const PortPtr& input, const PortPtr& output);
  // Whether a link with one end at `anchor` may end at `port`: not on the anchor's own block through a
  // pass-through port, matching data types, and no second link between the same two ports. `self` is the
  // link being drawn, which does not count as a duplicate.
  static bool mayEndAt(const Port& anchor, const PortPtr& port, const Link* self);
  // Live mode: the link shown carrying a signal, or plain again.
  void activate();
  void deactivate();
  // Removes the link from its ports, the behaviour component and the level; it holds no ports after.
  void cleanup();
  // {"input_id", "output_id"}.
  platform::Dynamic data(platform::Dynamic record = {}) const;
  bool get_cleaned() const { return !input && !output; }

  // Live mode: the value shown at the middle of the link.
  void indicateNumber(double value);
  // How the indicator shows a number: rounded to two decimals, no trailing zeros.
  static std::string indicatorText(double value);
  void indicateString(const std::string& value);
  // Live mode: shows what a signal carries (its number, else its text, else "[" + list length + "]", else
  // "null"), marks the link active and hands it to live mode, which deactivates it after its time-out.
  void indicateSignal(const SignalNum& num, const SignalStr& str, const SignalList& list);

  PortPtr input;
  PortPtr output;
  double liveStamp = 0;
  // The level that holds the link.
  std::weak_ptr<Graph> graph;
  // Unique among live links (drawn at random below 1,000,000): the key of the link in its level.
  std::int32_t linkId;
  bool isActive = false;
  // The value last shown in live mode.
  std::optional<std::string> indicatedValue;

  // Ids of the live links, so a new id never repeats one in use.
  static std::size_t liveLinkIds();
};

}  // namespace logic
