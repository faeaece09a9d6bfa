/*
 * Implements the tagged value that scripts work with, where numbers and flags sit inline and
 * texts, lists, objects, functions and enum values are shared nodes behind counted references.
 * Typed reads look into the tagged storage and fall back to a default or null on another kind,
 * while writes to fields and items change the shared node and so show through each alias. Objects
 * keep their fields in a vector, and a name index and a layout id must stay in step with it.
 * Container destructors pass their contents to detail::Release. Printing, deep comparison and enum
 * comparison are recursive walks bounded by kMaxDepth, and the first two also carry the path of
 * open containers so that cycles end.
 */
#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Release.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/dynamic/Meter.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace platform::dynamic {

namespace num = platform::system::num;

namespace {

// Script values come and go in bursts, every frame. By default the C library hands freed memory at the top of its
// heap back to the system and serves large blocks (a list of 100,000 values) by mapping fresh pages, so every
// burst faults each page in again, which costs more than the script itself. Freed memory stays in the process.
[[maybe_unused]] const bool kAllocatorKeepsMemory = [] {
  // Blocks under 32 MiB come from the heap instead of a mapping of their own. A list of 100,000
  // values at 16 bytes each is about 1.6 MB, far below that.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // The free top of the heap goes back to the system only once it exceeds 256 MiB.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // The constant exists so that the lambda runs during static initialisation; the value itself
  // carries no meaning.
  return true;
}();
// Objects and lists can hold themselves; printing and deep comparison stop at this depth.
constexpr int kMaxDepth = 512;

// is_transparent, together with std::equal_to<>, lets the index be searched with a string_view
// without building a std::string for each look-up. The standard makes a string and a view of the
// same characters hash alike, which this relies on.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Eleven fields are still scanned one by one; the twelfth brings the index, and falling back to
// eleven by a removal drops it.
constexpr std::size_t kIndexThreshold = 12;
}  // namespace

// Release gets two ways to deal with the items, emptying the list at once or taking each item by
// hand. Both lambdas capture this, so they may only run while this body does, before the vector
// base is destroyed. An empty list skips the call.
DynamicList::~DynamicList() {
  if (empty()) return;
  detail::Release::contents([this] { clear(); },
                            [this](auto&& hand) {
                              for (Dynamic& item : *this) hand(item);
                            });
}

// A polynomial hash in base 223 that wraps at 32 bits: "a" gives 97 and "ab" gives 97 * 223 + 98 =
// 21729. The sum is unsigned because signed overflow is undefined, and bytes are read as unsigned
// char so that those above 127 do not count as negative. The result is signed, so large hashes
// turn negative and sort first.
std::int32_t fieldHash(std::string_view name) {
  std::uint32_t h = 0;
  for (unsigned char byte : name) h = h * 223u + byte;
  return static_cast<std::int32_t>(h);
}

// ---------------------------------------------------------------------------------------------------------------
// DynamicObject

struct DynamicObject::Index {
  // Keys are copies of the names and values are positions in fields_, so whatever shifts a field
  // must rebuild this map.
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> positions;
};

DynamicObject::DynamicObject() : Container(Type::Object) {}
DynamicObject::~DynamicObject() {
  if (fields_.empty()) return;
  detail::Release::contents([this] { fields_.clear(); },
                            [this](auto&& hand) {
                              // Only the values are handed over; the names hold no references to
                              // other nodes.
                              for (auto& field : fields_) hand(field.second);
                            });
}
// The object moved from keeps no layout: its names went with the fields.
DynamicObject::DynamicObject(DynamicObject&& other) noexcept
    : Container(Type::Object),
      fields_(std::move(other.fields_)),
      index_(std::move(other.index_)),
      layout_(std::exchange(other.layout_, kNoLayout)) {
  other.fields_.clear();
}
// Only the three members travel. The Container base is not assigned, so each node keeps its own
// place in the collector's list.
DynamicObject& DynamicObject::operator=(DynamicObject&& other) noexcept {
  if (this != &other) {
    fields_ = std::move(other.fields_);
    index_ = std::move(other.index_);
    layout_ = std::exchange(other.layout_, kNoLayout);
    // Move assignment leaves the source vector in an unspecified state, while its index is now
    // null and its layout kNoLayout. Clearing it makes the three agree again.
    other.fields_.clear();
  }
  return *this;
}

// The copy is shallow: lists and objects held in the fields are shared with the source. Names and
// order are the same, so the layout id carries over, but the index belongs to one object and is
// built anew.
DynamicObject::DynamicObject(const DynamicObject& other)
    : Container(Type::Object), fields_(other.fields_), layout_(other.layout_) {
  rebuildIndex();
}

DynamicObject& DynamicObject::operator=(const DynamicObject& other) {
  if (this != &other) {
    fields_ = other.fields_;
    layout_ = other.layout_;
    rebuildIndex();
  }
  return *this;
}

std::uint64_t DynamicObject::newLayout() {
  // 64 bits never wrap, so an id seen once never comes back meaning other names.
  static std::atomic<std::uint64_t> next{kNoLayout + 1};
  // Relaxed order is enough because callers need only a unique number, with no other memory tied
  // to it. Counting starts one above kNoLayout, so that value is not handed out.
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Brings the index in line with fields_ in time linear in the field count. Below kIndexThreshold
// it drops the index, which sends find back to scanning.
void DynamicObject::rebuildIndex() {
  if (fields_.size() < kIndexThreshold) {
    index_.reset();
    return;
  }
  if (!index_) index_ = std::make_unique<Index>();
  index_->positions.clear();
  for (std::size_t i = 0; i < fields_.size(); ++i) index_->positions.emplace(fields_[i].first, i);
}

// When an index exists its answer is final and no scan follows, so a field missing from the index
// would seem absent. The pointer returned lasts only until a field is added or removed, since
// either may move the vector's elements.
const Dynamic* DynamicObject::find(std::string_view name) const {
  if (index_) {
    auto it = index_->positions.find(name);
    return it == index_->positions.end() ? nullptr : &fields_[it->second].second;
  }
  for (const auto& f : fields_)
    if (f.first == name) return &f.second;
  return nullptr;
}

Dynamic* DynamicObject::find(std::string_view name) {
  // Casting const away is sound here because this overload is called on a non-const object.
  return const_cast<Dynamic*>(static_cast<const DynamicObject*>(this)->find(name));
}

Dynamic DynamicObject::get(std::string_view name) const {
  const Dynamic* v = find(name);
  return v ? *v : Dynamic();
}

void DynamicObject::set(std::string_view name, Dynamic value) {
  if (Dynamic* existing = find(name)) {
    *existing = std::move(value);
    // The names did not change, so the layout and the index stay valid.
    return;
  }
  fields_.emplace_back(std::string(name), std::move(value));
  // A new name makes this object differ from the others that share its layout, so the id must go
  // before a caller trusts a remembered position.
  layout_ = kNoLayout;
  indexLast();
}

void DynamicObject::set(Dynamic::Field&& field) {
  if (Dynamic* existing = find(field.first)) {
    *existing = std::move(field.second);
    return;
  }
  fields_.push_back(std::move(field));
  layout_ = kNoLayout;
  indexLast();
}

// Call it right after the append, while the new field is still the last. Up to eleven fields it
// does nothing, the twelfth triggers a rebuild that enters all twelve, and later ones add a single
// entry at size - 1.
void DynamicObject::indexLast() {
  if (index_)
    index_->positions.emplace(fields_.back().first, fields_.size() - 1);
  else if (fields_.size() >= kIndexThreshold)
    rebuildIndex();
}

// Erasing moves every later field down by one, so positions in the index go stale and a full
// rebuild follows. The scan ignores the index, as the erase is linear anyway. The order of the
// remaining fields is kept.
bool DynamicObject::remove(std::string_view name) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Dynamic::Field& f) { return f.first == name; });
  if (it == fields_.end()) return false;
  fields_.erase(it);
  layout_ = kNoLayout;
  rebuildIndex();
  return true;
}

void DynamicObject::clear() {
  fields_.clear();
  layout_ = kNoLayout;
  index_.reset();
}

std::vector<std::string> DynamicObject::keys() const {
  std::vector<std::string> out;
  out.reserve(fields_.size());
  for (const auto& f : fields_) out.push_back(f.first);
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Dynamic

// A text shared with other values is copied before one of them changes it. The copy is one memory copy, so it
// counts as work more cheaply than reading a text does; a loop that changes a long text shared with another
// value still pays in proportion to its length.
constexpr std::size_t kCopiedBytesPerUnit = 1024;

// Called by textMut when the use count is above one. The other holders keep the old node and this
// reference moves to a fresh copy. A text of 5000 bytes is charged 5000 / 1024 = 4 units, and one
// under 1024 bytes is charged none.
void Dynamic::unshare(TextRef& text) {
  chargeWork(text->text.size() / kCopiedBytesPerUnit);
  text = TextRef(new detail::TextNode(text->text));
}

// A null pointer becomes the null value, not a list value with nothing behind it. Readers such as
// length and at depend on this, for they dereference the pointer without testing it.
Dynamic::Dynamic(ListPtr v) {
  if (v) value_ = std::move(v);
}

Dynamic::Dynamic(ObjectPtr v) {
  if (v) value_ = std::move(v);
}

// An empty std::function likewise becomes null, so isFunction is false for it.
Dynamic::Dynamic(Function fn) {
  if (fn) value_ = makeRef<DynamicFunction>(std::move(fn));
}

// An empty fn gives null even when a direct entry is passed, since DynamicFunction uses the direct
// entry only beside a closure.
Dynamic Dynamic::closure(Closure fn, Dynamic captured, const void* tag, const void* payload, Direct direct) {
  Dynamic d;
  if (fn) d.value_ = makeRef<DynamicFunction>(std::move(fn), std::move(captured), tag, payload, direct);
  return d;
}

Dynamic Dynamic::map(MapKeys keys) {
  Dynamic d;
  d.value_ = makeRef<DynamicMap>(keys);
  return d;
}

Dynamic Dynamic::enumValue(std::string type, std::string constructor, std::int32_t index, std::vector<Dynamic> args) {
  Dynamic d;
  d.value_ = EnumPtr(makeRef<DynamicEnum>(std::move(type), std::move(constructor), index, std::move(args)));
  return d;
}

Dynamic Dynamic::list(std::initializer_list<Dynamic> items) { return Dynamic(makeRef<List>(items)); }

Dynamic Dynamic::list(List items) { return Dynamic(makeRef<List>(std::move(items))); }

Dynamic Dynamic::object() { return Dynamic(makeRef<DynamicObject>()); }

Dynamic Dynamic::record(std::initializer_list<Field> fields) { return record(std::vector<Field>(fields)); }

Dynamic Dynamic::record(std::vector<Field> fields) {
  // The last of a repeated name wins, at the place its hash gives it.
  std::vector<Field> unique;
  unique.reserve(fields.size());
  // With a=1, b=2, a=3 this leaves a=3, b=2. Each field is compared with all the unique ones so
  // far, so the cost is quadratic in the field count.
  for (auto& f : fields) {
    auto it = std::find_if(unique.begin(), unique.end(), [&](const Field& u) { return u.first == f.first; });
    if (it != unique.end())
      it->second = std::move(f.second);
    else
      unique.push_back(std::move(f));
  }
  // Sorting comes before the object is filled because set appends in call order. Fields "aa"
  // (21728) and "b" (98) end up as b, aa. Being stable, the sort keeps different names with equal
  // hashes in the order given.
  std::stable_sort(unique.begin(), unique.end(),
                   [](const Field& a, const Field& b) { return fieldHash(a.first) < fieldHash(b.first); });
  auto obj = makeRef<DynamicObject>();
  for (auto& f : unique) obj->set(f.first, std::move(f.second));
  return Dynamic(std::move(obj));
}

// These are the names scripts know, so Text reads "String" and List reads "Array".
const char* Dynamic::kindName(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "Bool";
    case Kind::Int: return "Int";
    case Kind::Float: return "Float";
    case Kind::Text: return "String";
    case Kind::List: return "Array";
    case Kind::Object: return "Object";
    case Kind::Function: return "Function";
    case Kind::Host: return "Host";
    case Kind::Map: return "Map";
    case Kind::Enum: return "Enum";
  }
  return "?";
}

bool Dynamic::asBool(bool def) const {
  auto* v = detail::get_if<bool>(&value_);
  return v ? *v : def;
}

// Only numbers are converted. A Bool gives the default here, while toInt turns it into 1 or 0: for
// true, asInt(5) is 5 and toInt() is 1.
std::int32_t Dynamic::asInt(std::int32_t def) const {
  if (auto* i = detail::get_if<std::int32_t>(&value_)) return *i;
  if (auto* d = detail::get_if<double>(&value_)) return num::toInt(*d);
  return def;
}

double Dynamic::asFloat(double def) const {
  if (auto* d = detail::get_if<double>(&value_)) return *d;
  if (auto* i = detail::get_if<std::int32_t>(&value_)) return *i;
  return def;
}

// A number gives the default, not its printed form; toText is the call that converts.
std::string Dynamic::asText(std::string def) const {
  auto* s = textPtr();
  return s ? *s : def;
}

Dynamic::ListPtr Dynamic::asList() const {
  auto* l = detail::get_if<ListPtr>(&value_);
  return l ? *l : nullptr;
}

Dynamic::ObjectPtr Dynamic::asObject() const {
  auto* o = detail::get_if<ObjectPtr>(&value_);
  return o ? *o : nullptr;
}

Dynamic::FunctionPtr Dynamic::asFunction() const {
  auto* f = detail::get_if<FunctionPtr>(&value_);
  return f ? *f : nullptr;
}

Dynamic::MapPtr Dynamic::asMap() const {
  auto* m = detail::get_if<MapPtr>(&value_);
  return m ? *m : nullptr;
}

Dynamic::EnumPtr Dynamic::asEnum() const {
  auto* e = detail::get_if<EnumPtr>(&value_);
  return e ? *e : nullptr;
}

// The pointer is borrowed and adds no use count, so it must not be kept longer than the host
// object is held.
HostObject* Dynamic::asHostObject() const {
  auto* h = detail::get_if<HostRef>(&value_);
  return h ? (*h)->host.members : nullptr;
}

const void* Dynamic::identity() const {
  switch (kind()) {
    case Kind::List: return detail::get_if<ListPtr>(&value_)->get();
    case Kind::Object: return detail::get_if<ObjectPtr>(&value_)->get();
    case Kind::Function: return detail::get_if<FunctionPtr>(&value_)->get();
    // The address of the object itself, not of the HostNode around it, so two values made
    // separately from one object have the same identity, in line with operator==.
    case Kind::Host: return (*detail::get_if<HostRef>(&value_))->host.ptr.get();
    case Kind::Map: return detail::get_if<MapPtr>(&value_)->get();
    case Kind::Enum: return detail::get_if<EnumPtr>(&value_)->get();
    default: return nullptr;
  }
}

double Dynamic::toNumber() const {
  switch (kind()) {
    case Kind::Bool: return detail::get<bool>(value_) ? 1 : 0;
    case Kind::Int: return detail::get<std::int32_t>(value_);
    case Kind::Float: return detail::get<double>(value_);
    case Kind::Text: return num::parseFloat(*textPtr());
    default: return 0;
  }
}

std::int32_t Dynamic::toInt() const {
  switch (kind()) {
    case Kind::Bool: return detail::get<bool>(value_) ? 1 : 0;
    case Kind::Int: return detail::get<std::int32_t>(value_);
    case Kind::Float: return num::toInt(detail::get<double>(value_));
    case Kind::Text: return num::parseIntOr0(*textPtr());
    default: return 0;
  }
}

namespace {
// Writes the text form. A value met again inside itself is written "...", so a list that holds itself many
// times over costs its size, not a power of it; and writing stops once the text passes the length cap.
struct TextWriter {
  std::string out;
  bool cut = false;
  std::vector<const void*> path;  // the containers being written, outermost first

  // The length is tested on entry only, so a single long text may carry out past the cap before
  // the next call notices and sets cut. From then on each call returns at once and the loops in
  // writeKind stop.
  void write(const Dynamic& v, int depth) {
    if (cut) return;
    if (out.size() > Dynamic::kMaxLength) {
      cut = true;
      return;
    }
    // Functions and hosts print as a fixed word or a type name without visiting contents, so they
    // cannot recurse and need no place on the path.
    const void* id = v.isFunction() || v.isHost() ? nullptr : v.identity();
    if (depth > kMaxDepth || (id && std::find(path.begin(), path.end(), id) != path.end())) {
      out += "...";
      return;
    }
    if (id) path.push_back(id);
    writeKind(v, depth);
    // Leaving the path matters: a list that appears twice side by side is no cycle and prints in
    // full both times, as in "[[1],[1]]". A list holding 1 and itself prints "[1,...]".
    if (id) path.pop_back();
  }

  void writeKind(const Dynamic& v, int depth) {
    switch (v.kind()) {
      case Dynamic::Kind::Null: out += "null"; break;
      case Dynamic::Kind::Bool: out += v.asBool() ? "true" : "false"; break;
      case Dynamic::Kind::Int: out += std::to_string(v.asInt()); break;
      case Dynamic::Kind::Float: out += num::numberToString(v.asFloat()); break;
      case Dynamic::Kind::Text: out += *v.textPtr(); break;
      case Dynamic::Kind::List: {
        out.push_back('[');
        auto list = v.asList();
        for (std::size_t i = 0; i < list->size() && !cut; ++i) {
          if (i) out.push_back(',');
          write((*list)[i], depth + 1);
        }
        out.push_back(']');
        break;
      }
      case Dynamic::Kind::Object: {
        out.push_back('{');
        auto object = v.asObject();
        const auto& entries = object->entries();
        for (std::size_t i = 0; i < entries.size() && !cut; ++i) {
          if (i) out += ", ";
          out += entries[i].first;
          out += ": ";
          write(entries[i].second, depth + 1);
        }
        out.push_back('}');
        break;
      }
      case Dynamic::Kind::Map: {
        out.push_back('{');
        auto map = v.asMap();
        auto keys = map->keys();
        for (std::size_t i = 0; i < keys.size() && !cut; ++i) {
          if (i) out += ", ";
          write(keys[i], depth + 1);
          out += " => ";
          write(map->get(keys[i]), depth + 1);
        }
        out.push_back('}');
        break;
      }
      case Dynamic::Kind::Enum: {
        auto e = v.asEnum();
        out += e->constructor();
        if (e->args().empty()) break;
        out.push_back('(');
        for (std::size_t i = 0; i < e->args().size() && !cut; ++i) {
          if (i) out.push_back(',');
          write(e->args()[i], depth + 1);
        }
        out.push_back(')');
        break;
      }
      case Dynamic::Kind::Function: out += "<function>"; break;
      case Dynamic::Kind::Host: {
        HostObject* host = v.asHostObject();
        out += host ? host->typeName() : std::string("<object>");
        break;
      }
    }
  }
};

// A pair already being compared further out counts as equal here (the rest of the walk decides), so values
// that hold themselves compare in time linear in their size.
using ComparePath = std::vector<std::pair<const void*, const void*>>;

// Goes into contents only when both sides are lists or both are objects. Everything else falls to
// operator==, so two separate maps with the same entries are unequal, and so are enum values whose
// arguments are separate but alike lists.
bool deepEqualsAt(const Dynamic& a, const Dynamic& b, int depth, ComparePath& path) {
  const bool lists = a.kind() == Dynamic::Kind::List && b.kind() == Dynamic::Kind::List;
  const bool objects = a.kind() == Dynamic::Kind::Object && b.kind() == Dynamic::Kind::Object;
  if (!lists && !objects) return a == b;
  const std::pair<const void*, const void*> pair{a.identity(), b.identity()};
  if (pair.first == pair.second || std::find(path.begin(), path.end(), pair) != path.end()) return true;
  if (depth > kMaxDepth) {
    TRACE("ERROR: values compared nested too deep (over " + std::to_string(kMaxDepth) + " levels); taken as unequal");
    return false;
  }
  path.push_back(pair);
  bool equal = true;
  if (lists) {
    auto la = a.asList(), lb = b.asList();
    equal = la->size() == lb->size();
    for (std::size_t i = 0; equal && i < la->size() && i < lb->size(); ++i)
      equal = deepEqualsAt((*la)[i], (*lb)[i], depth + 1, path);
  } else {
    auto oa = a.asObject(), ob = b.asObject();
    // Names are unique within an object, so equal sizes plus finding each name of one in the other
    // prove the same set of names, whatever their order.
    equal = oa->size() == ob->size();
    for (std::size_t i = 0; equal && i < oa->entries().size(); ++i) {
      const auto& [name, item] = oa->entries()[i];
      const Dynamic* other = ob->find(name);
      equal = other && deepEqualsAt(item, *other, depth + 1, path);
    }
  }
  // Only pairs still open may count as equal unseen; a finished pair has to leave, or a later
  // meeting would be taken as equal without a look at its result.
  path.pop_back();
  return equal;
}
}  // namespace

std::string Dynamic::toText() const {
  if (auto* s = textPtr()) return *s;
  TextWriter writer;
  writer.write(*this, 0);
  if (writer.cut) {
    // cut is set only once the text is longer than kMaxLength, so this always shortens. It also
    // drops closing brackets that were added after the cut.
    writer.out.resize(kMaxLength);
    writer.out += "...";
  }
  // A member of a local variable is not moved by a plain return, so the move is spelled out to
  // avoid copying a text of up to a megabyte or more.
  return std::move(writer.out);
}

std::string Dynamic::toScriptText() const {
  if (auto* s = textPtr()) return *s;
  TextWriter writer;
  writer.write(*this, 0);
  // The size test catches a form that passed the cap with its last piece, when no further write
  // call came to set cut.
  if (writer.cut || writer.out.size() > kMaxLength) throw ValueError("Text too long");
  return std::move(writer.out);
}

bool Dynamic::isTrue() const {
  if (auto* b = detail::get_if<bool>(&value_)) return *b;
  if (auto* i = detail::get_if<std::int32_t>(&value_)) return *i == 1;
  if (auto* d = detail::get_if<double>(&value_)) return *d == 1.0;
  return false;
}

Dynamic Dynamic::field(std::string_view name) const {
  auto* o = detail::get_if<ObjectPtr>(&value_);
  return o ? (*o)->get(name) : Dynamic();
}

bool Dynamic::hasField(std::string_view name) const {
  auto* o = detail::get_if<ObjectPtr>(&value_);
  return o && (*o)->has(name);
}

// The method is const because this value still points at the same object; it is the shared object
// that changes.
bool Dynamic::setField(std::string_view name, Dynamic value) const {
  auto* o = detail::get_if<ObjectPtr>(&value_);
  if (!o) return false;
  (*o)->set(name, std::move(value));
  return true;
}

bool Dynamic::deleteField(std::string_view name) const {
  auto* o = detail::get_if<ObjectPtr>(&value_);
  return o && (*o)->remove(name);
}

std::vector<std::string> Dynamic::fields() const {
  auto* o = detail::get_if<ObjectPtr>(&value_);
  return o ? (*o)->keys() : std::vector<std::string>{};
}

std::size_t Dynamic::length() const {
  auto* l = detail::get_if<ListPtr>(&value_);
  return l ? (*l)->size() : 0;
}

Dynamic Dynamic::at(std::size_t index) const {
  auto* l = detail::get_if<ListPtr>(&value_);
  if (!l || index >= (*l)->size()) return Dynamic();
  return (**l)[index];
}

bool Dynamic::setAt(std::size_t index, Dynamic value) const {
  auto* l = detail::get_if<ListPtr>(&value_);
  if (!l) return false;
  auto& items = **l;
  if (index >= items.size()) {
    // The subtraction cannot wrap, since index is at least the size here.
    if (index - items.size() > kMaxListGrow) {
      TRACE("ERROR: list index " + std::to_string(index) + " is too far past the end (" +
            std::to_string(items.size()) + " items)");
      return false;
    }
    // A separate limit from the one above: with 10 items, index 1048576 is only 1048566 past the
    // end, which passes the growth test, but it would make the list longer than kMaxLength.
    if (index >= kMaxLength) {
      TRACE("ERROR: list index " + std::to_string(index) + " is past the longest a list may be");
      return false;
    }
    // Setting index 5 in a list of 3 charges for 5 + 1 - 3 = 3 new slots, then resizes to 6, which
    // leaves null at 3 and 4.
    chargeBytes((index + 1 - items.size()) * sizeof(Dynamic));
    items.resize(index + 1);
  }
  items[index] = std::move(value);
  return true;
}

bool Dynamic::push(Dynamic value) const {
  auto* l = detail::get_if<ListPtr>(&value_);
  if (!l) return false;
  if ((*l)->size() >= kMaxLength) {
    TRACE("ERROR: a list is at the longest a list may be; the item is dropped");
    return false;
  }
  // The text's length is read before the push moves the value away, and counts on top of the slot
  // itself.
  chargeBytes(sizeof(Dynamic) + (value.textPtr() ? value.textPtr()->size() : 0));
  (*l)->push_back(std::move(value));
  return true;
}

Dynamic Dynamic::call(const std::vector<Dynamic>& args) const {
  auto* f = detail::get_if<FunctionPtr>(&value_);
  if (!f || !*f) return Dynamic();
  return (**f)(args);
}

Dynamic Dynamic::call(const Dynamic* args, std::size_t count) const {
  auto* f = detail::get_if<FunctionPtr>(&value_);
  if (!f || !*f) return Dynamic();
  return (**f)(args, count);
}

bool operator==(const Dynamic& a, const Dynamic& b) {
  // Numbers are settled before the kinds are compared, otherwise Int 1 and Float 1.0 would differ.
  // A mixed pair compares as doubles, which hold every 32-bit integer exactly.
  if (a.isNumber() && b.isNumber()) {
    if (a.isInt() && b.isInt()) return a.asInt() == b.asInt();
    return a.asFloat() == b.asFloat();
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Dynamic::Kind::Null: return true;
    case Dynamic::Kind::Bool: return a.asBool() == b.asBool();
    case Dynamic::Kind::Text: return *a.textPtr() == *b.textPtr();
    // Compares the references, not the items; deepEquals is the call that looks inside.
    case Dynamic::Kind::List: return a.asList() == b.asList();
    case Dynamic::Kind::Object: return a.asObject() == b.asObject();
    case Dynamic::Kind::Function: return a.asFunction() == b.asFunction();
    case Dynamic::Kind::Map: return a.asMap() == b.asMap();
    case Dynamic::Kind::Enum: return DynamicEnum::equal(*a.asEnum(), *b.asEnum());
    case Dynamic::Kind::Host: {
      const auto& ha = detail::get<Dynamic::HostRef>(a.value_);
      const auto& hb = detail::get<Dynamic::HostRef>(b.value_);
      return ha->host.ptr == hb->host.ptr;
    }
    default: return false;
  }
}

bool deepEquals(const Dynamic& a, const Dynamic& b) {
  ComparePath path;
  return deepEqualsAt(a, b, 0, path);
}

// ---------------------------------------------------------------------------------------------------------------
// Functions, enum values, host objects

DynamicFunction::DynamicFunction(Dynamic::Function fn) : Container(Type::Function), fn_(std::move(fn)) {}
// fn_ stays empty here, as closure_ does in the other constructor, and the call operators tell the
// two forms apart by that.
DynamicFunction::DynamicFunction(Dynamic::Closure fn, Dynamic captured, const void* tag, const void* payload,
                                 Dynamic::Direct direct)
    : Container(Type::Function),
      closure_(std::move(fn)),
      captured_(std::move(captured)),
      tag_(tag),
      payload_(payload),
      direct_(direct) {}
DynamicFunction::~DynamicFunction() {
  detail::Release::contents(
      [this] {
        captured_ = Dynamic();
        fn_ = nullptr;
        closure_ = nullptr;
      },
      [this](auto&& hand) {
        // The captured value is handed over like any other value, while the two std::function
        // members, which are not values, go through hand.function.
        hand(captured_);
        hand.function(fn_);
        hand.function(closure_);
      });
}

Dynamic DynamicFunction::operator()(const std::vector<Dynamic>& args) const {
  // closure_ is tested along with direct_ because a function whose contents were cleared still has
  // its direct entry, which would then run with a null captured value.
  if (direct_ && closure_) return direct_(*this, args.data(), args.size());
  if (closure_) return closure_(captured_, args);
  if (fn_) return fn_(args);
  return Dynamic();  // emptied by the cycle collector
}

Dynamic DynamicFunction::operator()(const Dynamic* args, std::size_t count) const {
  if (direct_ && closure_) return direct_(*this, args, count);
  // Reached when there is no usable direct entry, so the other overload goes on to closure_ or fn_
  // and needs the arguments as a vector.
  return (*this)(std::vector<Dynamic>(args, args + count));
}

DynamicEnum::DynamicEnum(std::string type, std::string constructor, std::int32_t index, std::vector<Dynamic> args)
    : Container(Type::Enum),
      type_(std::move(type)),
      constructor_(std::move(constructor)),
      index_(index),
      args_(std::move(args)) {}
DynamicEnum::~DynamicEnum() {
  if (args_.empty()) return;
  detail::Release::contents([this] { args_.clear(); },
                            [this](auto&& hand) {
                              for (Dynamic& arg : args_) hand(arg);
                            });
}

namespace {
// Compares the cheap parts first and the arguments last. Nesting beyond kMaxDepth counts as
// unequal.
bool enumEqual(const DynamicEnum& a, const DynamicEnum& b, int depth) {
  // Besides saving time, this makes an enum value holding NaN equal to itself, though a second one
  // built with the same arguments is not equal to it.
  if (&a == &b) return true;
  if (a.index() != b.index() || a.args().size() != b.args().size() || a.typeName() != b.typeName() ||
      a.constructor() != b.constructor() || depth > kMaxDepth)
    return false;
  for (std::size_t i = 0; i < a.args().size(); ++i) {
    const Dynamic& x = a.args()[i];
    const Dynamic& y = b.args()[i];
    if (x.isEnum() && y.isEnum()) {
      // Recursing here rather than through operator== keeps the depth count going; that operator
      // would start again from 0 and the limit would not hold.
      if (!enumEqual(*x.asEnum(), *y.asEnum(), depth + 1)) return false;
    } else if (!(x == y)) {
      return false;
    }
  }
  return true;
}

// Must stay in step with enumEqual, since values that compare equal have to hash alike. The
// constructor's name is left out, which can only cause collisions and not a wrong answer.
std::size_t enumHash(const DynamicEnum& e, int depth) {
  std::size_t h = std::hash<std::string>{}(e.typeName()) * 31u + static_cast<std::uint32_t>(e.index());
  if (depth > 8) return h;  // deeper arguments only refine the hash; equality still looks at them
  for (const Dynamic& arg : e.args()) {
    std::size_t part = 0;
    if (arg.isEnum())
      part = enumHash(*arg.asEnum(), depth + 1);
    else if (arg.isNumber())
      part = std::hash<double>{}(arg.toNumber());  // 1 and 1.0 are equal, so they hash alike
    else if (const std::string* text = arg.textPtr())
      part = std::hash<std::string>{}(*text);
    else if (arg.isBool())
      part = arg.asBool() ? 1 : 2;
    else
      part = std::hash<const void*>{}(arg.identity());
    // Multiplying before mixing in each part makes the order of the arguments count, so (1, 2) and
    // (2, 1) normally hash differently.
    h = h * 1000003u ^ part;
  }
  return h;
}
}  // namespace

bool DynamicEnum::equal(const DynamicEnum& a, const DynamicEnum& b) { return enumEqual(a, b, 0); }

std::size_t DynamicEnum::hash() const { return enumHash(*this, 0); }

// The value is ignored because the base class declares no members; a host that accepts writes
// overrides this.
void HostObject::setMember(std::string_view name, const Dynamic&) {
  throw ValueError("Invalid field:" + std::string(name));
}

}  // namespace platform::dynamic
