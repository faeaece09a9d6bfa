#include "platform/system/SharedLibrary.hpp"

#include <dlfcn.h>

namespace platform::system {

bool SharedLibrary::open(const char* file, const char* what) {
  what_ = what;
  // Kept open for the rest of the process: what it hands out may be held to the end.
  handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle_) return true;
  const char* why = dlerror();
  problem_ = what_ + " " + file + " could not be loaded: " + (why ? why : "unknown reason");
  return false;
}

void* SharedLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace platform::system
