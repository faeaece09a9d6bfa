#pragma once
// One value type for records, saved properties, event payloads and the expression language.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

namespace platform::dynamic {

class Dynamic;
class DynamicList;
class DynamicObject;

// Lists and objects are shared, so a script can make one hold itself, directly or through others; such a
// graph keeps its own use counts above zero. collectCycles() frees every list and object that only such
// references keep alive: their contents are cleared, which ends the cycle. Run it at safe points, where no
// code holds a bare reference into a value (between frames, at a level switch), on the thread that uses the
// values. Cost: one pass over every live list and object, none over texts and numbers. A cycle that passes
// through a function or host object is not seen through and stays. Returns the lists and objects freed.
std::size_t collectCycles();
// Lists and objects alive now (tests, diagnostics).
std::size_t liveContainers();

namespace detail {
class CycleCollector;

// The node every list and object is: it sits in one process-wide list while it lives, so the collector
// can visit them all. A copy is a new node.
class Container : public std::enable_shared_from_this<Container> {
 protected:
  enum class Type : std::uint8_t { List, Object };
  explicit Container(Type type = Type::List) noexcept;  // the default serves a list's inherited constructors
  Container(const Container& other) noexcept : Container(other.type_) {}
  Container& operator=(const Container&) noexcept { return *this; }
  ~Container();

 private:
  friend class CycleCollector;
  Container* prev_ = nullptr;
  Container* next_ = nullptr;
  std::int64_t refs_ = 0;  // the collector's scratch: use count less the references from other nodes
  Type type_;
  bool reachable_ = false;
};
}  // namespace detail

// The hash that orders the fields a record is built with (see Dynamic::record).
std::int32_t fieldHash(std::string_view name);

class Dynamic {
 public:
  enum class Kind { Null, Bool, Int, Float, Text, List, Object, Function, Host };

  using List = DynamicList;
  using ListPtr = std::shared_ptr<List>;
  using ObjectPtr = std::shared_ptr<DynamicObject>;
  using Function = std::function<Dynamic(const std::vector<Dynamic>&)>;
  using FunctionPtr = std::shared_ptr<const Function>;
  using Field = std::pair<std::string, Dynamic>;

  struct Host {
    std::shared_ptr<void> ptr;
    std::type_index type = typeid(void);
  };

  Dynamic() = default;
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
  Dynamic(const char* v) : value_(std::string(v ? v : "")) {}
  Dynamic(std::string v) : value_(std::move(v)) {}
  Dynamic(std::string_view v) : value_(std::string(v)) {}
  Dynamic(ListPtr v);
  Dynamic(ObjectPtr v);
  explicit Dynamic(Function fn);

  // A new list holding the given items.
  static Dynamic list(std::initializer_list<Dynamic> items = {});
  static Dynamic list(List items);
  // A new empty object.
  static Dynamic object();
  // A new object built with the given fields: they enumerate in ascending order of fieldHash(name); fields set
  // afterwards follow in the order they are added. A repeated name keeps the last value.
  static Dynamic record(std::initializer_list<Field> fields);
  static Dynamic record(std::vector<Field> fields);
  static Dynamic function(Function fn) { return Dynamic(std::move(fn)); }
  template <class T>
  static Dynamic host(std::shared_ptr<T> object) {
    Dynamic d;
    if (object) d.value_ = Host{std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object)), typeid(T)};
    return d;
  }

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
  template <class T>
  bool isHostOf() const {
    auto* h = std::get_if<Host>(&value_);
    return h && h->type == typeid(T);
  }
  static const char* kindName(Kind kind);

  // Safe reads: the value when it is of the asked kind, else the default. asInt takes a Float through toInt;
  // asFloat takes an Int.
  bool asBool(bool def = false) const;
  std::int32_t asInt(std::int32_t def = 0) const;
  double asFloat(double def = 0) const;
  std::string asText(std::string def = {}) const;
  // The text in place, without a copy; null when not a text. Not for temporaries, whose text dies with them.
  const std::string* textPtr() const& { return std::get_if<std::string>(&value_); }
  const std::string* textPtr() const&& = delete;
  ListPtr asList() const;       // null when not a list
  ObjectPtr asObject() const;   // null when not an object
  FunctionPtr asFunction() const;
  template <class T>
  std::shared_ptr<T> asHost() const {
    auto* h = std::get_if<Host>(&value_);
    if (!h || h->type != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(h->ptr);
  }

  // Conversions of any kind.
  // Number value: Int and Float as they are, Bool 1 or 0, text read as a float (NaN when it holds no number),
  // anything else 0.
  double toNumber() const;
  // Integer value: toInt of the number value for numbers, Bool 1 or 0, text read as an integer (0 when none),
  // anything else 0.
  std::int32_t toInt() const;
  // Standard text form: "null", "true"/"false", decimal integers, floats as num::numberToString, texts as they
  // are, lists as "[a,b]", objects as "{a: 1, b: x}".
  std::string toText() const;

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

  // Calls a function value; null when this is no function.
  Dynamic call(const std::vector<Dynamic>& args = {}) const;

  // Equality of the run-time: numbers by value (1 == 1.0, NaN equals nothing), bools and texts by value,
  // lists, objects, functions and host objects by identity, null only to null.
  friend bool operator==(const Dynamic& a, const Dynamic& b);

 private:
  friend class detail::CycleCollector;
  std::variant<std::monostate, bool, std::int32_t, double, std::string, ListPtr, ObjectPtr, FunctionPtr, Host> value_;
};

// The items of a list value: a vector that the cycle collector can find.
class DynamicList : public std::vector<Dynamic>, public detail::Container {
 public:
  using std::vector<Dynamic>::vector;
  DynamicList() noexcept = default;
  DynamicList(std::vector<Dynamic> items) : std::vector<Dynamic>(std::move(items)) {}
  DynamicList(const DynamicList&) = default;
  DynamicList(DynamicList&&) noexcept = default;
  DynamicList& operator=(const DynamicList&) = default;
  DynamicList& operator=(DynamicList&&) = default;
  ~DynamicList() = default;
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
  Dynamic get(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  void set(std::string_view name, Dynamic value);  // a new name goes last; an existing one keeps its place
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
  std::vector<Dynamic::Field> fields_;
  // Name to position, kept only once the object is large enough for a linear scan to cost.
  std::unique_ptr<Index> index_;
};

}  // namespace platform::dynamic

namespace platform {
using dynamic::Dynamic;
}  // namespace platform
