#pragma once
// Callback types tag bodies so that listeners can name the pairs they want to hear about.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace platform::physics {

class Body;

class CbType {
 public:
  CbType();
  CbType(const CbType&) = delete;
  CbType& operator=(const CbType&) = delete;

  // Carried by every body without being listed in its cbTypes.
  static const std::shared_ptr<CbType>& ANY_BODY();

  std::uint64_t get_id() const { return id_; }
  std::string toString() const;

 private:
  std::uint64_t id_;
};

using CbTypePtr = std::shared_ptr<CbType>;

// The callback types of a body: a set that keeps the order in which types were added.
class CbTypeList {
 public:
  // Appends the type unless it is already there; false when nothing changed. A null type is refused
  // (PhysicsError).
  bool add(const CbTypePtr& type);
  bool remove(const CbTypePtr& type);
  bool has(const CbTypePtr& type) const;
  bool hasId(std::uint64_t id) const;
  void clear() { types_.clear(); }
  std::size_t size() const { return types_.size(); }
  bool empty() const { return types_.empty(); }
  const CbTypePtr& at(std::size_t i) const { return types_.at(i); }
  auto begin() const { return types_.begin(); }
  auto end() const { return types_.end(); }

 private:
  std::vector<CbTypePtr> types_;
};

// The side of a listener: a body matches when it carries at least one included type and no excluded one.
// ANY_BODY among the includes matches every body.
class OptionType {
 public:
  OptionType() = default;
  OptionType(CbTypePtr type);  // NOLINT: a single type converts implicitly, as listeners are usually written
  OptionType(std::initializer_list<CbTypePtr> includes);

  OptionType& including(const CbTypePtr& type);
  OptionType& excluding(const CbTypePtr& type);
  const std::vector<CbTypePtr>& get_includes() const { return includes_; }
  const std::vector<CbTypePtr>& get_excludes() const { return excludes_; }

  bool matches(const CbTypeList& types) const;
  std::string toString() const;

 private:
  std::vector<CbTypePtr> includes_;
  std::vector<CbTypePtr> excludes_;
  bool any_ = false;
};

}  // namespace platform::physics
