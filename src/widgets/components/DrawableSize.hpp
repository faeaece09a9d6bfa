#pragma once
// The size check of controls that lay out children from their box: a width or height that is not a
// number, is negative or is larger than any face can be leaves the control as it was, with a trace.

namespace com::corvix::components {

// True when w × h can be laid out; otherwise traces "<widget>: size … is not a size" and returns false.
bool drawableSize(double w, double h, const char* widget);

}  // namespace com::corvix::components
