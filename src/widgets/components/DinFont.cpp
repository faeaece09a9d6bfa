/*
 * Loads the face of the default font on construction; if there is none or loading fails, it only
 * traces.
 */
#include "widgets/components/DinFont.hpp"

#include "platform/system/Trace.hpp"

namespace com::corvix::components {

DinFont::DinFont() {
  const auto standIn = Font::getDefault();
  if (!standIn || !loadFaceOf(*standIn)) TRACE("[WARN] DinFont: no packaged face to load; text falls back to the default");
}

}  // namespace com::corvix::components
