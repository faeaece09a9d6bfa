// Maps with text, integer, object and enum keys, in the order their keys were first set.
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Release.hpp"

namespace platform::dynamic {

namespace {
struct KeyHash {
  MapKeys kind;
  std::size_t operator()(const Dynamic& key) const {
    switch (kind) {
      case MapKeys::Int: return std::hash<std::int32_t>{}(key.asInt());
      case MapKeys::Enum: return key.asEnum()->hash();
      case MapKeys::Text:
      case MapKeys::Object:
        if (const std::string* text = key.textPtr()) return std::hash<std::string>{}(*text);
        return std::hash<const void*>{}(key.identity());
    }
    return 0;
  }
};

struct KeyEqual {
  MapKeys kind;
  bool operator()(const Dynamic& a, const Dynamic& b) const {
    switch (kind) {
      case MapKeys::Int: return a.asInt() == b.asInt();
      case MapKeys::Enum: return DynamicEnum::equal(*a.asEnum(), *b.asEnum());
      case MapKeys::Text:
      case MapKeys::Object: {
        const std::string* ta = a.textPtr();
        const std::string* tb = b.textPtr();
        if (ta || tb) return ta && tb && *ta == *tb;
        return a.identity() == b.identity();
      }
    }
    return false;
  }
};

const char* keysName(MapKeys kind) {
  switch (kind) {
    case MapKeys::Text: return "text";
    case MapKeys::Int: return "integer";
    case MapKeys::Object: return "object";
    case MapKeys::Enum: return "enum";
  }
  return "?";
}
}  // namespace

// Positions into the entries, open-addressed by the keys' hashes: the index holds no second reference to a key,
// so the cycle collector, which counts the entries, sees every reference the map holds. A probe compares the
// kept hash before it looks at an entry, so a look-up reads one slot and one entry in the common case.
struct DynamicMap::Index {
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t at = kEmpty;  // the entry's position + 1
  };
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kGone = ~std::uint32_t{0};  // a removed entry's slot, which probes pass over
  static constexpr std::size_t kFirst = 16;
  std::vector<Slot> slots;  // a power of two, at most three quarters used or gone
  std::size_t used = 0;
  int shift = 64;

  static std::uint64_t spread(std::size_t hash) { return static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull; }
  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift); }
  std::size_t next(std::size_t i) const { return (i + 1) & (slots.size() - 1); }

  // The entry of an equal key, or npos.
  template <class Equal>
  std::size_t find(std::uint64_t hash, Equal&& equal) const {
    if (slots.empty()) return std::string::npos;
    for (std::size_t i = home(hash);; i = next(i)) {
      const Slot& s = slots[i];
      if (s.at == kEmpty) return std::string::npos;
      if (s.at != kGone && s.hash == hash && equal(s.at - 1)) return s.at - 1;
    }
  }
  // An entry whose key is not here yet.
  void insert(std::uint64_t hash, std::size_t at) {
    for (std::size_t i = home(hash);; i = next(i)) {
      Slot& s = slots[i];
      if (s.at == kEmpty) ++used;
      if (s.at == kEmpty || s.at == kGone) {
        s = {hash, static_cast<std::uint32_t>(at + 1)};
        return;
      }
    }
  }
  void erase(std::uint64_t hash, std::size_t at) {
    for (std::size_t i = home(hash);; i = next(i)) {
      Slot& s = slots[i];
      if (s.at == kEmpty) return;
      if (s.at == at + 1) {
        s.at = kGone;
        return;
      }
    }
  }
  bool full() const { return (used + 1) * 4 > slots.size() * 3; }
  void reset(std::size_t live) {
    std::size_t size = kFirst;
    while (size < live * 2) size *= 2;
    slots.assign(size, Slot{});
    used = 0;
    shift = 64 - std::countr_zero(size);
  }
  void clear() {
    slots.clear();
    used = 0;
    shift = 64;
  }
};

DynamicMap::DynamicMap(MapKeys kind) : Container(Type::Map), kind_(kind), index_(std::make_unique<Index>()) {}
DynamicMap::~DynamicMap() {
  if (entries_.empty()) return;
  detail::Release::contents([this] { entries_.clear(); },
                            [this](auto&& hand) {
                              for (auto& [key, value] : entries_) {
                                hand(key);
                                hand(value);
                              }
                            });
}

bool DynamicMap::accepts(const Dynamic& key) const {
  switch (kind_) {
    case MapKeys::Text: return key.isText();
    case MapKeys::Int: return key.isNumber();
    case MapKeys::Enum: return key.isEnum();
    case MapKeys::Object: return key.isText() || key.identity() != nullptr;
  }
  return false;
}

// An integer map takes any number as its integer value, so 300.0 and 300 are the same key.
Dynamic DynamicMap::normalise(const Dynamic& key) const {
  if (kind_ == MapKeys::Int && key.isFloat()) return Dynamic(key.toInt());
  return key;
}

std::uint64_t DynamicMap::hashOf(const Dynamic& key) const { return Index::spread(KeyHash{kind_}(key)); }

std::size_t DynamicMap::find(const Dynamic& key) const {
  if (!accepts(key)) return std::string::npos;
  auto look = [&](const Dynamic& k) {
    return index_->find(hashOf(k), [&](std::size_t at) { return KeyEqual{kind_}(k, entries_[at].first); });
  };
  return kind_ == MapKeys::Int && key.isFloat() ? look(normalise(key)) : look(key);
}

Dynamic DynamicMap::get(const Dynamic& key) const {
  std::size_t at = find(key);
  return at != std::string::npos ? entries_[at].second : Dynamic();
}

bool DynamicMap::exists(const Dynamic& key) const { return find(key) != std::string::npos; }

void DynamicMap::set(const Dynamic& key, Dynamic value) {
  if (!accepts(key))
    throw ValueError("Invalid key for a map of " + std::string(keysName(kind_)) + " keys: " +
                     Dynamic::kindName(key.kind()));
  if (std::size_t at = find(key); at != std::string::npos) {
    entries_[at].second = std::move(value);
    return;
  }
  if (live_ >= Dynamic::kMaxLength) throw ValueError("Map too large");
  entries_.emplace_back(normalise(key), std::move(value));
  ++live_;
  if (index_->slots.empty() || index_->full()) {
    reindex();
  } else {
    index_->insert(hashOf(entries_.back().first), entries_.size() - 1);
  }
}

bool DynamicMap::remove(const Dynamic& key) {
  std::size_t at = find(key);
  if (at == std::string::npos) return false;
  index_->erase(hashOf(entries_[at].first), at);
  // Moved out first: the removed key or value may be the last holder of something whose end reads this map.
  auto removed = std::move(entries_[at]);
  entries_[at] = {};
  --live_;
  if (entries_.size() > 16 && live_ < entries_.size() / 2) compact();
  return true;
}

void DynamicMap::reindex() {
  index_->reset(live_);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].first.isNull()) index_->insert(hashOf(entries_[i].first), i);
}

void DynamicMap::compact() {
  std::vector<std::pair<Dynamic, Dynamic>> kept;
  kept.reserve(live_);
  for (auto& entry : entries_)
    if (!entry.first.isNull()) kept.push_back(std::move(entry));
  entries_ = std::move(kept);
  reindex();
}

std::vector<Dynamic> DynamicMap::keys() const {
  std::vector<Dynamic> out;
  out.reserve(live_);
  for (const auto& entry : entries_)
    if (!entry.first.isNull()) out.push_back(entry.first);
  return out;
}

std::vector<Dynamic> DynamicMap::values() const {
  std::vector<Dynamic> out;
  out.reserve(live_);
  for (const auto& entry : entries_)
    if (!entry.first.isNull()) out.push_back(entry.second);
  return out;
}

void DynamicMap::clear() {
  index_->clear();
  auto old = std::move(entries_);
  entries_.clear();
  live_ = 0;
}

}  // namespace platform::dynamic
