#pragma once
// What a Cloud block's request asks of the cloud-variables service; the value is its constructor index.
#include <cstdint>

namespace logic::logic {

enum class CloudAction : std::int32_t { SET = 0, GET = 1, DEL = 2 };

// "SET", "GET" or "DEL", for traces.
const char* cloudActionName(CloudAction action);

}  // namespace logic::logic
