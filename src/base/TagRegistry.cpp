/*
 * Tracks the class names and, for each class id, the animation names in use, and finds free
 * variants of taken names. Registering and searching are separate steps: findNewName only reads
 * the set it is given, so a caller registers the result before it searches for the next name, or
 * the same name may come back twice. One shared registry is made on first use and dropped by the
 * resets.
 */
#include "base/TagRegistry.hpp"

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace util {

std::shared_ptr<TagRegistry> TagRegistry::instance_;

namespace {
const platform::system::ResetRegistration resetOfTagRegistry{"util::TagRegistry", &TagRegistry::resetInstance};
}  // namespace

// The reference is to the static pointer itself, so after resetInstance it reads null until the
// next call here; copy the shared_ptr to hold on to a registry.
const std::shared_ptr<TagRegistry>& TagRegistry::get_instance() {
  if (!instance_) instance_ = std::make_shared<TagRegistry>();
  return instance_;
}

void TagRegistry::resetInstance() { instance_.reset(); }

void TagRegistry::registerClass(const std::string& name) { eClasses[name] = true; }

void TagRegistry::unregisterClass(const std::string& name) { eClasses.erase(name); }

// Being in the map is what counts; the stored bool is not looked at.
bool TagRegistry::isClassRegistered(const std::string& name) const { return eClasses.count(name) > 0; }

void TagRegistry::registerAnimation(std::int32_t classId, const std::string& name) {
  animations[classId][name] = true;
}

void TagRegistry::unregisterAnimation(std::int32_t classId, const std::string& name) {
  // Looked up with find, because indexing would add an empty set for an unknown class.
  auto it = animations.find(classId);
  if (it != animations.end()) it->second.erase(name);
}

void TagRegistry::unregisterAnimations(std::int32_t classId) { animations.erase(classId); }

bool TagRegistry::isAnimationRegistered(std::int32_t classId, const std::string& name) const {
  auto it = animations.find(classId);
  return it != animations.end() && it->second.count(name) > 0;
}

namespace {

// The decimal text of a digit run plus one, at any length: a number beyond 32 bits still counts up, so the
// search for a free name always moves on.
std::string incrementDecimal(std::string digits) {
  // Trailing nines turn to zeros and the digit before them goes up: "199" gives "200". When all
  // are nines, k ends at -1 and a leading 1 is added: "99" gives "100".
  int k = static_cast<int>(digits.size()) - 1;
  while (k >= 0 && digits[k] == '9') digits[k--] = '0';
  if (k < 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[k];
  return digits;
}

// The text to find must not be empty, or the search would never advance. Scanning resumes after
// each hit, so replaced text is not searched again.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// Where the first "-<digits>" of a name has its digits, or npos.
std::size_t numberAfterDash(const std::string& name) {
  // A dash without a digit after it is passed over: in "big-red-3" the number starts at the 3.
  for (std::size_t dash = name.find('-'); dash != std::string::npos; dash = name.find('-', dash + 1))
    if (dash + 1 < name.size() && name[dash + 1] >= '0' && name[dash + 1] <= '9') return dash + 1;
  return std::string::npos;
}

}  // namespace

std::string TagRegistry::findNewName(std::string name, const NameSet& taken) {
  while (taken.count(name) > 0) {
    TRACE("Duplicate name '" + name + "' found, fixing..");
    const std::size_t start = numberAfterDash(name);
    if (start != std::string::npos) {
      std::size_t end = start;
      while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
      // The number as its decimal text: leading zeros dropped, so "07" counts as 7 and the zero stays.
      const std::size_t first = name.find_first_not_of('0', start);
      // With nothing but zeros after the dash, no other digit is found before the end, and a
      // single "0" is counted up to "1".
      const std::string n = first >= end ? "0" : name.substr(first, end - first);
      const std::string next = incrementDecimal(n);
      TRACE(n);
      TRACE(name);
      TRACE("old:" + n + " new:" + next);
      name = replaceAll(name, n, next);
      TRACE(name);
    } else {
      // Numbering starts at 2, the unnumbered name being the first. If "hero-2" is taken too, the
      // next pass finds its number and tries "hero-3".
      name += "-2";
      TRACE("no match found, new name:" + name);
    }
    TRACE("Trying:" + name);
  }
  return name;
}

void TagRegistry::dumpTags(const NameSet& map) {
  TRACE("-- DUMP TAGS --");
  for (const auto& [tag, used] : map) {
    (void)used;
    TRACE("tag:" + tag);
  }
}

}  // namespace util
