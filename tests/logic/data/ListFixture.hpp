#pragma once
// The list blocks' fixture: the logic blocks' graph and entities, lists made from text, and what reached
// the recorder as "input:what" ("0:s a", "1:n 2", "0:l [a,b]", "0:nothing").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/Link.hpp"
#include "logic/Port.hpp"
#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/dynamic/Json.hpp"

namespace list_blocks {

using platform::Dynamic;
using Strings = std::vector<std::string>;

class ListBlockTest : public logic_blocks::LogicBlockTest {
 protected:
  // A list from JSON text: "[\"a\",2,null]".
  static logic::SignalList listOf(const std::string& json) {
    const auto parsed = platform::dynamic::Json::parse(json);
    EXPECT_TRUE(parsed && parsed->isList()) << json;
    return parsed ? parsed->asList() : nullptr;
  }
  static std::string json(const logic::SignalList& list) {
    return list ? platform::dynamic::Json::stringify(Dynamic(list)) : std::string("null");
  }
  static std::vector<std::string> got() {
    std::vector<std::string> out;
    for (const auto& h : testblocks::Recorder::hits())
      out.push_back(std::to_string(h.index) + ":" + testblocks::carried(h));
    testblocks::Recorder::hits().clear();
    return out;
  }
  static logic::SignalList lastList() {
    const auto& hits = testblocks::Recorder::hits();
    return hits.empty() ? nullptr : hits.back().list;
  }
  // The block with each output k linked to input k of a recorder of five inputs.
  template <class T>
  std::shared_ptr<T> wired(const std::string& path, const Dynamic& record = {}) {
    auto b = graph.add<T>(path, std::nullopt, record);
    EXPECT_TRUE(b) << path;
    for (std::size_t k = 0; b && k < b->outputs.size(); ++k) link(b, k, wide, k);
    return b;
  }
  static logic::LinkPtr link(const logic::NodePtr& from, std::size_t output, const logic::NodePtr& to,
                             std::size_t input) {
    return logic::Link::connect(from->outputs.at(output), to->inputs.at(input));
  }

  std::shared_ptr<testblocks::Recorder> wide =
      graph.add<testblocks::Recorder>("test.Recorder", std::nullopt, Dynamic::record({{"inputCount", 5}}));
};

}  // namespace list_blocks
