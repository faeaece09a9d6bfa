#include "base/Config.hpp"

#include <pugixml.hpp>

#include <string>

#include "platform/assets/Assets.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace util {

std::shared_ptr<pugi::xml_document> Config::config;
bool Config::rootFirst = false;
std::string Config::problem;

namespace {
const platform::system::ResetRegistration resetOfConfig{"util::Config", &Config::reset};
}  // namespace

void Config::load() {
  TRACE("loading runtime config...");
  loadText(platform::assets::Assets::getText(CONFIG_ASSET));
}

void Config::loadText(const std::optional<std::string>& text) {
  // Keep this object alive while "complete" runs, should a listener drop the last reference.
  auto keep = weak_from_this().lock();
  config.reset();
  rootFirst = false;
  problem.clear();

  if (!text) {
    problem = "the file is missing or unreadable";
    TRACE("IO Error loading config: the packaged asset " + std::string(CONFIG_ASSET) + " is missing or unreadable");
  } else {
    TRACE(*text);
    auto doc = std::make_shared<pugi::xml_document>();
    // Declarations, comments and instructions stay nodes, and white-space text is kept, so that the
    // document's first node and an entry's first child are what the file says they are.
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata |
                             pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;
    const pugi::xml_parse_result result = doc->load_buffer(text->data(), text->size(), options, pugi::encoding_utf8);
    if (!result) {
      problem = std::string(result.description()) + " at offset " + std::to_string(result.offset);
      TRACE("IO Error loading config: " + std::string(result.description()) + " at offset " +
            std::to_string(result.offset));
    } else if (!doc->first_child()) {
      problem = "the file holds no element";
      TRACE("IO Error loading config: the file holds no element");
    } else {
      // Leading white space is no node for the parser, but it stands before the root all the same.
      rootFirst = !text->empty() && (*text)[0] == '<' && doc->first_child().type() == pugi::node_element;
      config = std::move(doc);
      // Printed straight behind the words of the line, without a stream.
      struct Line : pugi::xml_writer {
        std::string text = "Config file loaded:";
        void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
      } line;
      line.text.reserve(line.text.size() + text->size());
      config->save(line, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
      TRACE(line.text);
      if (!rootFirst)
        TRACE("WARNING: the config file must begin with its root element (no declaration, comment or white space "
              "before it); no key will be found");
    }
  }
  dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::COMPLETE));
}

std::optional<std::string> Config::getKey(std::string_view key) {
  if (!config) {
    TRACE("tried to fetch config value before initialization.");
    return std::nullopt;
  }
  if (!rootFirst) return std::nullopt;
  // The last entry of the key is the one that counts; only its text is copied.
  const pugi::xml_node root = config->first_child();
  pugi::xml_node last;
  for (pugi::xml_node entry = root.first_child(); entry; entry = entry.next_sibling())
    if (entry.type() == pugi::node_element && key == entry.name()) last = entry;
  if (!last) return std::nullopt;
  const pugi::xml_node first = last.first_child();
  if (!first) return std::string();  // <key></key>: present, and empty
  if (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) return std::string(first.value());
  return std::nullopt;  // an element or a comment first: no text value
}

bool Config::platformIs(const char* wanted) {
  const std::optional<std::string> platform = getKey(PLATFORM);
  return platform && *platform == wanted;
}

bool Config::get_isDesktop() { return platformIs(PLATFORM_DESKTOP); }
bool Config::get_isIOS() { return platformIs(PLATFORM_IOS); }
bool Config::get_isAndroid() { return platformIs(PLATFORM_ANDROID); }

void Config::reset() {
  config.reset();
  rootFirst = false;
  problem.clear();
}

}  // namespace util
