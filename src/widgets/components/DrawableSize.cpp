/*
 * Accepts a size only when both sides lie between 0 and SlicedRect::kMaxSize, ends included;
 * otherwise it traces the size under the caller's widget name and returns false, leaving the
 * reaction to the caller.
 */
#include "widgets/components/DrawableSize.hpp"

#include <string>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace com::corvix::components {

namespace {
bool fits(double v) { return v >= 0 && v <= SlicedRect::kMaxSize; }  // false for NaN too
}  // namespace

bool drawableSize(double w, double h, const char* widget) {
  if (fits(w) && fits(h)) return true;
  TRACE(std::string("WARNING: ") + widget + ": size " + platform::system::num::numberToString(w) + " x " +
        platform::system::num::numberToString(h) + " is not a size; not laid out");
  return false;
}

}  // namespace com::corvix::components
