/*
 * Plays, stops and sets the volume of one configured sound separately for each entity. The setters
 * settle which kind of source is in use, and a play signal turns that into a path, fetches the
 * sound from the world's library and starts it, or waits if it is still loading. The states map
 * ties an entity to its sound and volume, and a volume signal may create the entry before any
 * play. The end of a playback comes back through a callback to the "done" output. Listeners and
 * callbacks hold the block and the entity weakly, so neither is kept alive by a sound.
 */
#include "logic/components/SoundEffect.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "assets/SoundLibrary.hpp"
#include "assets/SoundNames.hpp"
#include "assets/ZemSound.hpp"
#include "base/events/AudioEvent.hpp"
#include "core/Entity.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::components {

namespace {

REGISTER_NODE("logic.components.SoundEffect", SoundEffect)

std::string soundEffectText(const std::optional<std::string>& v) { return v ? *v : "null"; }

std::shared_ptr<assets::SoundLibrary> soundEffectLibrary() {
  // Null without a world; callers have to check.
  const auto& world = game::World::_instance;
  return world ? world->soundLib : nullptr;
}

}  // namespace

SoundEffect::SoundEffect(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "SoundEffect", .iconName = "speaker.png", .inputCount = 3, .outputCount = 4,
                     .inputNames = {"play", "stop", "volume"}, .outputNames = {"play", "stop", "vol.", "done"},
                     .passIndices = {true, true, true}}) {
  serializable(record, {"sound", "loop", "volume", "url", "soundName", "soundURL"});
}

// The sounds can outlive the block, so its load listeners are taken off them here.
SoundEffect::~SoundEffect() { dropWaits(); }

const NodePropertyTable& SoundEffect::properties() const {
  // The accessors run the setters, so assigning a property by name also settles the sound type,
  // the status and the transform.
  static const NodePropertyTable table = PropertyTable<SoundEffect>(Node::baseProperties())
                                             .accessor("sound", &SoundEffect::get_sound, &SoundEffect::set_sound)
                                             .flag("loop", &SoundEffect::loop)
                                             .accessor("volume", &SoundEffect::get_volume, &SoundEffect::set_volume)
                                             .accessor("url", &SoundEffect::get_url, &SoundEffect::set_url)
                                             .accessor("soundName", &SoundEffect::get_soundName,
                                                       &SoundEffect::set_soundName)
                                             .accessor("soundURL", &SoundEffect::get_soundURL,
                                                       &SoundEffect::set_soundURL)
                                             .table();
  return table;
}

// --- settings: the last one set decides the kind of sound ---

std::int32_t SoundEffect::set_volume(std::int32_t v) {
  _volume = v;
  // The setting is a percentage and the transform takes a fraction: 50 becomes 0.5. Entities that
  // already have a state keep the volume stored there.
  transform.volume = _volume / 100.0;
  return v;
}

std::optional<std::string> SoundEffect::set_sound(const std::optional<std::string>& v) {
  TRACE("set legacy sound tag: " + soundEffectText(v));
  _sound = v;
  // Clearing the tag leaves the type alone, because the other setters clear it while choosing a
  // type of their own.
  if (v) soundType = assets::SoundType::Legacy;
  return v;
}

std::optional<std::string> SoundEffect::set_url(const std::optional<std::string>& v) {
  TRACE("set new S3 url: " + soundEffectText(v));
  _url = v;
  // Only a real value clears the other sources. That ends the mutual calls: set_soundName clears
  // the url through here, and the empty url must not clear the name in return.
  if (v) {
    set_sound(std::nullopt);
    set_soundName(std::nullopt);
    set_soundURL(std::nullopt);
    // Has to follow set_soundName, which empties the status when given none.
    set_status(v);
    soundType = assets::SoundType::URL;
  }
  return v;
}

std::optional<std::string> SoundEffect::set_soundName(const std::optional<std::string>& v) {
  _soundName = v;
  // Returns before the other sources are touched, so set_url can clear the name without losing the
  // url it has just stored.
  if (!v) {
    set_status(std::string());
    return v;
  }
  TRACE("determine sound type from name:" + *v);
  // The user prefix in the name decides between a built-in and an uploaded sound; for an upload
  // the status shows the name without it.
  if (!assets::SoundNames::getUserPrefix(*v)) {
    TRACE("This is a built in S3 url");
    soundType = assets::SoundType::S3;
    set_status(v);
  } else {
    TRACE("This is an uploaded S3 url");
    soundType = assets::SoundType::Upload;
    set_status(assets::SoundNames::stripUserPrefix(*v));
  }
  set_sound(std::nullopt);
  set_url(std::nullopt);
  return v;
}

// Leaves soundType as it is: the type comes from the name, and this value supplies the path for
// built-in and uploaded sounds alike. An empty text is stored but clears nothing.
std::optional<std::string> SoundEffect::set_soundURL(const std::optional<std::string>& v) {
  _soundURL = v;
  if (v && !v->empty()) {
    set_url(std::nullopt);
    set_sound(std::nullopt);
  }
  return v;
}

std::string SoundEffect::soundText() const {
  return "[SoundEffect Node] name:'" + soundEffectText(_soundName) + "' soundUrl:'" + soundEffectText(_soundURL) +
         "' url:'" + soundEffectText(_url) + "' v:'" + std::to_string(_volume) + "' loop:'" +
         (loop ? "true" : "false") + "' sound:'" + soundEffectText(_sound) + "'";
}

void SoundEffect::validate() {
  errorMessage = std::nullopt;
  // Having no url is no error, since the sound may come from another source.
  if (!_url || _url->empty()) return;
  if (!_url->starts_with("http")) errorMessage = "URL must start with 'http:' or 'https:'.";
  std::string lower = *_url;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can have for non-ASCII text.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The text is searched anywhere and in any case, so "song.MP3?v=2" passes. This test runs last,
  // so its message replaces the other one when both fail.
  if (lower.find(".mp3") == std::string::npos) errorMessage = "URL must point to an .MP3 file";
}

// --- signals ---

void SoundEffect::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The three inputs work on per-entity state and need a live entity; any other index goes
  // straight to the outputs.
  if (index >= 0 && index <= 2 && (!entity || entity->get_cleaned())) {
    TRACE("ERROR: sound signal without a live entity at " + soundText() + "; skipped");
    endProfile();
    return;
  }
  if (index == 0) {
    TRACE("play " + soundText());
    std::string path;
    if (soundType == assets::SoundType::Legacy)
      path = assets::SoundLibrary::pathTo(soundEffectText(_sound), soundType);
    else if (soundType == assets::SoundType::S3 || soundType == assets::SoundType::Upload)
      path = assets::SoundLibrary::pathTo(soundEffectText(_soundURL), soundType);
    else
      path = soundEffectText(_url);
    const auto library = soundEffectLibrary();
    const auto snd = library ? library->get(path, loop, soundType) : nullptr;
    if (!snd) TRACE("ERROR: no sound library to play " + path);
    auto it = states.find(entity);
    // An existing entry comes from an earlier volume or play signal, and its volume wins over the
    // setting. With the block at 100, a volume signal of 40 before the play makes it start at 0.4.
    if (it != states.end()) {
      it->second.fSound = snd;
      TRACE("pending state found! volume:" + platform::system::num::numberToString(it->second.volume));
    } else {
      TRACE("no pending state!");
      it = states.insert_or_assign(entity, State{snd, _volume / 100.0}).first;
    }
    const double volume = it->second.volume;
    transform.volume = volume;
    TRACE("playback using stored volume:" + platform::system::num::numberToString(volume));
    joinNodeRefs(entity);
    if (snd) {
      // A sound still loading is started by its listener later; the signal itself goes on to the
      // "play" output without waiting.
      if (snd->state == assets::SoundState::Loading)
        waitForLoad(entity, snd, volume);
      else
        play(entity, snd, volume);
    }
  } else if (index == 1) {
    TRACE("stop " + soundText());
    const auto it = states.find(entity);
    if (it != states.end()) {
      if (it->second.fSound) {
        it->second.fSound->stop();
        it->second.fSound = nullptr;
      }
      // An entry whose volume equals the block's setting holds nothing more once the sound is
      // stopped. One with its own volume stays, so the next play uses it again.
      if (it->second.volume == _volume / 100.0) states.erase(it);
    } else {
      TRACE("ERROR: unable to stop sound '" + soundEffectText(_sound) + "' - channel not found");
    }
  } else if (index == 2) {
    // Refused before anything is stored, and not passed on to "vol." either.
    if (num && std::isinf(*num)) {
      TRACE("ERROR: sound volume must be a finite number; skipped");
      endProfile();
      return;
    }
    const double v = numberOf(num) / 100;
    const auto it = states.find(entity);
    // Without an entry the volume is kept with no sound attached, ready for the first play. With
    // one, a sound that is already attached is adjusted at once.
    if (it == states.end()) {
      TRACE("Update volume for **uninitialized** fSound:" + platform::system::num::numberToString(v));
      states.insert_or_assign(entity, State{nullptr, v});
    } else {
      TRACE("Update volume for **playing** fSound:" + platform::system::num::numberToString(v));
      it->second.volume = v;
      if (it->second.fSound) it->second.fSound->updatePlayingVolume(v);
    }
  }
  // The first three outputs mirror the inputs by index; "done", index 3, fires from
  // onPlaybackComplete instead.
  evaluateOutputs(entity, index, num, str, list);
}

void SoundEffect::play(const EntityPtr& entity, const std::shared_ptr<assets::ZemSound>& sound, double volume) {
  // All entities of this block share the one transform, so it is set again right before each
  // start; another entity may have changed it since, for example while this sound was loading.
  transform.volume = volume;
  std::weak_ptr<Node> weakSelf = weak_from_this();
  std::weak_ptr<core::Entity> weakEntity = entity;
  // The record holds the block and entity weakly: a playback may outlive both.
  auto callback = platform::Dynamic::function([weakSelf, weakEntity](const std::vector<platform::Dynamic>&) {
    auto self = std::static_pointer_cast<SoundEffect>(weakSelf.lock());
    auto e = weakEntity.lock();
    if (self && e) self->onPlaybackComplete(e);
    return platform::Dynamic();
  });
  sound->play(loop, transform, false,
              platform::Dynamic::record({{"entity", entity->get_id()}, {"node", get_id()}, {"callback", callback}}));
}

void SoundEffect::waitForLoad(const EntityPtr& entity, const std::shared_ptr<assets::ZemSound>& sound,
                              double volume) {
  auto wait = std::make_shared<Wait>();
  wait->sound = sound;
  // The listeners are stored inside the wait, so a strong pointer captured in them would form a
  // cycle and keep it alive for good. waits_ is the owner.
  std::weak_ptr<Wait> weakWait = wait;
  std::weak_ptr<Node> weakSelf = weak_from_this();
  std::weak_ptr<core::Entity> weakEntity = entity;
  wait->loaded = platform::events::Listener([weakSelf, weakWait, weakEntity, volume](platform::events::Event&) {
    auto self = std::static_pointer_cast<SoundEffect>(weakSelf.lock());
    auto w = weakWait.lock();
    if (!self || !w) return;
    auto snd = w->sound.lock();
    // Ends the wait before playing, so a repeated load event cannot start the sound twice. The
    // local pointer w keeps the wait alive while its entry in waits_ is erased.
    self->endWait(w);
    auto e = weakEntity.lock();
    // The entity may have been cleaned up while the sound loaded, so it is checked again here.
    if (snd && e && !e->get_cleaned() && snd->state == assets::SoundState::Ready) self->play(e, snd, volume);
  });
  wait->failed = platform::events::Listener([weakSelf, weakWait](platform::events::Event&) {
    auto self = std::static_pointer_cast<SoundEffect>(weakSelf.lock());
    auto w = weakWait.lock();
    if (!self || !w) return;
    self->endWait(w);
    TRACE("ERROR: sound failed to load; the waiting play is dropped: " + self->soundText());
  });
  // Whichever event comes first ends the wait and takes off both listeners.
  sound->addEventListener(events::AudioEvent::SOUND_LOADED, wait->loaded);
  sound->addEventListener(assets::ZemSound::SOUND_FAILED, wait->failed);
  waits_.push_back(std::move(wait));
}

void SoundEffect::endWait(const std::shared_ptr<Wait>& wait) {
  // If the sound is already gone there is nothing to detach, but the entry is still removed from
  // waits_.
  if (auto snd = wait->sound.lock()) {
    snd->removeEventListener(events::AudioEvent::SOUND_LOADED, wait->loaded);
    snd->removeEventListener(assets::ZemSound::SOUND_FAILED, wait->failed);
  }
  std::erase(waits_, wait);
}

void SoundEffect::dropWaits() {
  // Works on a copy because endWait erases from waits_, which would invalidate an iterator over
  // it.
  const auto waits = waits_;
  for (const auto& w : waits) endWait(w);
}

void SoundEffect::onPlaybackComplete(const EntityPtr& entity) {
  TRACE("sound complete, add context");
  // Output 3 is "done"; it goes through defer rather than firing directly inside the sound's
  // callback.
  defer(entity, 3, 1.0);
}

// --- life cycle ---

void SoundEffect::onDespawn(const EntityPtr& entity) {
  // The test avoids the error trace that resetEntity writes for an entity without a state, which
  // is normal for one that never received a signal.
  if (states.contains(entity)) resetEntity(entity);
  states.erase(entity);
}

void SoundEffect::reset(bool flag) {
  // Collected first because resetEntity erases from states, which must not happen while the map is
  // being walked. Entities that cannot be reset keep their state and their sound.
  std::vector<EntityPtr> owners;
  for (const auto& [weak, state] : states)
    if (auto e = weak.lock(); e && e->get_canReset()) owners.push_back(std::move(e));
  for (const auto& e : owners) resetEntity(e);
  // Entries of entities that are gone can never be asked for again.
  std::erase_if(states, [](const auto& entry) { return entry.first.expired(); });
  Node::reset(flag);
}

void SoundEffect::resetEntity(const EntityPtr& entity) {
  const auto it = states.find(entity);
  if (it == states.end()) {
    TRACE("ERROR! missing channel data for sound - unable to stop sound on entity" +
          (entity ? entity->toString() : std::string("null")));
    return;
  }
  TRACE("reset sound:" + soundEffectText(_url ? _url : _sound));
  // The sound has to be stopped before the entry goes, because the entry is where this block finds
  // it.
  if (it->second.fSound) it->second.fSound->stop();
  states.erase(it);
}

void SoundEffect::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  if (auto library = soundEffectLibrary()) library->stopPreview();
  // Without this, a sound that finishes loading after the cleanup could still start playing.
  dropWaits();
  Node::cleanup(nodeList, linkList);
}

}  // namespace logic::components
