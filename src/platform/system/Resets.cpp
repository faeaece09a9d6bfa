/*
 * Collects reset functions with their names and layers, and runs them on demand, the Game layer
 * first.
 */
#include "platform/system/Resets.hpp"

#include <algorithm>

namespace platform::system {

namespace {

struct Entry {
  const char* name;
  Resets::Fn fn;
  Resets::Layer layer;
};

// Made on first use: registrations run from static initialisers in any order.
std::vector<Entry>& entries() {
  // Never freed, so it outlives every static destructor.
  static auto& list = *new std::vector<Entry>();
  return list;
}

}  // namespace

void Resets::add(const char* name, Fn fn, Layer layer) {
  if (fn) entries().push_back({name, fn, layer});
}

void Resets::runAll() {
  // A reset must not register another one, as growing the list would invalidate this walk.
  for (const Layer layer : {Layer::Game, Layer::Platform})
    for (const Entry& e : entries())
      if (e.layer == layer) e.fn();
}

std::vector<std::string> Resets::names() {
  std::vector<std::string> out;
  for (const Entry& e : entries()) out.emplace_back(e.name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace platform::system
