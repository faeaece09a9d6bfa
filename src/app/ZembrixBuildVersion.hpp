#pragma once
#include <cstdint>

// The product's build number.
struct ZembrixBuildVersion {
  static constexpr std::int32_t version = 3904;

  ZembrixBuildVersion() = delete;
};
