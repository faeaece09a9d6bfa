/*
 * Turns a file, a web address or bytes in memory into decoded samples and hands them to the audio
 * engine to play. A load takes a new serial, drops the old data and posts its outcome to the
 * engine, whose pump then dispatches the event. Local files and byte arrays are decoded before the
 * call returns, remote data inside the pump. Later loads and close() raise the serial, which marks
 * results still under way as stale.
 */
#include "platform/media/Sound.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/media/AudioEngine.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::media {

namespace {
// 268,435,456 bytes, the same limit the engine puts on encoded data, checked here before memory is
// allocated for the file.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

Sound::RemoteLoader& remoteLoader() {
  static Sound::RemoteLoader loader;
  return loader;
}

const system::ResetRegistration resetOfSoundLoader{"platform::media::Sound loader", [] { remoteLoader() = nullptr; },
                                                   system::Resets::Layer::Platform};

// Only text is folded to lower case, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool isRemote(const std::string& url) { return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"); }

std::string streamError(const std::string& url) { return "Error #2032: Stream Error. URL: " + url; }

std::optional<system::Bytes> readFile(const std::string& path, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read the file (" + ec.message() + ")";
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    error = "the file is too large (" + std::to_string(size) + " bytes)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return std::nullopt;
  }
  system::Bytes bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Keeps only the bytes really read, should the file have shrunk since its size was taken.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}
}  // namespace

Sound::Sound() = default;
Sound::~Sound() = default;

std::shared_ptr<Sound> Sound::fromFile(const std::string& path) {
  auto sound = std::make_shared<Sound>();
  sound->load(path);
  return sound;
}

std::shared_ptr<Sound> Sound::fromBytes(const system::Bytes& bytes) {
  auto sound = std::make_shared<Sound>();
  sound->loadCompressedDataFromByteArray(bytes);
  return sound;
}

void Sound::setRemoteLoader(RemoteLoader loader) { remoteLoader() = std::move(loader); }

std::shared_ptr<Sound> Sound::self() { return std::static_pointer_cast<Sound>(weak_from_this().lock()); }

// On failure data_ and bytesLoaded_ stay as they were, so callers clear them first.
bool Sound::decode(const std::uint8_t* bytes, std::size_t size, std::string& error) {
  auto data = detail::AudioEngine::instance().decode(bytes, size, error);
  if (!data) return false;
  data_ = std::move(data);
  bytesLoaded_ = size;
  return true;
}

void Sound::finishLoad(std::uint64_t serial, bool ok, const std::string& errorText) {
  if (serial != loadSerial_) return;  // a later load or close() took over
  if (ok)
    dispatchEvent(std::make_shared<events::Event>(events::Event::COMPLETE));
  else
    dispatchEvent(std::make_shared<net::IOErrorEvent>(net::IOErrorEvent::IO_ERROR, false, false, errorText, 2032));
}

void Sound::load(const std::string& url) {
  // For example, a first load takes serial 1 and a second takes 2; when finishLoad runs for the
  // first, 1 differs from 2 and no event is sent.
  const std::uint64_t serial = ++loadSerial_;
  url_ = url;
  data_.reset();
  bytesLoaded_ = 0;
  auto me = self();
  if (!me) {
    TRACE("Sound: cannot load " + url + ": the sound is not held by a shared_ptr");
    return;
  }
  auto& engine = detail::AudioEngine::instance();

  if (isRemote(url)) {
    auto& loader = remoteLoader();
    if (!loader) {
      TRACE("Sound: cannot load " + url + ": there is no loader for web addresses");
      // The captured pointer keeps the sound alive until its event is out, even if the caller lets
      // go of it.
      engine.post([me, serial, url] { me->finishLoad(serial, false, streamError(url)); });
      return;
    }
    // The engine's queue of posted calls has no lock, so the loader must answer on the main
    // thread.
    loader(url, [me, serial, url](std::optional<system::Bytes> bytes, const std::string& error) {
      // Decoded and reported on the next pump even when the loader answers at once.
      detail::AudioEngine::instance().post([me, serial, url, bytes = std::move(bytes), error] {
        // Checked before decoding, since a stale answer would otherwise replace the data of a
        // newer load or refill a closed sound.
        if (serial != me->loadSerial_) return;
        std::string why = error;
        const bool ok = bytes && me->decode(bytes->data(), bytes->size(), why);
        if (!ok) TRACE("Sound: cannot load " + url + ": " + why);
        me->finishLoad(serial, ok, streamError(url));
      });
    });
    return;
  }

  const std::string path = startsWithNoCase(url, "file://") ? url.substr(7) : url;
  std::string why;
  auto bytes = readFile(path, why);
  const bool ok = bytes && decode(bytes->data(), bytes->size(), why);
  if (!ok) TRACE("Sound: cannot load " + url + ": " + why);
  engine.post([me, serial, ok, url] { me->finishLoad(serial, ok, streamError(url)); });
}

bool Sound::loadCompressedDataFromByteArray(const system::Bytes& bytes) {
  const std::uint64_t serial = ++loadSerial_;
  url_.clear();
  data_.reset();
  bytesLoaded_ = 0;
  std::string why;
  const bool ok = decode(bytes.data(), bytes.size(), why);
  if (!ok) TRACE("Sound: cannot decode the given data: " + why);
  // Without a shared_ptr owner the data is still decoded and the result returned, but no event
  // follows.
  if (auto me = self())
    detail::AudioEngine::instance().post(
        [me, serial, ok, why] { me->finishLoad(serial, ok, "Error #2032: Stream Error. " + why); });
  return ok;
}

std::shared_ptr<SoundChannel> Sound::play(double startTime, int loops, const SoundTransform* transform) {
  if (!data_) {
    TRACE("Sound: cannot play a sound that has no data");
    return nullptr;
  }
  return detail::AudioEngine::instance().start(data_, startTime, loops, transform ? *transform : SoundTransform());
}

// url_ is kept. A running playback holds its own reference to the samples, so dropping data_ does
// not cut it off.
void Sound::close() {
  ++loadSerial_;
  data_.reset();
  bytesLoaded_ = 0;
}

double Sound::get_length() const { return data_ ? data_->lengthMs : 0; }

}  // namespace platform::media
