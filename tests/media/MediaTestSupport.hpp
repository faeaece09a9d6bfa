#pragma once
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "platform/events/Event.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/events/TextEvent.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/media/SoundMixer.hpp"
#include "platform/system/Bytes.hpp"

namespace mediatest {

using platform::system::Bytes;

inline std::string fixture(const std::string& name) {
  // Appending step by step: gcc 12 warns falsely about operator+ chains on literals here.
  std::string path = MOBRA_FIXTURES;
  path += "/media/";
  path += name;
  return path;
}

inline Bytes readFixture(const std::string& name) {
  std::ifstream in(fixture(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mono 16-bit WAV tone of the given length.
inline Bytes makeWav(int ms, int rate = 44100) {
  const std::uint32_t frames = static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(ms) / 1000;
  Bytes b(44 + frames * 2);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
  std::memcpy(&b[0], "RIFF", 4);
  put32(4, 36 + frames * 2);
  std::memcpy(&b[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, static_cast<std::uint32_t>(rate));
  put32(28, static_cast<std::uint32_t>(rate) * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&b[36], "data", 4);
  put32(40, frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<std::int16_t>(6000 * std::sin(i * 0.06));
    std::memcpy(&b[44 + 2 * i], &s, 2);
  }
  return b;
}

// Counts the events of one type on a dispatcher and keeps the last text and target.
struct EventCount {
  int count = 0;
  std::string text;
  std::shared_ptr<platform::events::EventDispatcher> target;

  void listen(platform::events::EventDispatcher& d, const std::string& type) {
    d.addEventListener(type, platform::events::Listener::Fn([this](platform::events::Event& e) {
      ++count;
      target = e.get_target();
      if (auto* t = dynamic_cast<platform::events::TextEvent*>(&e)) text = t->get_text();
    }));
  }
};

// The mixer plays in real time on its own thread: pump until the condition holds or the deadline passes.
inline bool pumpUntil(const std::function<bool()>& done, int deadlineMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    platform::media::SoundMixer::pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Plays a tone of `ms` once and pumps until it has ended. The mixer reports the ends of playbacks
// in the order it mixes them, so whatever was due before the end of this tone has been delivered
// by then: a test shows that nothing (more) happened without waiting on the clock.
inline bool pumpPastTone(int ms = 20) {
  auto sound = platform::media::Sound::fromBytes(makeWav(ms));
  platform::media::SoundMixer::pump();
  auto channel = sound ? sound->play() : nullptr;
  if (!channel) return false;
  EventCount ended;
  ended.listen(*channel, "soundComplete");
  return pumpUntil([&] { return ended.count > 0; }, ms + 5000);
}

}  // namespace mediatest
