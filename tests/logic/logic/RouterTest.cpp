// The Router: routes picked by number, advanced or drawn, kept per entity, and the output count that follows
// "routes" with the links of the outputs it removes.
#include <gtest/gtest.h>

#include <cmath>

#include "logic/logic/Router.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::logic::Router;
using platform::Dynamic;

// The fixture's calls depend on each other. router() builds a block and refills `recorders`, so
// send() can only name the outputs of the router built last. select() signals input 0, which must
// move the route without sending; send() signals input 1 and finds which recorder was hit.
class RouterBlockTest : public ::testing::Test {
 protected:
  // A router of `routes` outputs in `mode`, each output linked to a recorder of its own.
  std::shared_ptr<Router> router(std::int32_t routes, std::int32_t mode = Router::MODE_NONE) {
    auto block = graph.add<Router>("logic.logic.Router", std::nullopt,
                                   Dynamic::record({{"loop", true}, {"routes", routes}, {"mode", mode}}));
    // Emptied first so that recorder i belongs to output i of the new block; send() turns that
    // position into the 1-based output.
    recorders.clear();
    for (std::size_t i = 0; i < block->outputs.size(); ++i) {
      recorders.push_back(graph.recorder());
      testblocks::Graph::link(block, i, recorders.back(), 0);
    }
    return block;
  }
  // The output (1-based) a signal on "in" left on, after it was checked to leave once and unchanged; 0: none.
  std::size_t send(const std::shared_ptr<Router>& block, const logic::EntityPtr& e) {
    block->evaluate(e, 1, 42.0, "t", nullptr);
    auto& hits = testblocks::Recorder::hits();
    std::size_t out = 0;
    // Anything but a single hit with the same number and text leaves `out` at 0, so a doubled or
    // altered signal fails as a wrong route.
    if (hits.size() == 1 && hits[0].num == 42.0 && hits[0].str == "t")
      for (std::size_t i = 0; i < recorders.size(); ++i)
        if (hits[0].node == recorders[i].get()) out = i + 1;
    // No hit at all is allowed, because an entity may hold a route beyond the outputs.
    EXPECT_LE(hits.size(), 1u);
    // The hits are shared by all recorders; left in place they would spoil the next send() and the
    // emptiness check in select().
    hits.clear();
    return out;
  }
  void select(const std::shared_ptr<Router>& block, const logic::EntityPtr& e, const logic::SignalNum& n) {
    block->evaluate(e, 0, n, std::nullopt, nullptr);
    EXPECT_TRUE(testblocks::Recorder::hits().empty());
  }

  testblocks::Graph graph;
  std::vector<std::shared_ptr<testblocks::Recorder>> recorders;
  logic::EntityPtr entity = testsupport::entityOf(graph.cls, 1);
};

TEST_F(RouterBlockTest, SelectByNumberPicksTheRouteHeldBetweenTheFirstAndTheLast) {
  auto block = router(4);
  EXPECT_EQ(send(block, entity), 1u);  // a new entity starts on out1
  struct Case {
    logic::SignalNum n;
    std::size_t out;
  };
  const Case cases[] = {{2, 2}, {0, 1}, {3.9, 3}, {4, 4}, {100, 4}, {-1, 1}, {2.7, 2},
                        {std::nullopt, 1}, {NAN, 1}, {INFINITY, 4}, {-INFINITY, 1}};
  // Fractions are cut, so 3.9 gives 3 and 2.7 gives 2. Then the number is held to 1..4: 0 and -1
  // give 1, 100 and infinity give 4. A missing number and NaN count as the first route.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n ? std::to_string(*c.n) : "none");
    // Starts each case from route 3, so an expected 1 or 4 shows that the signal moved the route
    // and not that an earlier case left it there.
    select(block, entity, 3);
    select(block, entity, c.n);
    EXPECT_EQ(send(block, entity), c.out);
  }
}

TEST_F(RouterBlockTest, AutoAdvancesAndWrapsForEachEntityApart) {
  auto block = router(3, Router::MODE_AUTO);
  auto other = testsupport::entityOf(graph.cls, 2);
  std::vector<std::size_t> outs;
  for (int i = 0; i < 4; ++i) {
    // The route advances on the select and not on the send: from the starting route 1 the first
    // pass already leaves on 2, and the third wraps from 3 to 1.
    select(block, entity, std::nullopt);
    outs.push_back(send(block, entity));
  }
  EXPECT_EQ(outs, (std::vector<std::size_t>{2, 3, 1, 2}));
  EXPECT_EQ(send(block, other), 1u);
}

TEST_F(RouterBlockTest, RandomDrawsTheEndRoutesHalfAsOftenAsTheInnerOnes) {
  // A fixed seed repeats the same draws on every run, so the tolerance below cannot fail by chance
  // now and then.
  platform::system::Random::seed(19);
  for (std::int32_t routes : {2, 3}) {
    SCOPED_TRACE(routes);
    auto block = router(routes, Router::MODE_RAND);
    // One slot more than there are routes: slot 0 counts the sends for which send() found no
    // output.
    std::vector<int> counts(static_cast<std::size_t>(routes) + 1);
    const int draws = 8000;
    for (int i = 0; i < draws; ++i) {
      select(block, entity, std::nullopt);
      ++counts.at(send(block, entity));
    }
    EXPECT_EQ(counts[0], 0);
    // With three routes the middle one is drawn in half of the cases and each end in a quarter,
    // about 2000 of 8000 draws. Two routes are both ends and share evenly. The tolerance of 0.03
    // is 240 draws.
    const std::vector<double> expected = routes == 2 ? std::vector{0.5, 0.5} : std::vector{0.25, 0.5, 0.25};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(counts[i + 1] / double(draws), expected[i], 0.03) << i;
  }
}

TEST_F(RouterBlockTest, SetRoutesRemovesOutputsWithTheirLinksAndAddsNamedOnes) {
  auto block = router(4);
  // Holding the pointer keeps the removed output alive, so its links can still be looked at.
  auto out3 = block->outputs[2];
  select(block, entity, 4);
  EXPECT_EQ(block->set_routes(2), 2);
  ASSERT_EQ(block->outputs.size(), 2u);
  EXPECT_TRUE(out3->links.empty());
  // The links must be gone at the receiving end too, or the recorders' inputs would still list
  // outputs the router no longer has.
  EXPECT_TRUE(recorders[2]->inputs[0]->links.empty());
  EXPECT_TRUE(recorders[3]->inputs[0]->links.empty());
  EXPECT_EQ(block->outputCount, 2);

  // The entity keeps its route beyond the outputs until it selects again.
  platform::system::TraceCapture trace;
  EXPECT_EQ(send(block, entity), 0u);
  // The trace counts from 0: index 3 is the route 4 selected before the outputs were cut to two.
  EXPECT_TRUE(trace.contains("ERROR: no output for index:3"));

  EXPECT_EQ(block->set_routes(5), 5);
  std::vector<std::string> names;
  for (const auto& port : block->outputs) names.push_back(port->name.value_or(""));
  EXPECT_EQ(names, (std::vector<std::string>{"out1", "out2", "out3", "out4", "out5"}));
  EXPECT_EQ(block->data().field("routes").toInt(), 5);
}

TEST_F(RouterBlockTest, RestoredRoutesAreHeldToTheOutputsARouterCanHave) {
  struct Case {
    Dynamic routes;
    std::size_t outputs;
    bool traced;
  };
  // No "routes" restores as 0, a router without outputs, as saved graphs of that kind load.
  const Case cases[] = {{6, 6, false}, {Dynamic(), 0, false}, {32, 32, false},
                        {99, 32, true}, {-3, 0, true},       {1e12, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.routes));
    // Opened before the block is added, since the routes are restored while it is being created,
    // and anew for each case so no earlier trace is found.
    platform::system::TraceCapture trace;
    auto block = graph.add<Router>("logic.logic.Router", std::nullopt, Dynamic::record({{"routes", c.routes}}));
    EXPECT_EQ(block->outputs.size(), c.outputs);
    // The getter reports the count after the limit: 99 reads back as 32, while -3 and 1e12 read
    // back as 0.
    EXPECT_EQ(block->get_routes(), static_cast<std::int32_t>(c.outputs));
    EXPECT_EQ(trace.contains("routes for"), c.traced);
  }
}

}  // namespace
