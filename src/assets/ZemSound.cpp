/*
 * Loads one sound, plays it on any number of channels at once and reports how loading and playback
 * end. load attaches two listeners; completion leads through onLoad to Ready and an AudioEvent, an
 * I/O error through onError and loadFailed to Failed and SOUND_FAILED. Each successful play adds a
 * channel to channels and the matching listener to completions_. playbackEnded removes one such
 * pair, stop removes them all, so the two lists must change together. The state decides whether
 * play and stop act or only trace.
 */
#include "assets/ZemSound.hpp"

#include <algorithm>

#include "base/events/AudioEvent.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundChannel.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/system/Trace.hpp"

namespace assets {

using platform::events::Event;
using platform::events::Listener;
using platform::media::SoundChannel;

const char* soundStateName(SoundState state) {
  switch (state) {
    case SoundState::Loading: return "Loading";
    case SoundState::Ready: return "Ready";
    case SoundState::Playing: return "Playing";
    case SoundState::Stopped: return "Stopped";
    case SoundState::Failed: return "Failed";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

ZemSound::ZemSound() : sound(std::make_shared<platform::media::Sound>()) {}

ZemSound::~ZemSound() {
  // Our load listeners hold no reference to us, but leave nothing behind on a sound that may live on.
  if (sound) removeListeners();
}

Listener ZemSound::loadListener() {
  // onLoad is overloaded, so the cast selects the version that takes an event.
  return Listener::method(this, static_cast<void (ZemSound::*)(Event&)>(&ZemSound::onLoad));
}

Listener ZemSound::errorListener() { return Listener::method(this, &ZemSound::onError); }

void ZemSound::load(const std::string& url) {
  state = SoundState::Loading;
  if (!sound) sound = std::make_shared<platform::media::Sound>();
  // Both listeners are attached before loading starts, so an event sent during the load call
  // itself is not missed.
  sound->addEventListener(platform::net::IOErrorEvent::IO_ERROR, errorListener());
  sound->addEventListener(Event::COMPLETE, loadListener());
  try {
    sound->load(url);
  } catch (const std::exception&) {
    TRACE("unable to load sound file:" + url);
  }
}

void ZemSound::play(bool loop, const std::optional<platform::media::SoundTransform>& transform, bool /*unused*/,
                    const platform::Dynamic& record) {
  // The state is empty before any load, and an empty optional equals neither value, so such a call
  // passes both guards.
  if (state == SoundState::Loading) {
    TRACE("Error - cannot play sound until load is complete");
    return;
  }
  if (state == SoundState::Failed) {
    TRACE("Error - cannot play missing sound file");
    return;
  }
  // The handler is kept in completions_, so a strong pointer in it would make the sound own itself
  // and never be freed.
  std::weak_ptr<ZemSound> weakSelf = std::static_pointer_cast<ZemSound>(weak_from_this().lock());
  Listener handler(Listener::Fn([weakSelf, record](Event& e) {
    if (auto self = weakSelf.lock()) {
      self->playbackEnded(e, record);
    } else {
      // The sound is gone, so there are no lists to tidy, but the caller is still told that
      // playback ended.
      record.field("callback").call({record.field("entity"), record.field("node")});
    }
  }));
  std::shared_ptr<SoundChannel> channel;
  if (sound) channel = sound->play(0, loop ? LOOP_COUNT : 0, transform ? &*transform : nullptr);
  // Without a channel nothing is recorded: the state stays as it was and the record's callback is
  // not called.
  if (!channel) {
    TRACE("failed to play sound, channel was null");
    return;
  }
  channel->addEventListener(Event::SOUND_COMPLETE, handler);
  channels.push_back(channel);
  completions_.push_back({channel, handler});
  state = SoundState::Playing;
}

void ZemSound::playbackEnded(Event& event, const platform::Dynamic& record) {
  // A finished channel is let go at once, so a sound played over and over does not hoard channels.
  if (auto channel = event.targetAs<SoundChannel>()) {
    // An expired entry locks to null and so cannot match the live channel.
    auto it = std::find_if(completions_.begin(), completions_.end(),
                           [&](const Completion& c) { return c.channel.lock() == channel; });
    if (it != completions_.end()) {
      channel->removeEventListener(Event::SOUND_COMPLETE, it->listener);
      completions_.erase(it);
    }
    channels.erase(std::remove(channels.begin(), channels.end(), channel), channels.end());
  }
  // Called after the lists are updated, so a callback that plays or stops this sound no longer
  // finds the ended channel in them.
  record.field("callback").call({record.field("entity"), record.field("node")});
}

void ZemSound::stop() {
  if (state != SoundState::Playing) {
    TRACE("sound not playing, won't stop");
    return;
  }
  for (const auto& channel : channels) {
    if (!channel) {
      TRACE("ERROR! can't find channel, can't stop :(");
      continue;
    }
    channel->stop();
  }
  // A stopped channel never completes: its listener can go.
  for (const auto& c : completions_)
    if (auto channel = c.channel.lock()) channel->removeEventListener(Event::SOUND_COMPLETE, c.listener);
  completions_.clear();
  state = SoundState::Stopped;
  channels.clear();
}

void ZemSound::updatePlayingVolume(double volume) {
  for (const auto& channel : channels) {
    if (!channel) continue;
    // This is a copy, so it must be set back on the channel; its fields other than volume are
    // kept.
    auto transform = channel->get_soundTransform();
    transform.volume = volume;
    channel->set_soundTransform(transform);
  }
}

void ZemSound::onLoad(Event&) { onLoad(); }

void ZemSound::onLoad() {
  // Only Loading advances to Ready; a completion arriving in another state leaves that state alone
  // but is still announced.
  if (state == SoundState::Loading) state = SoundState::Ready;
  dispatchEvent(std::make_shared<events::AudioEvent>(std::static_pointer_cast<ZemSound>(weak_from_this().lock())));
  removeListeners();
}

void ZemSound::onError(platform::net::IOErrorEvent& event) {
  TRACE("ERROR: Failed to load sound");
  TRACE(event.toString());
  TRACE(event.get_text());
  // Detached before the failure is announced, so a listener that calls load again keeps the
  // listeners that load attaches.
  removeListeners();
  loadFailed();
}

void ZemSound::loadFailed() {
  // Set before the dispatch, so listeners already see Failed and play refuses.
  state = SoundState::Failed;
  dispatchEvent(std::make_shared<Event>(SOUND_FAILED));
}

void ZemSound::removeListeners() {
  if (!sound) return;
  sound->removeEventListener(platform::net::IOErrorEvent::IO_ERROR, errorListener());
  sound->removeEventListener(Event::COMPLETE, loadListener());
}

}  // namespace assets
