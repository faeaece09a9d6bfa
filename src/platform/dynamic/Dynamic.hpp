#pragma once
// One value type for records, saved properties, event payloads and the expression language.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/dynamic/Ref.hpp"
#include "platform/dynamic/Storage.hpp"

namespace platform::dynamic {

class Dynamic;
class DynamicList;
class DynamicObject;
class DynamicMap;
class DynamicEnum;
class DynamicFunction;
class HostObject;

// The kind of key a map takes.
enum class MapKeys : std::uint8_t { Text, Int, Object, Enum };

// What a value operation throws at a script: a plain text ("Invalid field:x", "Null Object Reference", ...).
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lists, objects, maps, enum values and functions are shared, so a script can make one hold itself, directly
// or through others; such a graph keeps its own use counts above zero. collectCycles() frees every such node
// that only such references keep alive: its contents are cleared, which ends the cycle. Run it at safe
// points, where no code holds a bare reference into a value (between frames, at a level switch), on the
// thread that uses the values. Cost: one pass over every live node, none over texts and numbers. A function
// is seen through only to the value it is bound to (its receiver or captured scope): what a C++ lambda
// captures, and what a host object holds, is not, and a cycle through them stays. Returns the nodes freed.
std::size_t collectCycles();
// The same over only the nodes made since the last pass of either kind: what an older node holds counts as
// held from outside, so only cycles among the young are freed (a full pass finds the rest). Its cost is the
// young nodes, not all.
std::size_t collectYoungCycles();
// For a safe point between frames: a young pass once the nodes made since the last pass are as many as the
// older ones (the live count has doubled) and kCollectionGrowth at least, or when `asked` (see
// takeCollectionRequest); a full pass instead once the old nodes have doubled, by kCollectionGrowth at least,
// from the fewest there were since the last full pass. Returns the nodes freed (0 when none was due).
std::size_t collectCyclesWhenDue(bool asked = false);
inline constexpr std::size_t kCollectionGrowth = 32768;
// Lists, objects, maps, enum values and functions alive now (tests, diagnostics).
std::size_t liveContainers();
// Asks for a collection at the next safe point (a script that hit a limit may have left cycles behind);
// takeCollectionRequest() answers whether one was asked for since the last call.
void requestCollection();
bool takeCollectionRequest();

namespace detail {
class CycleCollector;
class Release;

// The node every list and object is: it sits in one process-wide list while it lives, so the collector
// can visit them all. A copy is a new node, with no uses.
class Container : public Counted {
 protected:
  enum class Type : std::uint8_t { List, Object, Map, Enum, Function };
  explicit Container(Type type = Type::List) noexcept;  // the default serves a list's inherited constructors
  Container(const Container& other) noexcept : Container(other.type_) {}
  Container& operator=(const Container&) noexcept { return *this; }
  ~Container();

 private:
  friend class CycleCollector;
  Type type_;  // beside the count, in the word it starts
  bool reachable_ = false;
  bool old_ = false;  // has been through a pass
  Container* prev_ = nullptr;
  Container* next_ = nullptr;
  std::int64_t refs_ = 0;  // the collector's scratch: use count less the references from other nodes
};

// A text value: shared by the values it was copied to, and copied only when one of them changes it.
class TextNode : public Counted {
 public:
  explicit TextNode(std::string t) noexcept : text(std::move(t)) {}
  std::string text;
};
}  // namespace detail

// What a host value holds: the object, its type, and its member table when it answers members by name.
struct DynamicHost {
  std::shared_ptr<void> ptr;
  std::type_index type = typeid(void);
  HostObject* members = nullptr;  // set when the object answers member reads and writes by name
};

namespace detail {
// A host value's object behind one pointer, so that a host costs a value no more room than a list does.
class HostNode : public Counted {
 public:
  explicit HostNode(DynamicHost h) noexcept : host(std::move(h)) {}
  DynamicHost host;
};
}  // namespace detail

// The hash that orders the fields a record is built with (see Dynamic::record).
std::int32_t fieldHash(std::string_view name);

class Dynamic {
 public:
  enum class Kind { Null, Bool, Int, Float, Text, List, Object, Function, Host, Map, Enum };

  using List = DynamicList;
  using ListPtr = Ref<List>;
  using ObjectPtr = Ref<DynamicObject>;
  using MapPtr = Ref<DynamicMap>;
  using EnumPtr = Ref<const DynamicEnum>;
  using Function = std::function<Dynamic(const std::vector<Dynamic>&)>;
  // A function that keeps a value the cycle collector can see through (a receiver, a captured scope).
  using Closure = std::function<Dynamic(const Dynamic& captured, const std::vector<Dynamic>& args)>;
  // A closure's maker may also give an entry for arguments in an array: calls then build no vector.
  using Direct = Dynamic (*)(const DynamicFunction& self, const Dynamic* args, std::size_t count);
  using FunctionPtr = Ref<DynamicFunction>;
  using Field = std::pair<std::string, Dynamic>;
  using Host = DynamicHost;

  // The most items a list and the most bytes a text may hold; growing past it throws or is refused.
  static constexpr std::size_t kMaxLength = 1u << 20;

  Dynamic() = default;
  [[gnu::always_inline]] Dynamic(const Dynamic& other) = default;
  [[gnu::always_inline]] Dynamic(Dynamic&& other) noexcept = default;
  [[gnu::always_inline]] Dynamic& operator=(const Dynamic& other) = default;
  [[gnu::always_inline]] Dynamic& operator=(Dynamic&& other) noexcept = default;
  [[gnu::always_inline]] ~Dynamic() = default;
  Dynamic(std::nullptr_t) {}
  Dynamic(bool v) : value_(v) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Dynamic(T v) {
    // Integers that fit stay Int; wider ones become Float, as a JSON reader would give them.
    if (std::in_range<std::int32_t>(v))
      value_ = static_cast<std::int32_t>(v);
    else
      value_ = static_cast<double>(v);
  }
  Dynamic(double v) : value_(v) {}
  Dynamic(float v) : value_(static_cast<double>(v)) {}
  Dynamic(const char* v) : Dynamic(std::string(v ? v : "")) {}
  Dynamic(std::string v) : value_(TextRef(new detail::TextNode(std::move(v)))) {}
  Dynamic(std::string_view v) : Dynamic(std::string(v)) {}
  Dynamic(ListPtr v);
  Dynamic(ObjectPtr v);
  explicit Dynamic(Function fn);

  // A new list holding the given items.
  static Dynamic list(std::initializer_list<Dynamic> items = {});
  static Dynamic list(List items);
  // A new empty object.
  static Dynamic object();
  // A new list node built from the arguments as a vector of values is (no items, a count and a value, a range,
  // another list), for code that fills it before it becomes a value.
  template <class... Args>
  static ListPtr makeList(Args&&... args) {
    return makeRef<List>(std::forward<Args>(args)...);
  }
  // A new object built with the given fields: they enumerate in ascending order of fieldHash(name); fields set
  // afterwards follow in the order they are added. A repeated name keeps the last value.
  static Dynamic record(std::initializer_list<Field> fields);
  static Dynamic record(std::vector<Field> fields);
  static Dynamic function(Function fn) { return Dynamic(std::move(fn)); }
  // A function called with `captured` and its arguments; the collector sees `captured`. `tag` (an address the
  // maker owns) and `payload` let the maker recognise its own functions later and reach them directly.
  static Dynamic closure(Closure fn, Dynamic captured, const void* tag = nullptr, const void* payload = nullptr,
                         Direct direct = nullptr);
  // A new empty map whose keys are of one kind (see DynamicMap).
  static Dynamic map(MapKeys keys);
  // An enumeration value: its type and constructor names, the constructor's index and its arguments.
  static Dynamic enumValue(std::string type, std::string constructor, std::int32_t index,
                           std::vector<Dynamic> args = {});
  // An iterator (an object with hasNext and next) over the integers from..to-1; empty when from >= to.
  static Dynamic interval(std::int32_t from, std::int32_t to);
  // An iterator over a list's items, read as it goes, so items pushed while iterating are met too.
  static Dynamic iterator(Dynamic list);
  template <class T>
  static Dynamic host(std::shared_ptr<T> object) {
    Dynamic d;
    if (object) {
      HostObject* members = nullptr;
      if constexpr (std::is_base_of_v<HostObject, T>) members = const_cast<std::remove_const_t<T>*>(object.get());
      d.value_ = HostRef(new detail::HostNode(
          Host{std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object)), typeid(T),
               members}));
    }
    return d;
  }

  // Numbers and flags written in place, without a temporary value (evaluation loops).
  [[gnu::always_inline]] void setInt(std::int32_t v) { value_ = v; }
  [[gnu::always_inline]] void setFloat(double v) { value_ = v; }
  [[gnu::always_inline]] void setBool(bool v) { value_ = v; }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInt() const { return kind() == Kind::Int; }
  bool isFloat() const { return kind() == Kind::Float; }
  bool isNumber() const { return isInt() || isFloat(); }
  bool isText() const { return kind() == Kind::Text; }
  bool isList() const { return kind() == Kind::List; }
  bool isObject() const { return kind() == Kind::Object; }
  bool isFunction() const { return kind() == Kind::Function; }
  bool isHost() const { return kind() == Kind::Host; }
  bool isMap() const { return kind() == Kind::Map; }
  bool isEnum() const { return kind() == Kind::Enum; }
  template <class T>
  bool isHostOf() const {
    auto* h = detail::get_if<HostRef>(&value_);
    return h && (*h)->host.type == typeid(T);
  }
  static const char* kindName(Kind kind);

  // Safe reads: the value when it is of the asked kind, else the default. asInt takes a Float through toInt;
  // asFloat takes an Int.
  bool asBool(bool def = false) const;
  std::int32_t asInt(std::int32_t def = 0) const;
  double asFloat(double def = 0) const;
  std::string asText(std::string def = {}) const;
  // The text in place, without a copy; null when not a text. Not for temporaries, whose text dies with them.
  const std::string* textPtr() const& {
    auto* t = detail::get_if<TextRef>(&value_);
    return t ? &(*t)->text : nullptr;
  }
  const std::string* textPtr() const&& = delete;
  // Numbers and flags in place; null when of another kind. Inline, for evaluation loops.
  const std::int32_t* intPtr() const { return detail::get_if<std::int32_t>(&value_); }
  const double* floatPtr() const { return detail::get_if<double>(&value_); }
  const bool* boolPtr() const { return detail::get_if<bool>(&value_); }
  // Lists, objects and texts in place, for evaluation loops; null when of another kind. A text changed through
  // textMut changes this value only: a text shared with other values is copied first (work in proportion to
  // its length), one held by this value alone is changed where it is.
  [[gnu::always_inline]] DynamicList* listPtr() const {
    auto* l = detail::get_if<ListPtr>(&value_);
    return l ? l->get() : nullptr;
  }
  [[gnu::always_inline]] DynamicObject* objectPtr() const {
    auto* o = detail::get_if<ObjectPtr>(&value_);
    return o ? o->get() : nullptr;
  }
  [[gnu::always_inline]] std::string* textMut() & {
    auto* t = detail::get_if<TextRef>(&value_);
    if (!t) return nullptr;
    if ((*t).use_count() > 1) unshare(*t);
    return &(*t)->text;
  }
  ListPtr asList() const;       // null when not a list
  ObjectPtr asObject() const;   // null when not an object
  FunctionPtr asFunction() const;
  // The function in place, without a copy; null when not one.
  [[gnu::always_inline]] const DynamicFunction* functionPtr() const {
    auto* f = detail::get_if<FunctionPtr>(&value_);
    return f ? f->get() : nullptr;
  }
  MapPtr asMap() const;    // null when not a map
  [[gnu::always_inline]] DynamicMap* mapPtr() const {  // in place, without a count
    auto* m = detail::get_if<MapPtr>(&value_);
    return m ? m->get() : nullptr;
  }
  EnumPtr asEnum() const;  // null when not an enum value
  HostObject* asHostObject() const;  // the host's member table; null for other values and plain hosts
  // The shared node a reference value points at (list, object, map, enum value, function, host); null for
  // null, bools, numbers and texts. Two values with the same identity are the same object.
  const void* identity() const;
  template <class T>
  std::shared_ptr<T> asHost() const {
    auto* h = detail::get_if<HostRef>(&value_);
    if (!h || (*h)->host.type != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>((*h)->host.ptr);
  }

  // Conversions of any kind.
  // Number value: Int and Float as they are, Bool 1 or 0, text read as a float (NaN when it holds no number),
  // anything else 0.
  double toNumber() const;
  // Integer value: toInt of the number value for numbers, Bool 1 or 0, text read as an integer (0 when none),
  // anything else 0.
  std::int32_t toInt() const;
  // Standard text form: "null", "true"/"false", decimal integers, floats as num::numberToString, texts as they
  // are, lists as "[a,b]", objects as "{a: 1, b: x}", maps as "{k => v, k2 => v2}", enum values as "Name" or
  // "Name(a,b)". A form longer than kMaxLength is cut and ends in "...".
  std::string toText() const;
  // The same form for a script: throws ValueError instead of cutting.
  std::string toScriptText() const;
  // The truth test of scripts: the Bool true, the Int 1 and the Float 1.0; nothing else.
  bool isTrue() const;

  // Members by name, as a script reads and writes them. A read gives an object's field; `length` of a text or
  // list; a text's, list's or map's method bound to it (a function); a host object's member; null for a name
  // the value lacks and for null itself. A write sets an object's field, is ignored by a list, goes to a host
  // object (which may refuse), and throws ValueError "Invalid field:" + name on anything else.
  Dynamic member(std::string_view name) const;
  void setMember(std::string_view name, Dynamic value) const;

  // Object fields; all are no-ops (null, false, empty) on values that are not objects.
  Dynamic field(std::string_view name) const;
  bool hasField(std::string_view name) const;
  bool setField(std::string_view name, Dynamic value) const;  // objects are shared, so this edits every alias
  bool deleteField(std::string_view name) const;
  std::vector<std::string> fields() const;

  // Lists: at() is null out of range; setAt() grows the list with nulls (up to kMaxListGrow past its end).
  std::size_t length() const;  // items of a list, 0 otherwise
  Dynamic at(std::size_t index) const;
  bool setAt(std::size_t index, Dynamic value) const;
  bool push(Dynamic value) const;
  static constexpr std::size_t kMaxListGrow = 1u << 20;

  // Calls a built-in method of a text, list or map in place, as member(name) called with the arguments would,
  // but without making the bound function or an argument vector. False (result untouched) when the value is
  // of another kind or has no built-in method of that name.
  bool callMember(std::string_view name, const Dynamic* args, std::size_t count, Dynamic& result) const;
  // The same split for a call site that meets values of one kind again and again: the method's number for
  // this value's kind (-1 when it has none), then the call by number on any value of that kind.
  int memberNumber(std::string_view name) const;
  bool callMember(int number, const Dynamic* args, std::size_t count, Dynamic& result) const;

  // Calls a function value; null when this is no function.
  Dynamic call(const std::vector<Dynamic>& args = {}) const;
  Dynamic call(const Dynamic* args, std::size_t count) const;

  // Equality of the run-time: numbers by value (1 == 1.0, NaN equals nothing), bools and texts by value,
  // enum values by type, constructor and equal arguments, lists, objects, maps, functions and host objects by
  // identity, null only to null.
  friend bool operator==(const Dynamic& a, const Dynamic& b);

 private:
  friend class detail::CycleCollector;
  friend class detail::Release;
  using TextRef = Ref<detail::TextNode>;
  using HostRef = Ref<detail::HostNode>;
  static void unshare(TextRef& text);
  // Eight bytes of payload (a number or one pointer) and the kind.
  detail::Storage<4, std::monostate, bool, std::int32_t, double, TextRef, ListPtr, ObjectPtr, FunctionPtr, HostRef,
                  MapPtr, EnumPtr>
      value_;
};
static_assert(sizeof(Dynamic) <= 16, "a value is a word of payload and its kind");

// The items of a list value: a vector that the cycle collector can find.
class DynamicList : public detail::Container, public std::vector<Dynamic> {  // the count first, as in every node
 public:
  using std::vector<Dynamic>::vector;
  DynamicList() noexcept = default;
  DynamicList(std::vector<Dynamic> items) : std::vector<Dynamic>(std::move(items)) {}
  DynamicList(const DynamicList&) = default;
  DynamicList(DynamicList&&) noexcept = default;
  DynamicList& operator=(const DynamicList&) = default;
  DynamicList& operator=(DynamicList&&) = default;
  ~DynamicList();
};

// Structural comparison: lists item by item, objects field by field (order ignored), others as operator==.
bool deepEquals(const Dynamic& a, const Dynamic& b);

// Ordered fields with quick look-up by name.
class DynamicObject : public detail::Container {
 public:
  DynamicObject();
  DynamicObject(const DynamicObject& other);
  DynamicObject& operator=(const DynamicObject& other);
  DynamicObject(DynamicObject&&) noexcept;
  DynamicObject& operator=(DynamicObject&&) noexcept;
  ~DynamicObject();

  const Dynamic* find(std::string_view name) const;
  Dynamic* find(std::string_view name);
  // The same, trying position `hint` first (a caller's memory of where the name was) and leaving the position
  // found in it: a script reading one field in a loop compares one name.
  Dynamic* find(std::string_view name, std::uint32_t& hint) {
    if (hint < fields_.size()) {
      const std::string& at = fields_[hint].first;
      bool same = at.size() == name.size();
      for (std::size_t i = 0; same && i < at.size(); ++i) same = at[i] == name[i];
      if (same) return &fields_[hint].second;
    }
    Dynamic* found = find(name);
    if (found)
      for (std::size_t i = 0; i < fields_.size(); ++i)
        if (&fields_[i].second == found) hint = static_cast<std::uint32_t>(i);
    return found;
  }
  Dynamic get(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  // The layout: objects with the same layout other than kNoLayout have the same names in the same order, so a
  // caller that found a name at a position in one finds it there in all. Adding, removing or clearing names
  // leaves kNoLayout; a caller that knows the layout a change leads to says so with setLayout. Copies share it.
  static constexpr std::uint64_t kNoLayout = 0;
  static std::uint64_t newLayout();  // one never given before
  std::uint64_t layout() const { return layout_; }
  void setLayout(std::uint64_t layout) { layout_ = layout; }
  // The value at a position below size(), as entries() holds it.
  Dynamic& valueAt(std::size_t i) { return fields_[i].second; }
  void set(std::string_view name, Dynamic value);  // a new name goes last; an existing one keeps its place
  void set(Dynamic::Field&& field);  // the same, taking the name's text instead of copying it
  void reserve(std::size_t count) { fields_.reserve(count); }  // room for this many fields
  bool remove(std::string_view name);
  void clear();
  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  std::vector<std::string> keys() const;
  const std::vector<Dynamic::Field>& entries() const { return fields_; }

 private:
  friend class detail::CycleCollector;
  struct Index;
  void rebuildIndex();
  void indexLast();  // after a field was added at the end
  std::vector<Dynamic::Field> fields_;
  // Name to position, kept only once the object is large enough for a linear scan to cost.
  std::unique_ptr<Index> index_;
  std::uint64_t layout_ = kNoLayout;
};

// A function value: a plain C++ function, or a closure bound to a value that the collector sees through.
class DynamicFunction : public detail::Container {
 public:
  explicit DynamicFunction(Dynamic::Function fn);
  DynamicFunction(Dynamic::Closure fn, Dynamic captured, const void* tag = nullptr, const void* payload = nullptr,
                  Dynamic::Direct direct = nullptr);
  ~DynamicFunction();
  Dynamic operator()(const std::vector<Dynamic>& args) const;
  Dynamic operator()(const Dynamic* args, std::size_t count) const;
  const Dynamic& captured() const { return captured_; }
  // What the closure's maker passed to tell its own functions apart; null for others. Only a maker that finds
  // its own tag may read the payload.
  const void* tag() const { return tag_; }
  const void* payload() const { return payload_; }

 private:
  friend class detail::CycleCollector;
  Dynamic::Function fn_;
  Dynamic::Closure closure_;
  Dynamic captured_;
  const void* tag_ = nullptr;
  const void* payload_ = nullptr;
  Dynamic::Direct direct_ = nullptr;
};

// A map with keys of one kind behind one interface, entries in the order their keys were first set.
// Text keys compare by text, integer keys by value (a number key is taken as its integer value), enum keys by
// type, constructor and arguments, object keys by identity (texts among them by text). Keys are held
// strongly, so a key object lives as long as its entry.
class DynamicMap : public detail::Container {
 public:
  explicit DynamicMap(MapKeys kind);
  ~DynamicMap();
  DynamicMap(const DynamicMap&) = delete;
  DynamicMap& operator=(const DynamicMap&) = delete;

  MapKeys keyKind() const { return kind_; }
  // Whether a key of this kind can be stored here (null never can).
  bool accepts(const Dynamic& key) const;
  Dynamic get(const Dynamic& key) const;  // null when absent
  // Throws ValueError for a key the map does not take, or past kMaxLength entries.
  void set(const Dynamic& key, Dynamic value);
  bool exists(const Dynamic& key) const;
  bool remove(const Dynamic& key);
  std::vector<Dynamic> keys() const;
  std::vector<Dynamic> values() const;
  std::size_t size() const { return live_; }
  void clear();

 private:
  friend class detail::CycleCollector;
  struct Index;
  Dynamic normalise(const Dynamic& key) const;
  std::uint64_t hashOf(const Dynamic& key) const;  // of a normalised key
  std::size_t find(const Dynamic& key) const;      // the entry's position, or npos
  void reindex();
  void compact();
  MapKeys kind_;
  std::vector<std::pair<Dynamic, Dynamic>> entries_;  // a removed entry keeps a null key until compaction
  std::size_t live_ = 0;
  std::unique_ptr<Index> index_;
};

// An enumeration value; immutable once made.
class DynamicEnum : public detail::Container {
 public:
  DynamicEnum(std::string type, std::string constructor, std::int32_t index, std::vector<Dynamic> args);
  ~DynamicEnum();
  const std::string& typeName() const { return type_; }
  const std::string& constructor() const { return constructor_; }
  std::int32_t index() const { return index_; }
  const std::vector<Dynamic>& args() const { return args_; }
  // Same type, constructor and equal arguments (enum arguments compared the same way, others by ==).
  static bool equal(const DynamicEnum& a, const DynamicEnum& b);
  std::size_t hash() const;

 private:
  friend class detail::CycleCollector;
  std::string type_;
  std::string constructor_;
  std::int32_t index_;
  std::vector<Dynamic> args_;
};

// A system object that scripts may reach: it answers member reads and writes by name.
class HostObject {
 public:
  virtual ~HostObject() = default;
  virtual std::string typeName() const = 0;
  // The member's value (a method as a function); null for a name it lacks.
  virtual Dynamic getMember(std::string_view name) const = 0;
  // Changes a member it declares; the default refuses every write with ValueError "Invalid field:" + name.
  virtual void setMember(std::string_view name, const Dynamic& value);
  // Methods called in place, without a function value or an argument vector: a caller asks once for the
  // method's number (-1 when there is none; the caller then reads the member) and keeps it for this object.
  virtual int methodNumber(std::string_view name) const {
    (void)name;
    return -1;
  }
  virtual Dynamic callMethod(int number, const Dynamic* args, std::size_t count) {
    (void)number, (void)args, (void)count;
    return Dynamic();
  }
};

}  // namespace platform::dynamic

namespace platform {
using dynamic::Dynamic;
}  // namespace platform
