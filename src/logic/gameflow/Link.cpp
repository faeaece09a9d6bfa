/*
 * Checks the stored address on each signal, hands it to the browser if it passes, and sends the
 * signal on through output 0 whatever the outcome. A missing, refused or failed address ends up in
 * errorMessage, which is displayed just before the output fires. Text that quotes the address goes
 * through linkTraceText first.
 */
#include "logic/gameflow/Link.hpp"

#include <exception>

#include "platform/app/Browser.hpp"
#include "platform/net/Redact.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.gameflow.Link", logic::gameflow::Link);

namespace logic::gameflow {

namespace {
// An address as a trace line may show it: secrets masked, and a hostile length cut short.
std::string linkTraceText(const std::string& url) {
  constexpr std::size_t kShown = 300;
  // Masking comes before cutting: a secret cut in half at character 300 might no longer be
  // recognised and would show in part.
  const std::string safe = platform::net::redactUrl(url);
  return safe.size() > kShown ? safe.substr(0, kShown) + "..." : safe;
}
}  // namespace

Link::Link(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Open URL", .iconName = "link.png", .inputNames = {"open"}, .outputNames = {"out"},
                     .passIndices = {true}}) {
  serializable(record, {"url"});
}

const NodePropertyTable& Link::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Link>(Node::baseProperties()).accessor("url", &Link::get_url, &Link::set_url).table();
  return table;
}

std::optional<std::string> Link::set_url(const std::optional<std::string>& value) {
  // Stored even when it will not open, so the setting keeps what was entered; evaluate() repeats
  // the check before opening anything.
  url = value;
  if (url && !platform::app::Browser::isOpenableURL(*url))
    TRACE("Open URL: \"" + linkTraceText(*url) + "\" is no http or https address; it will not open");
  return url;
}

void Link::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!url) {
    errorMessage = "No URL set";
  } else if (!platform::app::Browser::isOpenableURL(*url)) {
    // A saved graph is outside input: only web pages leave the game, never files, scripts or program options.
    const std::string refused = "Refused to open a non-web address: " + linkTraceText(*url);
    TRACE(refused);
    errorMessage = refused;
  } else {
    // An exception from the browser call ends here as an error text, so the signal still reaches
    // the output.
    try {
      if (!platform::app::Browser::openURL(*url)) errorMessage = "Could not open " + linkTraceText(*url);
    } catch (const std::exception& e) {
      TRACE(std::string("Unknown exception : ") + e.what());
      errorMessage = e.what();
    }
  }
  if (errorMessage) displayErrors(errorMessage);
  TRACE("[Link]:" + (url ? linkTraceText(*url) : std::string("null")));
  evaluateOutputs(entity, 0, num, str, list);
}

}  // namespace logic::gameflow
