/*
 * Exercises two lookups by name: a registry that builds objects from a class path, and per-class
 * tables that read and write properties as Dynamic values. Block and Timer are the sample classes,
 * and Timer's table starts from Block's, so inherited entries work on a Timer too. The
 * REGISTER_CLASS lines fill the shared registry that the first test reads, while the second test
 * fills a registry of its own. The property tests change an object through its table, then look at
 * the fields directly. Refusals show up as a false, null or nullptr result plus a captured trace.
 */
#include <gtest/gtest.h>

#include "platform/dynamic/Reflect.hpp"
#include "platform/system/Trace.hpp"

using platform::Dynamic;
using platform::dynamic::ClassRegistry;
using platform::dynamic::PropertyTable;
using platform::system::TraceCapture;

namespace reflect_test {

enum class Mode { Off, On };

struct Block {
  virtual ~Block() = default;
  virtual std::string kind() const { return "block"; }
  int delay = 5;
  std::string name_;
  const std::string& get_name() { return name_; }  // not const, as some of the system's getters
  std::string set_name(const std::string& v) { return name_ = v; }
  // Built on the first call, so Timer::properties() can start from this table whatever the order
  // of static initialization. One table serves all objects of the class; the object is passed with
  // each get or set.
  static const PropertyTable<Block>& properties() {
    static const PropertyTable<Block> table = [] {
      PropertyTable<Block> t;
      t.member("delay", &Block::delay).accessor("name", &Block::get_name, &Block::set_name);
      // Goes through the virtual kind(), so this inherited entry gives "timer" when the object is
      // a Timer.
      t.readOnly("kind", [](const Block& b) { return b.kind(); });
      return t;
    }();
    return table;
  }
};

struct Timer : Block {
  std::string kind() const override { return "timer"; }
  double interval = 1.5;
  bool repeat = false;
  Mode mode = Mode::Off;
  static const PropertyTable<Timer>& properties() {
    static const PropertyTable<Timer> table = [] {
      PropertyTable<Timer> t(Block::properties());
      t.member("interval", &Timer::interval).member("repeat", &Timer::repeat).member("mode", &Timer::mode);
      // Integer division drops the last digit: 73.9 becomes 73, is stored as 7 and reads back as
      // 70.
      t.add("delay", [](const Timer& b) { return Dynamic(b.delay * 10); },
            [](Timer& b, const Dynamic& v) { b.delay = v.toInt() / 10; });  // overrides, keeps its place
      return t;
    }();
    return table;
  }
};

}  // namespace reflect_test

REGISTER_CLASS(reflect_test::Block, "logic.triggers.Timer", reflect_test::Timer)
REGISTER_CLASS(reflect_test::Block, "logic.Block", reflect_test::Block)

TEST(ClassRegistry, CreatesRegisteredClassesByPath) {
  auto& reg = ClassRegistry<reflect_test::Block>::instance();
  EXPECT_TRUE(reg.has("logic.triggers.Timer"));
  // An exact match: another class registered for Block in this test program would break it. Timer
  // is registered first yet listed second, so this is not registration order.
  EXPECT_EQ(reg.paths(), (std::vector<std::string>{"logic.Block", "logic.triggers.Timer"}));
  auto timer = reg.create("logic.triggers.Timer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->kind(), "timer");
  EXPECT_NE(reg.create("logic.triggers.Timer"), timer);  // a new instance each time

  TraceCapture cap;
  EXPECT_EQ(reg.create("logic.Missing"), nullptr);
  EXPECT_TRUE(cap.contains("unknown class logic.Missing"));
}

TEST(ClassRegistry, ALaterFactoryReplacesAnEarlierOne) {
  // A local registry keeps the replaced path out of the shared instance, whose full list of paths
  // is compared above.
  ClassRegistry<reflect_test::Block> reg;
  reg.add("a.B", [] { return std::make_shared<reflect_test::Block>(); });
  TraceCapture cap;
  reg.add("a.B", [] { return std::make_shared<reflect_test::Timer>(); });
  EXPECT_TRUE(cap.contains("registered twice"));
  EXPECT_EQ(reg.create("a.B")->kind(), "timer");
}

TEST(PropertyTable, ReadsAndWritesThroughDynamic) {
  reflect_test::Timer t;
  const auto& props = reflect_test::Timer::properties();
  EXPECT_EQ(props.names(), (std::vector<std::string>{"delay", "name", "kind", "interval", "repeat", "mode"}));

  EXPECT_TRUE(props.set(t, "name", "tick"));
  EXPECT_EQ(t.name_, "tick");
  EXPECT_EQ(props.get(t, "name"), Dynamic("tick"));
  EXPECT_TRUE(props.set(t, "interval", 2));  // an Int sets a float property
  EXPECT_EQ(t.interval, 2.0);
  EXPECT_TRUE(props.set(t, "repeat", true));
  EXPECT_TRUE(t.repeat);
  EXPECT_TRUE(props.set(t, "mode", 1));
  EXPECT_EQ(t.mode, reflect_test::Mode::On);
  EXPECT_EQ(props.get(t, "mode"), Dynamic(1));
  EXPECT_EQ(props.get(t, "kind"), Dynamic("timer"));

  EXPECT_TRUE(props.set(t, "delay", 73.9));  // derived override: stored in tenths
  EXPECT_EQ(t.delay, 7);
  EXPECT_EQ(props.get(t, "delay"), Dynamic(70));

  reflect_test::Block b;
  EXPECT_TRUE(reflect_test::Block::properties().set(b, "delay", 3.9));  // a saved float still sets an int
  EXPECT_EQ(b.delay, 3);
}

TEST(PropertyTable, UnknownAndReadOnlyNamesAreRefused) {
  reflect_test::Timer t;
  const auto& props = reflect_test::Timer::properties();
  // One capture covers the refused writes and the refused read; none of them throws.
  TraceCapture cap;
  EXPECT_FALSE(props.set(t, "kind", "x"));
  EXPECT_FALSE(props.set(t, "missing", 1));
  EXPECT_TRUE(props.get(t, "missing").isNull());
  EXPECT_TRUE(cap.contains("no writable property kind"));
  EXPECT_TRUE(cap.contains("no readable property missing"));
  EXPECT_FALSE(props.writable("kind"));
  EXPECT_TRUE(props.writable("delay"));
}
