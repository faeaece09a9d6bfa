/*
 * Checks how the runtime configuration is read from a packaged XML file and looked up by element
 * name. A fixture writes the file text into a packaged root, installs it and loads a Config
 * instance, while the lookups and platform predicates are static and see whatever was loaded last.
 * Broken, missing and oddly formed files are covered along with the traces they leave.
 */
#include <gtest/gtest.h>

#include "base/Config.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "server/PackagedRoot.hpp"

using platform::system::TraceCapture;
using util::Config;

namespace {

class ConfigTest : public ::testing::Test {
 protected:
  // Loads the given file text as the packaged configuration; counts the "complete" events.
  int load(const std::optional<std::string>& text) {
    // No text leaves the file out altogether, which is a different case from an empty file.
    if (text) root.text(Config::CONFIG_ASSET, *text);
    root.install();
    auto config = std::make_shared<Config>();
    int completes = 0;
    // The listener must be added before load(), since "complete" is sent during that call. This
    // also keeps the reference to the local counter valid.
    config->addEventListener("complete", platform::events::Listener([&](platform::events::Event&) { ++completes; }));
    config->load();
    return completes;
  }

  servertest::PackagedRoot root;
};

TEST_F(ConfigTest, LooksUpEntriesByExactElementName) {
  TraceCapture cap;
  // The root holds two servicesURL elements, one name in another case and an entry whose key
  // attribute also says servicesURL, so a loose match would return a wrong value.
  ASSERT_EQ(load("<config><servicesURL>a</servicesURL><ServicesURL>x</ServicesURL>"
                 "<entry key=\"servicesURL\">y</entry><servicesURL> b &amp; c </servicesURL>"
                 "<deep><gameId>9</gameId></deep><assetURL><![CDATA[http://h/<x>]]></assetURL></config>"),
            1);
  EXPECT_EQ(Config::getKey("servicesURL"), " b & c ");  // the last one wins, nothing trimmed
  EXPECT_EQ(Config::getKey("assetURL"), "http://h/<x>");
  EXPECT_EQ(Config::getKey("gameId"), std::nullopt);  // only the root's children count
  // The element's name is the key and its attribute is ignored, so "y" is found under "entry".
  EXPECT_EQ(Config::getKey("entry"), "y");
  EXPECT_EQ(Config::getKey("mode"), std::nullopt);
  const auto lines = cap.messages();
  // Guards the index below; an assertion that fails here ends the test.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "loading runtime config...");
  EXPECT_TRUE(cap.contains("Config file loaded:<config>"));
}

TEST_F(ConfigTest, PlatformPredicates) {
  struct Case {
    const char* file;
    bool desktop, ios, android;
  };
  const Case cases[] = {
      {"<c><platform>desktop</platform></c>", true, false, false},
      {"<c><platform>ios</platform></c>", false, true, false},
      {"<c><platform>android</platform></c>", false, false, true},
      {"<c><platform>Desktop</platform></c>", false, false, false},
      {"<c></c>", false, false, false},
  };
  // Every load replaces the one before, so the last case also shows that "android" does not
  // linger.
  for (const auto& c : cases) {
    load(c.file);
    // Web holds for every platform value, even for desktop and for none.
    EXPECT_TRUE(Config::get_isWeb()) << c.file;
    EXPECT_EQ(Config::get_isDesktop(), c.desktop) << c.file;
    EXPECT_EQ(Config::get_isIOS(), c.ios) << c.file;
    EXPECT_EQ(Config::get_isAndroid(), c.android) << c.file;
    EXPECT_EQ(Config::get_isMobile(), c.ios || c.android) << c.file;
  }
}

TEST_F(ConfigTest, BeforeLoadEveryKeyIsNoneWithATrace) {
  TraceCapture cap;
  EXPECT_EQ(Config::getKey("servicesURL"), std::nullopt);
  EXPECT_FALSE(Config::get_isDesktop());
  EXPECT_TRUE(Config::get_isWeb());
  EXPECT_TRUE(cap.contains("tried to fetch config value before initialization."));
}

TEST_F(ConfigTest, MissingOrMalformedFileIsTracedAndStillCompletes) {
  // In order: no file, a mismatched end tag, an empty file and text without a root element.
  const std::optional<std::string> files[] = {std::nullopt, "<config><servicesURL>a</config>", "", "just text"};
  for (const auto& file : files) {
    TraceCapture cap;
    // "complete" is sent once on failure too, so it says that loading ended and not that values
    // exist; isLoaded() tells the two apart.
    EXPECT_EQ(load(file), 1) << file.value_or("(missing)");
    EXPECT_TRUE(cap.contains("IO Error loading config: ")) << file.value_or("(missing)");
    EXPECT_FALSE(Config::isLoaded());
    EXPECT_EQ(Config::getKey("servicesURL"), std::nullopt);
  }
}

TEST_F(ConfigTest, NothingMayStandBeforeTheRoot) {
  // In order: an XML declaration, a single space and a comment before an otherwise good root.
  const char* files[] = {"<?xml version=\"1.0\"?><c><servicesURL>a</servicesURL></c>",
                         " <c><servicesURL>a</servicesURL></c>", "<!-- x --><c><servicesURL>a</servicesURL></c>"};
  for (const char* file : files) {
    TraceCapture cap;
    load(file);
    EXPECT_EQ(Config::getKey("servicesURL"), std::nullopt) << file;
    EXPECT_TRUE(cap.contains("WARNING: the config file must begin with its root element")) << file;
  }
}

TEST_F(ConfigTest, EntriesWithoutATextValue) {
  load("<c><a></a><b><x>1</x></b><d>1</d><d><x/></d><e>  </e></c>");
  EXPECT_EQ(Config::getKey("a"), "");
  // Text inside a child element does not count as the entry's own text.
  EXPECT_EQ(Config::getKey("b"), std::nullopt);
  EXPECT_EQ(Config::getKey("d"), std::nullopt);  // the last entry has no text
  EXPECT_EQ(Config::getKey("e"), "  ");
}

TEST_F(ConfigTest, ReloadReplacesAndCompleteIsSynchronous) {
  root.text(Config::CONFIG_ASSET, "<c><mode>a</mode></c>").install();
  auto config = std::make_shared<Config>();
  int completes = 0;
  config->load();  // no listener yet: this "complete" is gone
  config->addEventListener("complete", platform::events::Listener([&](platform::events::Event&) { ++completes; }));
  EXPECT_EQ(completes, 0);
  // The new text is picked up by the next load() without a second install().
  root.text(Config::CONFIG_ASSET, "<c><mode>b</mode></c>");
  config->load();
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(Config::getKey("mode"), "b");
}

}  // namespace
