#pragma once
#include <string>
#include <variant>

#include "platform/net/URLVariables.hpp"
#include "platform/system/Bytes.hpp"

namespace platform::net {

// A request body or a loaded reply: nothing, text, raw bytes or form fields.
using URLData = std::variant<std::monostate, std::string, system::Bytes, URLVariables>;

// The text of the data: text as it is, bytes taken as they are, fields encoded; empty for nothing.
std::string urlDataText(const URLData& data);
// The bytes of the data, in the same way.
system::Bytes urlDataBytes(const URLData& data);
// True when there is data and it is not empty.
bool urlDataPresent(const URLData& data);

}  // namespace platform::net
