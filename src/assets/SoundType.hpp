#pragma once
#include <cstdint>

namespace assets {

// How a sound key becomes a URL (see SoundLibrary::pathTo).
enum class SoundType : std::int32_t { Unknown = 0, URL = 1, S3 = 2, Legacy = 3, Upload = 4 };

// "Unknown", "URL", "S3", "Legacy" or "Upload".
const char* soundTypeName(SoundType type);

}  // namespace assets
