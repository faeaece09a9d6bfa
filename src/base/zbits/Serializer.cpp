/*
 * Writes values, object graphs and structures as bytes and reads them back. Writers append to
 * out_, while readers move inPos_ along input_; the take functions return false and keep a
 * refusal, which the get functions throw and the tryGet ones hand back. An object is written in
 * full at its first meeting and as its uid afterwards, so refs_ has to fill in the same order on
 * both sides, and knownStructs_ does the same for structures by position. Classes must be
 * registered before the first Serializer is constructed, because that fixes the registry and
 * derives the class ids.
 */
#include "base/zbits/Serializer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <typeindex>

#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"

namespace zbits {

// Starts a writing pass with no known references, so objects written in an earlier pass are
// written in full again.
void Serializer::begin() {
  // Buffers are kept between passes, so a steady stream of messages does not allocate them again.
  if (out_)
    out_->used = 0;
  else
    out_.emplace();
  if (refs_)
    refs_->clear();
  else
    refs_.emplace();
  if (knownStructs_)
    knownStructs_->clear();
  else
    knownStructs_.emplace();
}

// Gives up the buffer as well as the references, so the next begin starts with new ones. With no
// pass begun the result is empty.
Bytes Serializer::end() {
  Bytes bytes = out_ ? out_->take() : Bytes{};
  out_.reset();
  refs_.reset();
  knownStructs_.reset();
  return bytes;
}

// Only a view is kept, so the caller's bytes must outlive the reading. References already known
// stay, which lets a further input refer to objects from an earlier one. Positions are 32-bit,
// hence the limit on the size.
void Serializer::setInput(std::span<const std::uint8_t> data, std::int32_t pos) {
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw Error(kOutsideBounds);
  input_ = data;
  inPos_ = pos;
  if (!refs_) refs_.emplace();
  if (!knownStructs_) knownStructs_.emplace();
}

// The count comes from the stream, so no more than kFirstRoom is reserved on its word; a longer
// list grows as its elements arrive.
Dynamic::ListPtr Serializer::listFor(std::int32_t count) {
  // Made as the node it becomes: a list built apart and moved into one was a second node to register and free.
  Dynamic::ListPtr items = Dynamic::makeList();
  items->reserve(static_cast<std::size_t>(std::clamp(count, 0, kFirstRoom)));
  return items;
}

// An element takes at least one byte, so a count above the bytes left cannot be met: with 10 bytes
// left, 11 is refused before anything is allocated for it.
std::int32_t Serializer::checkedCount(std::int32_t count) const {
  if (count < 0 || inPos_ < 0 || count > left()) throw Error(kOutsideBounds);
  return count;
}

void Serializer::skip(std::int32_t n) {
  // Back as well as forward, but never out of the input.
  const std::int64_t to = static_cast<std::int64_t>(inPos_) + n;
  // The sum is made in 64 bits, so a large n cannot wrap round to a valid position. Standing
  // exactly at the end is allowed.
  if (to < 0 || to > static_cast<std::int64_t>(input_.size())) throw Error(kOutsideBounds);
  inPos_ = static_cast<std::int32_t>(to);
}

std::int32_t Serializer::count32(std::size_t count) {
  // Leaves room for the + 1 of a count prefix.
  if (count >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw Error(kOutsideBounds);
  return static_cast<std::int32_t>(count);
}

// The low half goes first, as takeInt64 expects: 0x0000000100000002 is written as the 32-bit
// numbers 2 and 1.
void Serializer::addInt64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  addInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(u)));
  addInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32)));
}

void Serializer::addDouble(double v) { addInt64(std::bit_cast<std::int64_t>(v)); }

// The size is written plus one so that none and empty differ: none is 00, an empty block is 01,
// and three bytes are 04 followed by the bytes.
void Serializer::addBlock(std::optional<std::span<const std::uint8_t>> b) {
  if (!b) return addByte(0);
  addInt(count32(b->size()) + 1);
  addRaw(*b);
}

// Makes room for n more bytes without moving used. With a buffer of 256, 250 used and n = 10 it
// grows to 512 by doubling; with n = 1000 the need decides and it grows to 1250.
void Serializer::Output::grow(std::size_t n) {
  buffer.resize(std::max({buffer.size() * 2, used + n, std::size_t{256}}));
}

void Serializer::addBytes(std::optional<std::span<const std::uint8_t>> b) { addBlock(b); }

void Serializer::addBytesSub(std::optional<std::span<const std::uint8_t>> b, std::int32_t pos, std::int32_t len) {
  if (!b) return addByte(0);
  // Checked before the prefix, so that a refused range leaves the output as it was.
  if (pos < 0 || len < 0 || static_cast<std::int64_t>(pos) + len > static_cast<std::int64_t>(b->size()))
    throw Error(kOutsideBounds);
  addBlock(b->subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(len)));
}

std::int32_t Serializer::getByte() { return takenOrThrow(&Serializer::takeByte); }

// The caller must have checked that four bytes follow `at`. Shifts put the lowest byte first
// whatever the byte order of the machine: 01 02 00 00 gives 513.
std::uint32_t Serializer::readU32(std::int32_t at) const {
  const auto* p = input_.data() + at;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One byte stands for itself unless it is 0x80, which announces a full 32-bit number in the next
// four. So 05 gives 5, C8 gives 200, and 128 itself has to come as 80 80 00 00 00; negative
// numbers also need the long form. A short input leaves the position where it was.
bool Serializer::takeInt(std::int32_t& v) {
  if (!takeNeed(1)) return false;
  const std::uint8_t b = input_[static_cast<std::size_t>(inPos_)];
  if (b != 0x80) {
    ++inPos_;
    v = b;
    return true;
  }
  if (!takeNeed(5)) return false;
  v = static_cast<std::int32_t>(readU32(inPos_ + 1));
  inPos_ += 5;
  return true;
}

std::int32_t Serializer::getInt() { return takenOrThrow(&Serializer::takeInt); }

bool Serializer::takeInt32(std::int32_t& v) {
  if (!takeNeed(4)) return false;
  v = static_cast<std::int32_t>(readU32(inPos_));
  inPos_ += 4;
  return true;
}

std::int32_t Serializer::getInt32() { return takenOrThrow(&Serializer::takeInt32); }

bool Serializer::takeInt64(std::int64_t& v) {
  if (!takeNeed(8)) return false;
  // The upper half is widened before the shift, since shifting a 32-bit number by 32 is undefined.
  v = static_cast<std::int64_t>(readU32(inPos_) | static_cast<std::uint64_t>(readU32(inPos_ + 4)) << 32);
  inPos_ += 8;
  return true;
}

std::int64_t Serializer::getInt64() { return takenOrThrow(&Serializer::takeInt64); }

// The stream holds single precision, so a value such as 0.1 comes back as the nearest float, not
// the nearest double.
double Serializer::getFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(getInt32())); }

double Serializer::getDouble() { return std::bit_cast<double>(getInt64()); }

// Undoes the plus one of the writers: 0 gives none, 1 gives a count of 0, 5 gives 4.
bool Serializer::takeCountPrefix(std::optional<std::int32_t>& count) {
  std::int32_t n;
  if (!takeInt(n)) return false;
  count.reset();
  if (n == 0) return true;
  // The test for n < 1 comes first so that n - 1 cannot overflow on the lowest 32-bit number.
  if (n < 1 || !takeCount(n - 1)) return refuse(kOutsideBounds);
  count = n - 1;
  return true;
}

// The block is a view into the input, not a copy, and lasts only as long as those bytes do.
bool Serializer::takeBlock(std::optional<std::span<const std::uint8_t>>& block) {
  std::optional<std::int32_t> length;
  if (!takeCountPrefix(length)) return false;
  block.reset();
  if (!length) return true;
  block = input_.subspan(static_cast<std::size_t>(inPos_), static_cast<std::size_t>(*length));
  inPos_ += *length;
  return true;
}

std::optional<std::span<const std::uint8_t>> Serializer::getBlock() { return takenOrThrow(&Serializer::takeBlock); }

// None and the empty text stay distinct, and the bytes are taken as they are, with no check of
// their encoding.
bool Serializer::takeString(std::optional<std::string>& text) {
  std::optional<std::span<const std::uint8_t>> block;
  if (!takeBlock(block)) return false;
  if (block)
    text.emplace(reinterpret_cast<const char*>(block->data()), block->size());
  else
    text.reset();
  return true;
}

std::optional<std::string> Serializer::getString() { return takenOrThrow(&Serializer::takeString); }

// Copies the block, so the result may outlive the input.
std::optional<Bytes> Serializer::getBytes() {
  const auto block = getBlock();
  if (!block) return std::nullopt;
  return Bytes(block->begin(), block->end());
}

namespace {
// The values are the tag bytes of the stream, so the order is part of the format: a new tag can
// only go at the end.
enum Tag : std::uint8_t { kNull, kFalse, kTrue, kInt, kFloat, kRecord, kText, kList, kBytes };
}

// Writes a tag, then what the tag calls for. The list [1, null] becomes 07 02 03 01 00: list, two
// elements, integer, 1, null. Counts here carry no plus one, because a null list is written as the
// null tag.
void Serializer::addDynamic(const Dynamic& v) {
  switch (v.kind()) {
    case Dynamic::Kind::Null:
      return addByte(kNull);
    case Dynamic::Kind::Bool:
      return addByte(v.asBool() ? kTrue : kFalse);
    case Dynamic::Kind::Int:
      addByte(kInt);
      return addInt(*v.intPtr());
    case Dynamic::Kind::Float:
      addByte(kFloat);
      return addFloat(*v.floatPtr());
    case Dynamic::Kind::Text:
      addByte(kText);
      return addString(*v.textPtr());
    case Dynamic::Kind::Object: {
      // Counts one level for as long as the fields are written, since each nested record or list
      // is another recursive call.
      Nesting nesting(*this);
      // By index, in place: the fields are written in their order without copying their names.
      const platform::dynamic::DynamicObject& record = *v.objectPtr();
      addByte(kRecord);
      addInt(count32(record.size()));
      for (std::size_t i = 0; i < record.size(); ++i) {
        const Dynamic::Field& field = record.entries()[i];
        addString(field.first);
        addDynamic(field.second);
      }
      return;
    }
    case Dynamic::Kind::List: {
      Nesting nesting(*this);
      const Dynamic::List& items = *v.listPtr();
      addByte(kList);
      addInt(count32(items.size()));
      // By index: an element may change the list it sits in only through code we do not run here.
      for (std::size_t i = 0; i < items.size(); ++i) addDynamic(items[i]);
      return;
    }
    case Dynamic::Kind::Host:
      // Bytes are the one host value that can be written; other host values end in the throw
      // below, before any tag of theirs is in the output.
      if (auto bytes = v.asHost<Bytes>()) {
        addByte(kBytes);
        return addBytes(std::span<const std::uint8_t>(*bytes));
      }
      break;
    default:
      break;
  }
  throw Error(std::string("Unsupported dynamic ") + Dynamic::kindName(v.kind()));
}

// Lists and records are read with a stack of their own, not by recursion, and a refusal is handed back
// rather than thrown: one deep inside then costs no unwinding, which under the sanitizers cost more than the
// reading.
bool Serializer::readDynamic(Dynamic& result) {
  // The serializer's own stack, kept between values: its room is made once, not for every value read (room for
  // every level the input could hold cost more than reading most values). The reading calls nothing that reads
  // a dynamic value again, so the stack is empty on entry; whatever is left open on a refusal goes on exit.
  std::vector<OpenLevel>& open = openLevels_;
  // Clears the stack on each way out, exceptions included, so that the next value starts with no
  // open levels.
  struct Unwind {
    std::vector<OpenLevel>& open;
    ~Unwind() { open.clear(); }
  } unwind{open};
  auto push = [&](Dynamic level, std::int32_t n, bool record) { open.push_back({std::move(level), n, record, {}}); };
  // Checked where a recursive reader's Nesting would be: the open levels count beside the caller's.
  auto nest = [&] {
    return depth_ + static_cast<std::int64_t>(open.size()) < kMaxDepth || refuse("Nesting too deep");
  };
  Dynamic value;
  std::optional<std::string> text;
  std::optional<std::span<const std::uint8_t>> block;
  while (true) {
    // Inside a record each value is preceded by its field name, which is kept with the level until
    // the value is complete. That may be much later, if the value is itself a list or record.
    if (!open.empty() && open.back().record) {
      if (!takeBlock(block)) return false;
      if (!block) return refuse("Invalid dynamic field name");
      open.back().name = {reinterpret_cast<const char*>(block->data()), block->size()};
    }
    std::int32_t tag;
    if (!takeByte(tag)) return false;
    switch (tag) {
      case kNull:
        value = Dynamic();
        break;
      case kFalse:
        value = false;
        break;
      case kTrue:
        value = true;
        break;
      case kInt: {
        std::int32_t v;
        if (!takeInt(v)) return false;
        value = v;
        break;
      }
      case kFloat: {
        std::int32_t bits;
        if (!takeInt32(bits)) return false;
        value = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
        break;
      }
      case kText: {
        if (!takeString(text)) return false;
        value = text ? Dynamic(std::move(*text)) : Dynamic();
        break;
      }
      case kBytes: {
        if (!takeBlock(block)) return false;
        value = block ? Dynamic::host(std::make_shared<Bytes>(block->begin(), block->end())) : Dynamic();
        break;
      }
      // An empty record is complete at once. One with fields is pushed, and the loop goes on to
      // its first field name.
      case kRecord: {
        std::int32_t n;
        if (!nest() || !takeInt(n) || !takeCount(n)) return false;
        if (n > 0) {
          Dynamic record = Dynamic::object();
          // Room for the fields the count names, up to a list's first room: each field then costs no move.
          record.objectPtr()->reserve(static_cast<std::size_t>(std::min(n, kFirstRoom)));
          push(std::move(record), n, true);
          continue;
        }
        value = Dynamic::object();
        break;
      }
      case kList: {
        std::int32_t n;
        if (!nest() || !takeInt(n) || !takeCount(n)) return false;
        if (static_cast<std::size_t>(n) > Dynamic::kMaxLength) return refuse(kOutsideBounds);
        Dynamic list(listFor(n));
        if (n > 0) {
          push(std::move(list), n, false);
          continue;
        }
        value = std::move(list);
        break;
      }
      default:
        return refuse("Invalid dynamic prefix " + std::to_string(tag));
    }
    // The value read fills its place, and each list or record it completes fills the one around it.
    while (!open.empty()) {
      OpenLevel& top = open.back();
      if (top.record)
        top.value.setField(top.name, std::move(value));
      else
        top.value.listPtr()->push_back(std::move(value));
      // While places remain, the outer loop reads the next value. Otherwise the finished level
      // becomes the value for the level around it. For [[1], 2], the 1 completes the inner list,
      // which fills the first place of the outer one; the 2 then fills the second and empties the
      // stack.
      if (--top.left > 0) break;
      value = std::move(top.value);
      open.pop_back();
    }
    if (open.empty()) {
      // Assigned only once the whole value is read, so a refusal leaves the caller's value
      // untouched.
      result = std::move(value);
      return true;
    }
  }
}

Dynamic Serializer::getDynamic() {
  Dynamic value;
  if (!readDynamic(value)) throwRefusal();
  return value;
}

std::optional<Dynamic> Serializer::tryGetDynamic(std::string& refusal) {
  Dynamic value;
  const bool read = readDynamic(value);
  return handBack(read, std::move(value), refusal);
}

// --- class registry ---

namespace {

namespace num = platform::system::num;

// Ids run from 1 to this.
constexpr std::int32_t kMaxClassId = 65423;

struct Registry {
  std::vector<Serializer::ClassInfo> classes;
  // An id of 0 marks a class with neither a registered base nor a derived class.
  std::vector<std::uint16_t> ids;    // by class index; empty until built
  std::vector<std::int32_t> byId;    // class index by id, -1 for none
  std::vector<std::int32_t> bases;   // registered base by class index, -1 for none; empty until built
  // The first class of each name: every saved stream's header names its classes, and the engine registers many.
  std::map<std::string, std::int32_t, std::less<>> byName;
  // Set last by initClassIDS; from then on registerClass throws and baseOf answers from bases.
  bool built = false;
};

// Made at first use and never destroyed, so it can be used while other static objects are being
// set up or torn down.
Registry& registry() {
  static Registry& r = *new Registry();
  return r;
}

// The type finds the entry when writing, the name finds it when reading, and make builds the
// object to fill.
struct StructClass {
  std::string name;
  std::type_index type;
  Serializer::StructFactory make;
};

std::vector<StructClass>& structClasses() {
  static auto& classes = *new std::vector<StructClass>();
  return classes;
}

// The registered base of class `index`, or -1: the first class of that name, as the ids are built.
std::int32_t baseOf(std::int32_t index) {
  const Registry& r = registry();
  // initClassIDS fills bases by calling this function, so until built is set the answer has to
  // come from the names.
  if (r.built) return r.bases[static_cast<std::size_t>(index)];
  const std::string& base = r.classes[static_cast<std::size_t>(index)].base;
  if (base.empty()) return -1;
  const auto it = r.byName.find(base);
  return it == r.byName.end() ? -1 : it->second;
}

// Accepts an index out of range, because it serves messages about classes that may not exist.
std::string className(std::int32_t index) {
  const auto& classes = registry().classes;
  if (index < 0 || static_cast<std::size_t>(index) >= classes.size()) return "class " + std::to_string(index);
  return classes[static_cast<std::size_t>(index)].name;
}

}  // namespace

std::int32_t Serializer::UID = 0;
std::int32_t Serializer::SEQ = 0;

// The registry is start-up state, filled once in a fixed order: only the counters go back.
const platform::system::ResetRegistration resetOfSerializerCounters{"zbits::Serializer", &Serializer::resetCounters};

Serializable::Serializable() : uid(Serializer::allocUID()) {}

// The index is the order of registration, so it can differ between programs; that is why saved
// streams carry class names. A second class of the same name gets an index of its own, but lookups
// by name keep finding the first.
std::int32_t Serializer::registerClass(std::string name, std::string base, Factory make) {
  Registry& r = registry();
  if (r.built) throw Error("Too late to register class");
  const auto index = static_cast<std::int32_t>(r.classes.size());
  // Must come before the push_back, which moves the name away.
  r.byName.try_emplace(name, index);
  r.classes.push_back({std::move(name), std::move(base), make});
  return index;
}

bool Serializer::classIdsBuilt() { return registry().built; }

// Only classes that have a registered base or serve as one get an id. If B derives from A and C
// stands alone, A and B get hashed ids and C keeps 0, so a known reference to C needs no class in
// the stream.
void Serializer::initClassIDS() {
  Registry& r = registry();
  const auto n = static_cast<std::int32_t>(r.classes.size());
  std::vector<bool> inHierarchy(static_cast<std::size_t>(n), false);
  for (std::int32_t i = 0; i < n; ++i) {
    // Bounded by the class count, so a base chain that loops back cannot hang the start.
    std::int32_t steps = 0;
    for (std::int32_t b = baseOf(i); b >= 0 && steps < n; b = baseOf(b), ++steps) {
      inHierarchy[static_cast<std::size_t>(b)] = true;
      inHierarchy[static_cast<std::size_t>(i)] = true;
    }
  }
  std::vector<std::int32_t> bases(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) bases[static_cast<std::size_t>(i)] = baseOf(i);
  std::vector<std::uint16_t> ids(static_cast<std::size_t>(n), 0);
  // One slot more than the highest id, as ids start at 1; slot 0 stays -1.
  std::vector<std::int32_t> byId(kMaxClassId + 1, -1);
  for (std::int32_t i = 0; i < n; ++i) {
    if (!inHierarchy[static_cast<std::size_t>(i)]) continue;
    const std::int32_t id = hash(r.classes[static_cast<std::size_t>(i)].name);
    std::int32_t& slot = byId[static_cast<std::size_t>(id)];
    // Two classes with one id could not be told apart in a stream, so start-up fails instead. Two
    // related classes registered under the same name end here too.
    if (slot >= 0) throw Error("Conflicting CLID between " + className(slot) + " and " + className(i));
    slot = i;
    ids[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(id);
  }
  // The tables are handed over only after the conflict check, so a throw leaves the registry
  // unbuilt.
  r.ids = std::move(ids);
  r.byId = std::move(byId);
  r.bases = std::move(bases);
  r.built = true;
}

const std::vector<Serializer::ClassInfo>& Serializer::classes() { return registry().classes; }

const std::vector<std::uint16_t>& Serializer::classIds() { return registry().ids; }

std::optional<std::int32_t> Serializer::classIndex(std::string_view name) {
  const auto& byName = registry().byName;
  const auto it = byName.find(name);
  if (it == byName.end()) return std::nullopt;
  return it->second;
}

// A class counts as derived from itself. The step limit ends the walk if the base chain forms a
// loop.
bool Serializer::derivesFrom(std::int32_t index, std::int32_t base) {
  const auto n = static_cast<std::int32_t>(registry().classes.size());
  if (index < 0 || index >= n || base < 0 || base >= n) return false;
  for (std::int32_t steps = 0; index >= 0 && steps <= n; index = baseOf(index), ++steps)
    if (index == base) return true;
  return false;
}

// Both sides must compute the same ids, so a change here makes existing streams unreadable. The
// mask keeps the remainder from being negative, and the 1 + keeps 0 free to mean no id. "A" gives
// 1 * 223 + 65 = 288 and so id 289; "AB" gives 288 * 223 + 66 = 64290 and id 64291.
std::int32_t Serializer::hash(std::string_view name) {
  std::int32_t v = 1;
  for (const char c : name) v = num::add(num::mul(v, 223), static_cast<std::uint8_t>(c));
  return 1 + (v & 0x3FFFFFFF) % kMaxClassId;
}

// False also for an index out of range, and for every class until the ids are built.
bool Serializer::isClassFinal(std::int32_t clid) {
  const auto& ids = registry().ids;
  return clid >= 0 && static_cast<std::size_t>(clid) < ids.size() && ids[static_cast<std::size_t>(clid)] == 0;
}

// SEQ fills the top eight bits above the counter: SEQ 2 with UID 5 gives 33554437. The counter
// moves first, so after a reset the first uid is 1, and 0 stays free for null references.
std::int32_t Serializer::allocUID() {
  UID = num::add(UID, 1);
  return num::shl(SEQ, 24) | UID;
}

void Serializer::resetCounters() {
  UID = 0;
  SEQ = 0;
}

// The first serializer made closes the registry; a class registered later throws.
Serializer::Serializer() {
  if (!registry().built) initClassIDS();
}

// Switching on again starts an empty map, so the former uids noted until then are forgotten.
bool Serializer::setRemapIds(bool on) {
  if (on)
    remapObjs_.emplace();
  else
    remapObjs_.reset();
  return on;
}

// Gives an object a new uid the first time it is written and notes the old one. Later references
// find it in the map and write the same new uid; a second renumbering would make them look like
// another object.
void Serializer::remap(Serializable& o) {
  if (!remapObjs_ || remapObjs_->contains(&o)) return;
  remapObjs_->emplace(&o, o.uid);
  o.uid = allocUID();
}

std::optional<std::int32_t> Serializer::formerUid(const Serializable& o) const {
  if (!remapObjs_) return std::nullopt;
  const auto it = remapObjs_->find(&o);
  if (it == remapObjs_->end()) return std::nullopt;
  return it->second;
}

// --- references ---

Bytes Serializer::serialize(const std::shared_ptr<Serializable>& o) {
  // Unlike end, this copies the bytes out and keeps the buffer for the next pass.
  begin();
  addKnownRef(o);
  const auto written = out_->bytes();
  return Bytes(written.begin(), written.end());
}

std::shared_ptr<Serializable> Serializer::unserialize(std::span<const std::uint8_t> bytes, std::int32_t clid,
                                                      std::int32_t startPos) {
  // Starts with no known references, so uids met in earlier streams cannot be mistaken for objects
  // of this one.
  refs_.emplace();
  knownStructs_.emplace();
  setInput(bytes, startPos);
  return getRef(clid);
}

// The high byte goes first, unlike in the integers: 300 is written as 01 2C.
void Serializer::addCLID(std::int32_t id) {
  addByte(id >> 8);
  addByte(id);
}

bool Serializer::takeCLID(std::int32_t& id) {
  std::int32_t high, low;
  // Both bytes are asked for together, so a short input uses up neither.
  if (!takeNeed(2) || !takeByte(high) || !takeByte(low)) return false;
  id = high << 8 | low;
  return true;
}

std::int32_t Serializer::getCLID() { return takenOrThrow(&Serializer::takeCLID); }

// For places where the reader knows the class or a base of it: the class id is written only if the
// class has one, and takeRef reads it back.
void Serializer::addKnownRef(const std::shared_ptr<Serializable>& o) { addRef(o, false); }

// For places where nothing is known about the class: its registry index is always written, and
// takeAnyRef reads it back.
void Serializer::addAnyRef(const std::shared_ptr<Serializable>& o) { addRef(o, true); }

// The order is uid, class, fields. An object with uid 7 and no class id is 07 and its fields the
// first time, and just 07 after that; null is 00.
void Serializer::addRef(const std::shared_ptr<Serializable>& o, bool anyRef) {
  if (!o) return addByte(0);
  // Before the uid is written, so that the stream and refs_ both hold the new one.
  if (remapIds()) remap(*o);
  addInt(o->uid);
  if (!refs_) refs_.emplace();
  // The object is entered before its fields are written, so a cycle ends in a plain uid instead of
  // endless recursion.
  if (!refs_->emplace(o->uid, o).second) return;  // written earlier in this stream: the uid says it all
  const std::int32_t index = o->getCLID();
  const auto& ids = registry().ids;
  if (index < 0 || static_cast<std::size_t>(index) >= ids.size()) throw Error("Unregistered class " + std::to_string(index));
  if (usedClasses.size() <= static_cast<std::size_t>(index)) usedClasses.resize(static_cast<std::size_t>(index) + 1);
  // endSave lists the classes marked here.
  usedClasses[static_cast<std::size_t>(index)] = true;
  if (anyRef)
    addCLID(index);
  else if (const std::uint16_t id = ids[static_cast<std::size_t>(index)]; id != 0)
    addCLID(id);
  Nesting nesting(*this);
  o->serialize(*this);
}

bool Serializer::takeRef(std::int32_t clid, std::shared_ptr<Serializable>& o) {
  const Registry& r = registry();
  // The expected class has to be valid before it is used as an index into ids below.
  if (clid < 0 || static_cast<std::size_t>(clid) >= r.ids.size()) return refuse("Unregistered class " + std::to_string(clid));
  std::int32_t uid;
  if (!takeInt(uid)) return false;
  if (uid == 0) {
    o = nullptr;
    return true;
  }
  if (!refs_) refs_.emplace();
  if (const auto it = refs_->find(uid); it != refs_->end()) {
    // The uid may name an object read earlier as something else; callers cast the result to the
    // class they asked for, so a mismatch must be refused.
    if (!derivesFrom(it->second->getCLID(), clid))
      return refuse(className(it->second->getCLID()) + " is not a " + className(clid));
    o = it->second;
    return true;
  }
  // Moves the counter up to uids met in the stream, so that new objects do not repeat them: after
  // uid 500 is read with the counter at 20, the next number handed out is 501.
  if (UID < (uid & SEQ_MASK)) UID = uid & SEQ_MASK;
  std::int32_t index = clid;
  // The writer decides by the object's own class, the reader by the expected one. They agree
  // because a class with derived classes has an id, and so does each class derived from it.
  if (const std::uint16_t expected = r.ids[static_cast<std::size_t>(clid)]; expected != 0) {
    std::int32_t id;
    if (!takeCLID(id)) return false;
    // Two bytes can hold up to 65535, beyond the end of byId, so the range is checked before the
    // lookup.
    index = id <= kMaxClassId ? r.byId[static_cast<std::size_t>(id)] : -1;
    if (index < 0) return refuse("Unknown class id " + std::to_string(id));
    if (!derivesFrom(index, clid)) return refuse(className(index) + " is not a " + className(clid));
  }
  return readNew(uid, index, o);
}

std::shared_ptr<Serializable> Serializer::getRef(std::int32_t clid) {
  std::shared_ptr<Serializable> o;
  if (!takeRef(clid, o)) throwRefusal();
  return o;
}

std::optional<std::shared_ptr<Serializable>> Serializer::tryGetRef(std::int32_t clid, std::string& refusal) {
  std::shared_ptr<Serializable> o;
  const bool read = takeRef(clid, o);
  return handBack(read, std::move(o), refusal);
}

// No class is expected, so there is no derivesFrom check, and the caller has to find out what it
// received.
bool Serializer::takeAnyRef(std::shared_ptr<Serializable>& o) {
  std::int32_t uid;
  if (!takeInt(uid)) return false;
  if (uid == 0) {
    o = nullptr;
    return true;
  }
  if (!refs_) refs_.emplace();
  if (const auto it = refs_->find(uid); it != refs_->end()) {
    o = it->second;
    return true;
  }
  if (UID < (uid & SEQ_MASK)) UID = uid & SEQ_MASK;
  std::int32_t index;
  if (!takeCLID(index)) return false;
  // Set by loadHeader when a class of the saved stream now has another index; otherwise the index
  // read is used directly.
  if (mapIndexes_) {
    const std::optional<std::int32_t> current = mapIndexes_->find(index);
    if (!current) return refuse("Unknown class index " + std::to_string(index));
    index = *current;
  }
  // Checked after the mapping, since this is the index used to reach the factory.
  if (index < 0 || static_cast<std::size_t>(index) >= registry().classes.size())
    return refuse("Unknown class index " + std::to_string(index));
  return readNew(uid, index, o);
}

std::shared_ptr<Serializable> Serializer::getAnyRef() {
  std::shared_ptr<Serializable> o;
  if (!takeAnyRef(o)) throwRefusal();
  return o;
}

// The callers have made sure that the uid is not yet known, that the index is in range and that
// refs_ exists.
bool Serializer::readNew(std::int32_t uid, std::int32_t index, std::shared_ptr<Serializable>& o) {
  const Nested nested(*this);
  if (!nested.ok(*this)) return false;
  o = registry().classes[static_cast<std::size_t>(index)].make();
  // Noted before the fields are read, so an object comes ahead of those it contains, and is listed
  // even if its reading is then refused.
  if (newObjects) newObjects->push_back(o);
  o->uid = uid;
  o->unserializeInit();
  (*refs_)[uid] = o;  // before the fields, so an object can refer to itself
  const Convert* plan = nullptr;
  // A null entry means that the fields of this class have not changed, and the object reads
  // itself.
  if (convert_ && static_cast<std::size_t>(index) < convert_->size()) plan = (*convert_)[static_cast<std::size_t>(index)].get();
  if (plan) {
    if (!takeConverted(o, *plan)) return false;
  } else {
    o->unserialize(*this);
  }
  // A class that refused through refuseRead returned with the refusal kept.
  return refusal_.empty();
}

// --- structures ---

void Serializer::registerStruct(std::string name, const std::type_info& type, StructFactory make) {
  // A name registered again replaces the earlier entry, so one name never leads to two structure
  // classes.
  auto& classes = structClasses();
  for (StructClass& c : classes)
    if (c.name == name) {
      c = {std::move(name), type, make};
      return;
    }
  classes.push_back({std::move(name), type, make});
}

// The first byte gives the form: 0 is null, 1 an object reference, 2 a structure already written,
// by its number, and 3 a new structure with its class name, its fields and a closing FF.
void Serializer::addStruct(const Dynamic& s) {
  if (s.isNull()) return addByte(0);
  if (auto o = s.asHost<Serializable>()) {
    addByte(1);
    return addAnyRef(o);
  }
  auto st = s.asHost<StructSerializable>();
  if (!st) throw Error(std::string(Dynamic::kindName(s.kind())) + " does not have a class ?");
  if (!knownStructs_) knownStructs_.emplace();
  // Compared by identity: two structures with equal contents are both written in full.
  for (std::size_t i = 0; i < knownStructs_->size(); ++i)
    if ((*knownStructs_)[i] == st) {
      addByte(2);
      return addInt(static_cast<std::int32_t>(i));
    }
  // Numbered before its fields are written, so nested structures get later numbers. takeStruct
  // does the same, and the numbers would drift apart if either side changed.
  knownStructs_->push_back(st);
  addByte(3);
  const StructClass* cls = nullptr;
  for (const StructClass& c : structClasses())
    if (c.type == typeid(*st)) cls = &c;
  if (!cls) throw Error(std::string(typeid(*st).name()) + " does not have a class ?");
  addString(cls->name);
  Nesting nesting(*this);
  st->serialize(*this);
  // Lets the reader notice a structure that takes more or fewer bytes than were written.
  addByte(0xFF);
}

bool Serializer::takeStruct(Dynamic& value) {
  std::int32_t form;
  if (!takeByte(form)) return false;
  switch (form) {
    case 0:
      value = Dynamic();
      return true;
    case 1: {
      std::shared_ptr<Serializable> o;
      if (!takeAnyRef(o)) return false;
      value = o ? Dynamic::host(std::move(o)) : Dynamic();
      return true;
    }
    case 2: {
      std::int32_t i;
      if (!takeInt(i)) return false;
      // A number that is not known gives null rather than a refusal.
      if (!knownStructs_ || i < 0 || static_cast<std::size_t>(i) >= knownStructs_->size())
        value = Dynamic();
      else
        value = Dynamic::host((*knownStructs_)[static_cast<std::size_t>(i)]);
      return true;
    }
    case 3: {
      std::optional<std::string> name;
      if (!takeString(name)) return false;
      const StructClass* cls = nullptr;
      for (const StructClass& c : structClasses())
        if (name && c.name == *name) cls = &c;
      if (!cls) return refuse("Missing struct class " + name.value_or("null"));
      const Nested nested(*this);
      if (!nested.ok(*this)) return false;
      std::shared_ptr<StructSerializable> st = cls->make();
      if (!knownStructs_) knownStructs_.emplace();
      // Entered before the fields are read, matching the writer, so a structure can also refer to
      // itself.
      knownStructs_->push_back(st);
      st->unserialize(*this);
      if (!refusal_.empty()) return false;  // the structure refused through refuseRead
      std::int32_t end;
      if (!takeByte(end)) return false;
      // Another byte here means that the structure did not read exactly what its writer wrote, and
      // what follows would be misread.
      if (end != 0xFF) return refuse("Invalid customUnserialize for " + cls->name);
      value = Dynamic::host(std::move(st));
      return true;
    }
    default:
      return refuse("assert");
  }
}

Dynamic Serializer::getStruct() {
  Dynamic value;
  if (!takeStruct(value)) throwRefusal();
  return value;
}

}  // namespace zbits
