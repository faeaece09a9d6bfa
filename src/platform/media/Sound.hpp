#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/events/EventDispatcher.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/media/SoundTransform.hpp"
#include "platform/system/Bytes.hpp"

namespace platform::media {

namespace detail {
struct SoundData;
}

// Sound data decoded whole into memory (OGG Vorbis, WAV, and MP3 where the mixer decodes it), played
// on any number of channels at once. Every load ends with exactly one event on a later pump of the
// mixer (the next frame): "complete", or "ioError" (net::IOErrorEvent, id 2032) for missing or
// undecodable data. Deferring it lets a caller attach listeners after starting the load. A new load or
// close() drops the result of an earlier one. Keep sounds in shared_ptr (std::make_shared).
class Sound : public events::EventDispatcher {
 public:
  // Fetches the bytes of an http(s) URL and calls `done` once, on the main loop, with the bytes or
  // with none and a reason.
  using RemoteDone = std::function<void(std::optional<system::Bytes> bytes, const std::string& error)>;
  using RemoteLoader = std::function<void(const std::string& url, RemoteDone done)>;

  Sound();
  ~Sound() override;

  // A new sound whose load has started (its events follow on the next pump).
  static std::shared_ptr<Sound> fromFile(const std::string& path);
  static std::shared_ptr<Sound> fromBytes(const system::Bytes& bytes);

  // An http or https URL goes through the remote loader; anything else is a file path ("file://"
  // allowed). The data is ready by the "complete" event.
  void load(const std::string& url);
  // Decodes at once; returns whether the data was usable. The event still follows on the next pump.
  bool loadCompressedDataFromByteArray(const system::Bytes& bytes);

  // Plays from startTime (ms) and then `loops` more times from startTime: loops 0 plays once,
  // 999999 is as good as forever. None when the sound has no data or every mixing channel is busy.
  std::shared_ptr<SoundChannel> play(double startTime = 0, int loops = 0, const SoundTransform* transform = nullptr);
  // Forgets the data and any load in progress; playbacks already started go on.
  void close();

  double get_length() const;  // milliseconds; 0 without data
  std::size_t get_bytesLoaded() const { return bytesLoaded_; }
  std::size_t get_bytesTotal() const { return bytesLoaded_; }
  const std::string& get_url() const { return url_; }
  std::string toString() const { return "[object Sound]"; }

  // The fetcher for http(s) URLs; without one such loads end in "ioError".
  static void setRemoteLoader(RemoteLoader loader);

 private:
  bool decode(const std::uint8_t* bytes, std::size_t size, std::string& error);
  void finishLoad(std::uint64_t serial, bool ok, const std::string& errorText);
  std::shared_ptr<Sound> self();

  std::shared_ptr<detail::SoundData> data_;
  std::string url_;
  std::size_t bytesLoaded_ = 0;
  std::uint64_t loadSerial_ = 0;
};

}  // namespace platform::media
