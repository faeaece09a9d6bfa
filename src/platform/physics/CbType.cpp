/*
 * Tags bodies with callback types and tests a body's tags against the two sides of a listener.
 * Types are compared by pointer, so two CbType objects are never equal. CbTypeList holds a body's
 * tags in insertion order without duplicates, and OptionType::matches runs its include and exclude
 * lists against such a list.
 */
#include "platform/physics/CbType.hpp"

#include <algorithm>

#include "platform/physics/Engine.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

CbType::CbType() : id_(detail::nextId()) {}

const std::shared_ptr<CbType>& CbType::ANY_BODY() {
  // One shared instance, created on first use; matches recognises it by its address.
  static const std::shared_ptr<CbType> any = std::make_shared<CbType>();
  return any;
}

std::string CbType::toString() const {
  if (this == ANY_BODY().get()) return "CbType#ANY_BODY";
  return "CbType#" + std::to_string(id_);
}

bool CbTypeList::add(const CbTypePtr& type) {
  if (!type) throw PhysicsError("Error: Cannot add null to a CbTypeList");
  if (has(type)) return false;
  types_.push_back(type);
  return true;
}

bool CbTypeList::remove(const CbTypePtr& type) {
  auto it = std::find(types_.begin(), types_.end(), type);
  if (it == types_.end()) return false;
  types_.erase(it);
  return true;
}

bool CbTypeList::has(const CbTypePtr& type) const {
  // Null is never found, so callers may pass it without a check.
  return type && std::find(types_.begin(), types_.end(), type) != types_.end();
}

bool CbTypeList::hasId(std::uint64_t id) const {
  for (const auto& t : types_)
    if (t->get_id() == id) return true;
  return false;
}

OptionType::OptionType(CbTypePtr type) {
  // A null type here gives an empty option, which matches no body, whereas including throws on
  // null.
  if (type) including(type);
}

OptionType::OptionType(std::initializer_list<CbTypePtr> includes) {
  for (const auto& t : includes)
    if (t) including(t);
}

OptionType& OptionType::including(const CbTypePtr& type) {
  if (!type) throw PhysicsError("Error: Cannot include null in an OptionType");
  if (std::find(includes_.begin(), includes_.end(), type) == includes_.end()) includes_.push_back(type);
  // ANY_BODY is not listed in a body's types, so a search would miss it; the flag stands in for
  // it.
  if (type == CbType::ANY_BODY()) any_ = true;
  return *this;
}

OptionType& OptionType::excluding(const CbTypePtr& type) {
  if (!type) throw PhysicsError("Error: Cannot exclude null from an OptionType");
  if (std::find(excludes_.begin(), excludes_.end(), type) == excludes_.end()) excludes_.push_back(type);
  return *this;
}

bool OptionType::matches(const CbTypeList& types) const {
  // Excludes are tested first and win over any include; excluding ANY_BODY therefore matches
  // nothing.
  for (const auto& e : excludes_)
    if (e == CbType::ANY_BODY() || types.has(e)) return false;
  if (any_) return true;
  for (const auto& i : includes_)
    if (types.has(i)) return true;
  return false;
}

std::string OptionType::toString() const {
  std::string out = "{";
  for (const auto& i : includes_) out += " +" + i->toString();
  for (const auto& e : excludes_) out += " -" + e->toString();
  return out + " }";
}

}  // namespace platform::physics
