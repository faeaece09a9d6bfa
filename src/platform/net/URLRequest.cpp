/*
 * Reads request data in whichever form it is held: text, raw bytes or form fields. Both the byte
 * form and the trace line of a request are built on the helpers here, so a request is measured and
 * described by the same encoding.
 */
#include "platform/net/URLRequest.hpp"

#include "platform/net/Redact.hpp"

namespace platform::net {

std::string urlDataText(const URLData& data) {
  if (const auto* text = std::get_if<std::string>(&data)) return *text;
  if (const auto* bytes = std::get_if<system::Bytes>(&data)) return system::toString(*bytes);
  if (const auto* vars = std::get_if<URLVariables>(&data)) return vars->toString();
  return {};
}

// Bytes are handed back as they are; text and fields go through urlDataText first, so the fields
// a=1 and b=2 give the 7 bytes of "a=1&b=2".
system::Bytes urlDataBytes(const URLData& data) {
  if (const auto* bytes = std::get_if<system::Bytes>(&data)) return *bytes;
  return system::toBytes(urlDataText(data));
}

// Data that is set but empty counts as absent.
bool urlDataPresent(const URLData& data) {
  if (const auto* text = std::get_if<std::string>(&data)) return !text->empty();
  if (const auto* bytes = std::get_if<system::Bytes>(&data)) return !bytes->empty();
  if (const auto* vars = std::get_if<URLVariables>(&data)) return !vars->empty();
  return false;
}

std::string URLRequest::toString() const {
  std::string out = "[URLRequest " + method + " " + redactUrl(url);
  if (!contentType.empty()) out += " " + contentType;
  if (urlDataPresent(data)) out += " (" + std::to_string(urlDataBytes(data).size()) + " bytes of data)";
  return out + "]";
}

}  // namespace platform::net
