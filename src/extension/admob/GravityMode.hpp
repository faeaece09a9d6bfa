#pragma once

namespace extension::admob {

// Where the banner sits.
enum class GravityMode { BOTTOM = 0, TOP = 1 };

}  // namespace extension::admob
