#pragma once
// One place that knows how to put every static and singleton of the program back to its start value.
// Each static group registers its reset once, next to its own definition:
//   const platform::system::ResetRegistration resetOfClock{"platform::system::Clock", [] { ... }};
// The test runner calls Resets::runAll() after every test, so no test depends on what an earlier one left.
// Expensive native state (the GL context, the audio device, the HTTP worker, FreeType) is not torn down:
// its reset puts back the state that code can observe and keeps the handle.
#include <string>
#include <vector>

namespace platform::system {

class Resets {
 public:
  // Resets of the game's packages run before those of the platform layer: dropping a game object may
  // still touch the platform (stop a sound, cancel a transfer, remove a listener), and the platform's
  // resets then clear whatever that left. Within one layer the order does not matter.
  enum class Layer { Game = 0, Platform = 1 };
  using Fn = void (*)();

  static void add(const char* name, Fn fn, Layer layer);
  static void runAll();
  static std::vector<std::string> names();  // every registered reset, for diagnostics
};

struct ResetRegistration {
  ResetRegistration(const char* name, Resets::Fn fn, Resets::Layer layer = Resets::Layer::Game) {
    Resets::add(name, fn, layer);
  }
};

}  // namespace platform::system
