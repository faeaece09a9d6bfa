// Maps with text, integer, object and enum keys, in the order their keys were first set.
#include <functional>
#include <string>
#include <unordered_set>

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

// Positions into the entries, hashed by the keys there: the index holds no second reference to a key, so the
// cycle collector, which counts the entries, sees every reference the map holds.
struct DynamicMap::Index {
  struct Hash {
    using is_transparent = void;
    const DynamicMap* map;
    std::size_t operator()(std::size_t at) const { return KeyHash{map->kind_}(map->entries_[at].first); }
    std::size_t operator()(const Dynamic& key) const { return KeyHash{map->kind_}(key); }
  };
  struct Equal {
    using is_transparent = void;
    const DynamicMap* map;
    const Dynamic& key(std::size_t at) const { return map->entries_[at].first; }
    bool operator()(std::size_t a, std::size_t b) const { return a == b || KeyEqual{map->kind_}(key(a), key(b)); }
    bool operator()(const Dynamic& k, std::size_t at) const { return KeyEqual{map->kind_}(k, key(at)); }
    bool operator()(std::size_t at, const Dynamic& k) const { return KeyEqual{map->kind_}(key(at), k); }
  };
  explicit Index(const DynamicMap* map) : positions(16, Hash{map}, Equal{map}) {}
  std::unordered_set<std::size_t, Hash, Equal> positions;
};

DynamicMap::DynamicMap(MapKeys kind) : Container(Type::Map), kind_(kind), index_(std::make_unique<Index>(this)) {}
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

const std::size_t* DynamicMap::find(const Dynamic& key) const {
  if (!accepts(key)) return nullptr;
  auto it = index_->positions.find(normalise(key));
  return it == index_->positions.end() ? nullptr : &*it;
}

Dynamic DynamicMap::get(const Dynamic& key) const {
  const std::size_t* at = find(key);
  return at ? entries_[*at].second : Dynamic();
}

bool DynamicMap::exists(const Dynamic& key) const { return find(key) != nullptr; }

void DynamicMap::set(const Dynamic& key, Dynamic value) {
  if (!accepts(key))
    throw ValueError("Invalid key for a map of " + std::string(keysName(kind_)) + " keys: " +
                     Dynamic::kindName(key.kind()));
  if (const std::size_t* at = find(key)) {
    entries_[*at].second = std::move(value);
    return;
  }
  if (live_ >= Dynamic::kMaxLength) throw ValueError("Map too large");
  entries_.emplace_back(normalise(key), std::move(value));
  index_->positions.insert(entries_.size() - 1);
  ++live_;
}

bool DynamicMap::remove(const Dynamic& key) {
  if (!accepts(key)) return false;
  auto it = index_->positions.find(normalise(key));
  if (it == index_->positions.end()) return false;
  std::size_t at = *it;
  index_->positions.erase(it);
  // Moved out first: the removed key or value may be the last holder of something whose end reads this map.
  auto removed = std::move(entries_[at]);
  entries_[at] = {};
  --live_;
  if (entries_.size() > 16 && live_ < entries_.size() / 2) compact();
  return true;
}

void DynamicMap::compact() {
  index_->positions.clear();
  std::vector<std::pair<Dynamic, Dynamic>> kept;
  kept.reserve(live_);
  for (auto& entry : entries_)
    if (!entry.first.isNull()) kept.push_back(std::move(entry));
  entries_ = std::move(kept);
  for (std::size_t i = 0; i < entries_.size(); ++i) index_->positions.insert(i);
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
  index_->positions.clear();
  auto old = std::move(entries_);
  entries_.clear();
  live_ = 0;
}

}  // namespace platform::dynamic
