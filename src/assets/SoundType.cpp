/*
 * Gives each sound type a name for trace lines; a number outside the enum reads as "Unknown".
 */
#include "assets/SoundType.hpp"

namespace assets {

const char* soundTypeName(SoundType type) {
  switch (type) {
    case SoundType::Unknown: return "Unknown";
    case SoundType::URL: return "URL";
    case SoundType::S3: return "S3";
    case SoundType::Legacy: return "Legacy";
    case SoundType::Upload: return "Upload";
  }
  return "Unknown";
}

}  // namespace assets
