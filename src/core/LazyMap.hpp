#pragma once
// A std::map that takes the room of one pointer until its first entry: an entity carries several that most
// entities never fill, and a big level has hundreds of thousands of entities.
#include <map>
#include <memory>

namespace core {

template <class K, class V>
class LazyMap {
 public:
  using Map = std::map<K, V>;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  V& operator[](const K& key) { return made()[key]; }
  V& at(const K& key) { return made().at(key); }
  const V& at(const K& key) const { return view().at(key); }
  iterator find(const K& key) { return map_ ? map_->find(key) : none().end(); }
  const_iterator find(const K& key) const { return view().find(key); }
  iterator upper_bound(const K& key) { return map_ ? map_->upper_bound(key) : none().end(); }
  iterator begin() { return map_ ? map_->begin() : none().end(); }
  iterator end() { return map_ ? map_->end() : none().end(); }
  const_iterator begin() const { return view().begin(); }
  const_iterator end() const { return view().end(); }
  bool empty() const { return !map_ || map_->empty(); }
  std::size_t size() const { return map_ ? map_->size() : 0; }
  void clear() {
    if (map_) map_->clear();
  }
  std::size_t erase(const K& key) { return map_ ? map_->erase(key) : 0; }

 private:
  // Never destroyed and never filled: what an unmade map's iterators point into.
  static Map& none() {
    static Map& unmade = *new Map;
    return unmade;
  }
  const Map& view() const { return map_ ? *map_ : none(); }
  Map& made() {
    if (!map_) map_ = std::make_unique<Map>();
    return *map_;
  }
  std::unique_ptr<Map> map_;
};

}  // namespace core
