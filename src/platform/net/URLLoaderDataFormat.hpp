#pragma once

namespace platform::net {

// How a URLLoader keeps the reply: as text, as raw bytes, or decoded as form fields.
enum class URLLoaderDataFormat { TEXT, BINARY, VARIABLES };

}  // namespace platform::net
