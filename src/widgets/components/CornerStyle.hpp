#pragma once

namespace com::corvix::components {

// The shape of one corner of a sliced rectangle.
enum class CornerStyle { Round = 0, Square = 1 };

}  // namespace com::corvix::components
