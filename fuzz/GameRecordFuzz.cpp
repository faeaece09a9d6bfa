// Packaged web-API answers on their way to the game: the answer file read and parsed by the web client, then
// the game record built into the world (levels, entity classes, settings) and a few frames run, headless.
// Input: the game's answer, then after a NUL byte the answer to the sound library's list request (every
// request the world sends is answered from the package, so nothing goes to the network).
#include "HeadlessGame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  static fuzz::HeadlessGame headless;
  const auto [game, sounds] = fuzz::split(fuzz::text(data, size));
  headless.package.write(headless.gameAnswer, game);
  headless.package.write(headless.soundAnswer, sounds);
  headless.run(6);
  quiet.drop();
  return 0;
}
