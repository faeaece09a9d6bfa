#include "platform/media/AudioEngine.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/media/SoundChannel.hpp"
#include "platform/media/SoundMixer.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/SharedLibrary.hpp"
#include "platform/system/Trace.hpp"

namespace platform::media::detail {

namespace {

// SDL_mixer is opened with the audio device, by the first sound, not at start-up: a game that has not played a
// sound yet does not load it nor the decoders it brings (FluidSynth with its own dozen, FLAC, MP3, Opus ...).
struct MixerApi {
  decltype(&::Mix_Init) Init = nullptr;
  decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_ChannelFinished) ChannelFinished = nullptr;
  decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_GetChunk) GetChunk = nullptr;
  decltype(&::Mix_SetPanning) SetPanning = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_VolumeChunk) VolumeChunk = nullptr;
};

MixerApi& mixerApi() {
  static MixerApi api;
  return api;
}

// Opens the library once; false, with the reason, when it cannot be had.
bool loadMixer(std::string& problem) {
  static system::SharedLibrary library;
  static const bool loaded = [] {
    if (!library.open("libSDL2_mixer-2.0.so.0", "the sound library")) return false;
    MixerApi& api = mixerApi();
    bool ok = true;
    ok = library.bind(api.Init, "Mix_Init") && ok;
    ok = library.bind(api.OpenAudio, "Mix_OpenAudio") && ok;
    ok = library.bind(api.AllocateChannels, "Mix_AllocateChannels") && ok;
    ok = library.bind(api.ChannelFinished, "Mix_ChannelFinished") && ok;
    ok = library.bind(api.QuerySpec, "Mix_QuerySpec") && ok;
    ok = library.bind(api.LoadWAV_RW, "Mix_LoadWAV_RW") && ok;
    ok = library.bind(api.FreeChunk, "Mix_FreeChunk") && ok;
    ok = library.bind(api.GetChunk, "Mix_GetChunk") && ok;
    ok = library.bind(api.SetPanning, "Mix_SetPanning") && ok;
    ok = library.bind(api.Playing, "Mix_Playing") && ok;
    ok = library.bind(api.PlayChannel, "Mix_PlayChannel") && ok;
    ok = library.bind(api.HaltChannel, "Mix_HaltChannel") && ok;
    ok = library.bind(api.VolumeChunk, "Mix_VolumeChunk") && ok;
    return ok;
  }();
  problem = library.problem();
  return loaded;
}

}  // namespace

#define Mix_Init (mixerApi().Init)
#define Mix_OpenAudio (mixerApi().OpenAudio)
#define Mix_AllocateChannels (mixerApi().AllocateChannels)
#define Mix_ChannelFinished (mixerApi().ChannelFinished)
#define Mix_QuerySpec (mixerApi().QuerySpec)
#define Mix_LoadWAV_RW (mixerApi().LoadWAV_RW)
#define Mix_FreeChunk (mixerApi().FreeChunk)
#define Mix_GetChunk (mixerApi().GetChunk)
#define Mix_SetPanning (mixerApi().SetPanning)
#define Mix_Playing (mixerApi().Playing)
#define Mix_PlayChannel (mixerApi().PlayChannel)
#define Mix_HaltChannel (mixerApi().HaltChannel)
#define Mix_VolumeChunk (mixerApi().VolumeChunk)

namespace {
// Larger encoded data is refused rather than handed to a decoder.
constexpr std::size_t kMaxEncodedBytes = std::size_t{256} << 20;

void SDLCALL onChannelFinished(int channel) {
  // Inside the mixing pass (audio lock held): the chunk is still the one that just ended.
  AudioEngine::instance().channelFinished(Mix_GetChunk(channel));
}

// Taking and releasing the mixer's lock, which its audio thread holds for a whole mixing pass: once this
// returns, the pass that reported a finished channel is over and no longer reads that channel's samples.
void waitForMixingPass() { Mix_ChannelFinished(&onChannelFinished); }
}  // namespace

// One run of a sound on a mixing channel. The chunk is ours (SDL only borrows it), one per run, so its
// address names the run in the finish notices; it lives until its notice has been taken.
struct Playback {
  std::shared_ptr<SoundData> data;
  std::vector<std::uint8_t> repeated;
  Mix_Chunk chunk{};
  int channel = -1;
  bool stopped = false;
  std::shared_ptr<SoundChannel> owner;  // kept alive while playing, as the listeners expect
};

SoundData::~SoundData() {
  if (chunk) Mix_FreeChunk(chunk);
}

AudioEngine& AudioEngine::instance() {
  // Never destroyed: the audio thread may still report a finished channel while the program exits.
  static AudioEngine* engine = new AudioEngine();
  return *engine;
}

namespace {
const system::ResetRegistration resetOfAudio{"platform::media audio engine", [] { AudioEngine::instance().reset(); },
                                             system::Resets::Layer::Platform};
}  // namespace

void AudioEngine::reset() {
  stopAll();
  calls_.clear();
  completions_.clear();
  setGlobalTransform(SoundTransform());
  panWarned_ = false;
}

bool AudioEngine::tryOpen(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

bool AudioEngine::open() {
  if (tried_) return opened_;
  tried_ = true;
  if (std::string problem; !loadMixer(problem)) {
    TRACE("audio: " + problem + "; sounds neither load nor play");
    return false;
  }
  const int flags = Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (!(flags & MIX_INIT_OGG)) TRACE(std::string("audio: OGG Vorbis cannot be decoded: ") + Mix_GetError());
  if (!(flags & MIX_INIT_MP3)) TRACE(std::string("audio: MP3 cannot be decoded: ") + Mix_GetError());

  std::string error;
  if (!tryOpen(error)) {
    TRACE("audio: cannot open the sound device (" + error + "); sounds play on the silent driver");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (!tryOpen(error)) {
      TRACE("audio: no audio output at all (" + error + "); sounds neither load nor play");
      return false;
    }
  }
  Mix_AllocateChannels(SoundMixer::MAX_CHANNELS);
  Mix_ChannelFinished(&onChannelFinished);
  int frequency = 0;
  int channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  frequency_ = frequency > 0 ? frequency : 44100;
  channels_ = channels;
  frameBytes_ = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * std::max(1, channels));
  {
    std::lock_guard<std::mutex> lock(finishedMutex_);
    finished_.reserve(4 * SoundMixer::MAX_CHANNELS);
  }
  opened_ = true;
  return true;
}

std::shared_ptr<SoundData> AudioEngine::decode(const std::uint8_t* bytes, std::size_t size, std::string& error) {
  if (!open()) {
    error = "there is no audio output";
    return nullptr;
  }
  if (!bytes || size == 0) {
    error = "there is no data";
    return nullptr;
  }
  if (size > kMaxEncodedBytes) {
    error = "the data is too large (" + std::to_string(size) + " bytes)";
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  if (!rw) {
    error = SDL_GetError();
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
  if (!chunk) {
    const char* why = Mix_GetError();
    error = why && *why ? why : "unknown audio format";
    return nullptr;
  }
  auto data = std::make_shared<SoundData>();
  data->chunk = chunk;
  data->frames = chunk->alen / static_cast<std::uint32_t>(frameBytes_);
  data->lengthMs = data->frames * 1000.0 / frequency_;
  return data;
}

std::uint8_t AudioEngine::volumeByte(const SoundTransform& transform) const {
  // Louder than recorded is not possible with the mixer's volumes: anything from 1 up plays at full.
  const double v = transform.volume * global_.volume;
  if (!(v > 0)) return 0;
  if (v >= 1) return MIX_MAX_VOLUME;
  return static_cast<std::uint8_t>(std::lround(v * MIX_MAX_VOLUME));
}

void AudioEngine::applyPan(int channel, double pan) {
  const double p = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
  if (p == 0) {
    Mix_SetPanning(channel, 255, 255);  // removes any panning left from an earlier run
    return;
  }
  const double left = p > 0 ? 1 - p : 1;
  const double right = p < 0 ? 1 + p : 1;
  if (channels_ != 2 ||
      Mix_SetPanning(channel, static_cast<Uint8>(std::lround(left * 255)), static_cast<Uint8>(std::lround(right * 255))) == 0) {
    if (!panWarned_) TRACE(std::string("audio: cannot pan: ") + (channels_ != 2 ? "the output is not stereo" : Mix_GetError()));
    panWarned_ = true;
  }
}

std::shared_ptr<SoundChannel> AudioEngine::start(const std::shared_ptr<SoundData>& data, double startTime, int loops,
                                                 const SoundTransform& transform) {
  if (!data || !open()) return nullptr;
  drain();

  const std::uint32_t total = data->frames;
  std::uint32_t startFrame = 0;
  if (startTime > 0) {
    const double f = std::floor(startTime * frequency_ / 1000.0);
    startFrame = f >= total ? total : static_cast<std::uint32_t>(f);
  }
  const std::uint32_t segmentFrames = total - startFrame;
  const std::int64_t plays = std::int64_t{loops > 0 ? loops : 0} + 1;
  auto channel = std::make_shared<SoundChannel>(startFrame * 1000.0 / frequency_, segmentFrames * 1000.0 / frequency_,
                                                plays, transform);
  const double now = system::Clock::now();
  if (segmentFrames == 0) {
    // Nothing to play from there: the playback is over at once and says so on the next pump.
    channel->markStarted(now);
    channel->markFinished(true);
    completions_.push_back(channel);
    return channel;
  }

  int mixChannel = -1;
  for (int c = 0; c < SoundMixer::MAX_CHANNELS; ++c) {
    if (!Mix_Playing(c)) {
      mixChannel = c;
      break;
    }
  }
  if (mixChannel < 0) {
    TRACE("audio: all " + std::to_string(SoundMixer::MAX_CHANNELS) + " mixing channels are busy");
    return nullptr;
  }

  auto playback = std::make_shared<Playback>();
  playback->data = data;
  const std::size_t frameBytes = static_cast<std::size_t>(frameBytes_);
  const std::size_t segmentBytes = std::size_t{segmentFrames} * frameBytes;
  std::uint8_t* base = data->chunk->abuf + std::size_t{startFrame} * frameBytes;
  // SDL_mixer loses the finish notice of a looping chunk shorter than its mixing buffer, so short loops
  // are played from a copy of at least half a second. A very long loop count may then run a little
  // longer than asked (less than that half second).
  const std::size_t minLoopBytes = static_cast<std::size_t>(frequency_ / 2) * frameBytes;
  int sdlLoops = static_cast<int>(plays - 1);
  Uint8* buffer = base;
  std::size_t bufferBytes = segmentBytes;
  if (plays > 1 && segmentBytes < minLoopBytes) {
    const auto perCopy = static_cast<std::int64_t>((minLoopBytes + segmentBytes - 1) / segmentBytes);
    const std::int64_t copies = std::min(plays, perCopy);
    playback->repeated.resize(static_cast<std::size_t>(copies) * segmentBytes);
    for (std::int64_t i = 0; i < copies; ++i)
      std::memcpy(playback->repeated.data() + static_cast<std::size_t>(i) * segmentBytes, base, segmentBytes);
    sdlLoops = plays <= perCopy ? 0 : static_cast<int>((plays + perCopy - 1) / perCopy - 1);
    buffer = playback->repeated.data();
    bufferBytes = playback->repeated.size();
  }
  playback->chunk.allocated = 0;
  playback->chunk.abuf = buffer;
  playback->chunk.alen = static_cast<Uint32>(bufferBytes);
  playback->chunk.volume = volumeByte(transform);

  // Panning goes on before the run starts, so its first samples are already placed.
  applyPan(mixChannel, transform.pan);
  if (Mix_PlayChannel(mixChannel, &playback->chunk, sdlLoops) < 0) {
    TRACE(std::string("audio: cannot start a playback: ") + Mix_GetError());
    return nullptr;
  }
  playback->channel = mixChannel;
  playback->owner = channel;
  channel->playback_ = playback;
  channel->markStarted(now);
  live_[&playback->chunk] = std::move(playback);
  return channel;
}

void AudioEngine::channelFinished(Mix_Chunk* chunk) {
  std::lock_guard<std::mutex> lock(finishedMutex_);
  finished_.push_back(chunk);
}

void AudioEngine::finish(const std::shared_ptr<Playback>& playback, bool natural) {
  auto channel = std::move(playback->owner);
  playback->owner.reset();
  if (!channel) return;
  channel->markFinished(natural);
  if (natural) completions_.push_back(std::move(channel));
}

void AudioEngine::drain() {
  std::vector<Mix_Chunk*> done;
  {
    std::lock_guard<std::mutex> lock(finishedMutex_);
    if (finished_.empty()) return;
    done = finished_;
    finished_.clear();  // keeps its capacity, so the audio thread rarely allocates
  }
  std::vector<std::shared_ptr<Playback>> retired;
  for (Mix_Chunk* chunk : done) {
    auto it = live_.find(chunk);
    if (it == live_.end()) continue;
    auto playback = std::move(it->second);
    live_.erase(it);
    finish(playback, !playback->stopped);
    retired.push_back(std::move(playback));
  }
  if (!retired.empty()) waitForMixingPass();
}

void AudioEngine::stop(const std::shared_ptr<Playback>& playback) {
  if (!playback || !opened_) return;
  drain();
  if (live_.find(&playback->chunk) == live_.end()) return;
  playback->stopped = true;
  if (Mix_GetChunk(playback->channel) == &playback->chunk && Mix_Playing(playback->channel))
    Mix_HaltChannel(playback->channel);  // reports the channel at once
  drain();
  auto it = live_.find(&playback->chunk);
  if (it != live_.end()) {
    live_.erase(it);
    finish(playback, false);
    waitForMixingPass();
  }
}

void AudioEngine::stopAll() {
  if (!opened_) return;
  drain();
  for (auto& entry : live_) entry.second->stopped = true;
  Mix_HaltChannel(-1);
  drain();
  if (!live_.empty()) {
    auto rest = std::move(live_);
    live_.clear();
    for (auto& entry : rest) finish(entry.second, false);
    waitForMixingPass();
  }
}

void AudioEngine::applyTransform(const std::shared_ptr<Playback>& playback, const SoundTransform& transform) {
  if (!playback || live_.find(&playback->chunk) == live_.end()) return;
  Mix_VolumeChunk(&playback->chunk, volumeByte(transform));
  if (Mix_GetChunk(playback->channel) == &playback->chunk && Mix_Playing(playback->channel))
    applyPan(playback->channel, transform.pan);
}

void AudioEngine::setGlobalTransform(const SoundTransform& transform) {
  global_ = transform;
  for (auto& entry : live_)
    if (entry.second->owner) Mix_VolumeChunk(&entry.second->chunk, volumeByte(entry.second->owner->transform_));
}

int AudioEngine::activeCount() {
  if (opened_) drain();
  return static_cast<int>(live_.size());
}

void AudioEngine::post(std::function<void()> fn) {
  if (fn) calls_.push_back(std::move(fn));
}

void AudioEngine::pump() {
  if (opened_) drain();
  if (calls_.empty() && completions_.empty()) return;
  auto calls = std::move(calls_);
  calls_.clear();
  auto completions = std::move(completions_);
  completions_.clear();
  std::size_t nextCall = 0;
  std::size_t nextCompletion = 0;
  try {
    while (nextCall < calls.size()) {
      auto fn = std::move(calls[nextCall++]);
      fn();
    }
    while (nextCompletion < completions.size()) {
      auto channel = std::move(completions[nextCompletion++]);
      channel->dispatchEvent(std::make_shared<events::Event>(events::Event::SOUND_COMPLETE));
    }
  } catch (...) {
    // A throwing listener must not swallow what is still to be delivered: it goes first next time.
    calls_.insert(calls_.begin(), std::make_move_iterator(calls.begin() + static_cast<std::ptrdiff_t>(nextCall)),
                  std::make_move_iterator(calls.end()));
    completions_.insert(completions_.begin(),
                        std::make_move_iterator(completions.begin() + static_cast<std::ptrdiff_t>(nextCompletion)),
                        std::make_move_iterator(completions.end()));
    throw;
  }
}

}  // namespace platform::media::detail

#undef Mix_Init
#undef Mix_OpenAudio
#undef Mix_AllocateChannels
#undef Mix_ChannelFinished
#undef Mix_QuerySpec
#undef Mix_LoadWAV_RW
#undef Mix_FreeChunk
#undef Mix_GetChunk
#undef Mix_SetPanning
#undef Mix_Playing
#undef Mix_PlayChannel
#undef Mix_HaltChannel
#undef Mix_VolumeChunk
