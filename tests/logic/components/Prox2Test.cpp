// The Proximity block: matches by class or entity in a circle or a square, the three report modes, the reach
// per entity, merged static targets, and a check fired from the block's own outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ComponentLevel.hpp"
#include "logic/components/Prox2.hpp"
#include "sim/CollisionMerger.hpp"

namespace {

using component_level::Strings;
using logic::components::Prox2;
using platform::Dynamic;

// Fires one "check" of the given block for another entity the first time a signal reaches it.
struct Prox2Refire : logic::Node {
  // Holds the block and the second entity for a check that evaluate sends later, so the
  // constructor itself fires nothing.
  Prox2Refire(const logic::EntityClassPtr& cls, logic::NodePtr block, logic::EntityPtr other)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Refire", .inputCount = 1, .outputCount = 0}),
        block_(std::move(block)),
        other_(std::move(other)) {}
  void evaluate(const logic::EntityPtr& entity, std::int32_t index, const logic::SignalNum& num,
                const logic::SignalStr& str, const logic::SignalList& list) override {
    Node::evaluate(entity, index, num, str, list);
    endProfile();
    // The check sent below runs the block again from inside its own output, and its report can
    // come back here through the same link. The flag is raised before that call, so a nested
    // signal stops at this return instead of starting another check.
    if (fired_) return;
    fired_ = true;
    deliver(*block_, other_, 1, 1.0, std::nullopt, nullptr);
  }
  logic::NodePtr block_;
  logic::EntityPtr other_;
  bool fired_ = false;
};

// A placed position is the top left corner of a 32 px picture, so the centre the block reports
// lies 16 px further on: an entity at x 40 shows as 56.
class Prox2Test : public component_level::ComponentLevel {
 protected:
  void SetUp() override {
    ComponentLevel::SetUp();
    prey = makeClass(2, "Prey");
    kid = makeClass(3, "Kid", false, prey);
    me = place(prey, 1, 0, 0);  // centre (16, 16), itself of the target class
  }
  // Starts from a 40 px reach with the three mode flags off and turns on the one named by mode; an
  // empty string leaves them off. The fields of extra go in last, so a threshold of 3 there
  // replaces the 40.
  Dynamic record(const char* mode, Dynamic extra = Dynamic::object()) {
    Dynamic r = Dynamic::record({{"targetClassId", 2}, {"threshold", 40}, {"firstObject", false},
                                 {"nearestOnly", false}, {"allObjects", false}});
    if (*mode) r.setField(mode, true);
    for (const auto& key : extra.fields()) r.setField(key, extra.field(key));
    return r;
  }
  // The probe's x, y pairs of one entity, sorted; a lone x or a "miss" shows as its own entry.
  std::vector<std::string> pairsOf(std::int32_t id) {
    // Filtering by entity comes before pairing, because a nested check can log its values between
    // the x and the y of the outer report. The final sort frees the result from the order in which
    // the engine lists its matches.
    std::vector<std::string> own, out;
    for (std::size_t i = 0; i < probe->log.size(); ++i)
      if (probe->entities[i] == id) own.push_back(probe->log[i]);
    for (std::size_t i = 0; i < own.size(); ++i) {
      if (own[i].starts_with("0:") && i + 1 < own.size() && own[i + 1].starts_with("1:")) {
        out.push_back(own[i].substr(2) + "," + own[i + 1].substr(2));
        ++i;
      } else {
        out.push_back(own[i]);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string firstOf(const Strings& out) { return out.empty() ? "nothing" : out.front(); }
  std::shared_ptr<core::EntityClass> prey, kid;
  std::shared_ptr<core::Entity> me;
};

TEST_F(Prox2Test, TheModesReportTheFirstTheNearestOrEveryMatchButNeverTheCheckerItself) {
  place(prey, 10, 40, 0);    // centre 40 px right
  place(kid, 11, -30, 0);    // a subclass, 30 px left
  place(prey, 12, 300, 0);   // out of reach
  struct Case {
    const char* name;
    Dynamic record;
    Strings pairs;  // for firstObject: any one of the matches
  };
  // From the centre at x 16 the two matches lie 40 px and 30 px away. Neither fits wholly inside
  // the reach: one spans 40 to 72 and ends 56 px away, the other spans -30 to 2 and starts 46 px
  // away, so the contained case misses. A miss sends the incoming 5 on through output 2.
  for (const auto& c : {Case{"nearest", record("nearestOnly"), {"-14,16"}},
                        Case{"all", record("allObjects"), {"-14,16", "56,16"}},
                        Case{"all in a square", record("allObjects", Dynamic::record({{"shape", 1}})), {"-14,16", "56,16"}},
                        Case{"entity target", record("allObjects", Dynamic::record({{"targetEntityId", 10}})), {"56,16"}},
                        Case{"first", record("firstObject"), {}},
                        Case{"no mode", record(""), {}},
                        Case{"no target", record("allObjects", Dynamic::record({{"targetClassId", 0}})), {"2:5"}},
                        Case{"contained", record("allObjects", Dynamic::record({{"contains", true}})), {"2:5"}},
                        Case{"unknown shape", record("allObjects", Dynamic::record({{"shape", 4}})), {"2:5"}}}) {
    SCOPED_TRACE(c.name);
    trace.clear();
    auto block = make<Prox2>("logic.components.Prox2", prey, c.record);
    ASSERT_TRUE(block);
    send(block, me, 1, 5);
    const auto pairs = pairsOf(1);
    if (c.pairs.empty()) {  // the first the engine lists
      ASSERT_EQ(pairs.size(), 1u);
      EXPECT_TRUE(pairs[0] == "56,16" || pairs[0] == "-14,16") << pairs[0];
    } else {
      EXPECT_EQ(pairs, c.pairs);
    }
    EXPECT_EQ(traced("Missing Prox state - default to firstObject"), std::string(c.name) == "no mode" ? 1u : 0u);
    EXPECT_EQ(traced("ERROR - unknown proximity shape found:4"), std::string(c.name) == "unknown shape" ? 1u : 0u);
  }
}

TEST_F(Prox2Test, TheReachIsSetPerEntityInWholePixelsUntilAReset) {
  place(kid, 10, 18.5, 0);  // its left edge 2.5 px right of the checker's centre
  auto other = place(prey, 2, 300, 300);
  place(kid, 11, 318.5, 300);
  auto block = make<Prox2>("logic.components.Prox2", prey, record("firstObject", Dynamic::record({{"threshold", 3}})));
  struct Step {
    logic::SignalNum dist;
    const char* out;
  };
  // A hit needs a reach of at least 2.5 px. A distance of 2.9 is cut to 2 and misses, 3.2 is cut
  // to 3 and hits, and after the refused infinity the 3 still holds. The reported 34 is the kid's
  // centre, 34.5, without its fraction.
  for (const auto& s : {Step{2.9, "2:1"}, Step{3.2, "0:34"}, Step{std::numeric_limits<double>::infinity(), "0:34"},
                        Step{0.2, "2:1"}, Step{std::nullopt, "2:1"}}) {
    SCOPED_TRACE(s.dist ? *s.dist : -1);
    send(block, me, 0, s.dist);
    EXPECT_TRUE(sent().empty());  // "dist" never fires
    send(block, me, 1, 1);
    EXPECT_EQ(firstOf(sent()), s.out);
  }
  EXPECT_EQ(traced("ERROR - refusing proximity distance:Infinity"), 1u);
  send(block, other, 1, 1);
  EXPECT_EQ(firstOf(sent()), "0:334");  // the other entity keeps the saved reach
  // The reset drops the reach stored for me, which had just missed, and the saved 3 px finds the
  // kid again.
  logic::Node::resetAll(false);
  send(block, me, 1, 1);
  EXPECT_EQ(firstOf(sent()), "0:34");
}

TEST_F(Prox2Test, ACheckFromTheBlocksOwnOutputsLeavesTheOuterReportWhole) {
  place(prey, 10, 40, 0);
  place(prey, 11, -30, 0);
  auto far = place(prey, 2, 500, 0);
  place(prey, 12, 540, 0);
  place(prey, 13, 470, 0);
  auto block = make<Prox2>("logic.components.Prox2", prey, record("allObjects"));
  // The entity in far has two matches of its own, 40 px and 30 px from its centre at x 516. If the
  // nested check disturbed the matches that the outer one is still reporting, the pairs of entity
  // 1 would come out short or mixed.
  auto refire = std::make_shared<Prox2Refire>(prey, block, far);
  logic::Link::connect(block->outputs[0], refire->inputs[0]);
  send(block, me, 1, 1);
  EXPECT_EQ(pairsOf(1), (Strings{"-14,16", "56,16"}));
  EXPECT_EQ(pairsOf(2), (Strings{"486,16", "556,16"}));
}

TEST_F(Prox2Test, AMergedStaticTargetReportsItsPictureNotABody) {
  auto wall = makeClass(4, "Wall");
  wall->disjoin = false;
  wall->solid = true;
  wall->collides = true;
  auto w = place(wall, 20, 40, 0);
  auto nape = std::dynamic_pointer_cast<sim::NapeSim>(level->simulator);
  // The colliders are built once the wall is placed, and the assertion below confirms the merge.
  // With a body of its own the wall would be reported by its centre, 56 and 16.
  nape->collisionMerger->buildColliders(space());
  ASSERT_TRUE(nape->collisionMerger->isMerged(w));
  auto block = make<Prox2>("logic.components.Prox2", prey, record("firstObject", Dynamic::record({{"targetClassId", 4}})));
  send(block, me, 1, 1);
  EXPECT_EQ(sent(), (Strings{"0:40", "1:0"}));
}

TEST_F(Prox2Test, TheTargetsSetTheStatusAndKeepTheTargetEntityABodyOfItsOwn) {
  auto block = make<Prox2>("logic.components.Prox2", prey, record("allObjects", Dynamic::record({{"targetEntityId", 77}})));
  EXPECT_EQ(block->get_status(), "Prey");
  EXPECT_TRUE(sim::CollisionMerger::blacklistedEntityIds.contains(77));
  block->resetTargetEntityId();
  EXPECT_EQ(block->get_targetEntityId(), 0);
  // This test makes no class 99; the id is still kept and saved, but without a class to name, the
  // status is empty.
  block->set_targetClassId(99);
  EXPECT_EQ(block->get_status(), "");
  const auto saved = block->data();
  EXPECT_EQ(saved.field("shape").toInt(), 0);
  EXPECT_EQ(saved.field("targetClassId").toInt(), 99);
}

}  // namespace
