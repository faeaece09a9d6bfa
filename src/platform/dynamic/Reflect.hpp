#pragma once
// Reflection: classes created by their dotted path, and named properties read and written as Dynamic values.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::dynamic {

namespace detail {
void traceReflect(const std::string& message);  // keeps Trace.hpp out of this header
}  // namespace detail

// Conversions between C++ property types and Dynamic. Setters take the value leniently (Dynamic's own
// conversions), so a saved 3.0 still sets an int property.
template <class V, class = void>
struct DynamicConvert;

template <>
struct DynamicConvert<Dynamic> {
  static Dynamic to(const Dynamic& v) { return v; }
  static Dynamic from(const Dynamic& v) { return v; }
};
template <>
struct DynamicConvert<bool> {
  static Dynamic to(bool v) { return v; }
  static bool from(const Dynamic& v) {
    if (v.isBool()) return v.asBool();
    if (v.isNumber()) return v.toNumber() != 0;
    return v.isText() && *v.textPtr() == "true";
  }
};
template <class V>
struct DynamicConvert<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static Dynamic to(V v) { return Dynamic(v); }
  static V from(const Dynamic& v) { return static_cast<V>(v.toInt()); }
};
template <class V>
struct DynamicConvert<V, std::enable_if_t<std::is_enum_v<V>>> {
  static Dynamic to(V v) { return Dynamic(static_cast<std::int32_t>(v)); }
  static V from(const Dynamic& v) { return static_cast<V>(v.toInt()); }
};
template <class V>
struct DynamicConvert<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static Dynamic to(V v) { return Dynamic(static_cast<double>(v)); }
  static V from(const Dynamic& v) { return static_cast<V>(v.toNumber()); }
};
template <>
struct DynamicConvert<std::string> {
  static Dynamic to(const std::string& v) { return v; }
  static std::string from(const Dynamic& v) { return v.isNull() ? std::string() : v.toText(); }
};
// A text that may be null: null stays null both ways.
template <>
struct DynamicConvert<std::optional<std::string>> {
  static Dynamic to(const std::optional<std::string>& v) { return v ? Dynamic(*v) : Dynamic(); }
  static std::optional<std::string> from(const Dynamic& v) {
    if (v.isNull()) return std::nullopt;
    return v.toText();
  }
};

template <class V>
Dynamic toDynamic(const V& v) {
  return DynamicConvert<std::decay_t<V>>::to(v);
}
template <class V>
V fromDynamic(const Dynamic& v) {
  return DynamicConvert<std::decay_t<V>>::from(v);
}

// Factories by dotted class path ("logic.triggers.Keyboard"), one registry per base class and constructor
// signature.
template <class Base, class... Args>
class ClassRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Base>(Args...)>;

  // At namespace scope: `const ClassRegistry<Base, Args...>::Registrar<Derived> r{"path"};`
  template <class Derived>
  struct Registrar {
    explicit Registrar(const char* path) {
      ClassRegistry::instance().add(path, [](Args... args) {
        return std::static_pointer_cast<Base>(std::make_shared<Derived>(std::forward<Args>(args)...));
      });
    }
  };

  static ClassRegistry& instance() {
    static ClassRegistry& registry = *new ClassRegistry();  // never destroyed, as every static pool
    return registry;
  }

  // A second factory for the same path replaces the first (traced).
  bool add(std::string path, Factory factory) {
    if (!factory) return false;
    auto [it, inserted] = factories_.insert_or_assign(std::move(path), std::move(factory));
    if (!inserted) detail::traceReflect("WARNING: class " + it->first + " registered twice; the last one is kept");
    return true;
  }

  bool has(std::string_view path) const { return factories_.find(path) != factories_.end(); }

  // A new instance, or null (traced) for a path nobody registered.
  std::shared_ptr<Base> create(std::string_view path, Args... args) const {
    auto it = factories_.find(path);
    if (it == factories_.end()) {
      detail::traceReflect("ERROR: unknown class " + std::string(path));
      return nullptr;
    }
    return it->second(std::forward<Args>(args)...);
  }

  std::vector<std::string> paths() const {  // sorted
    std::vector<std::string> out;
    out.reserve(factories_.size());
    for (const auto& entry : factories_) out.push_back(entry.first);
    return out;
  }

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

// Named properties of a class T. Tables of derived classes start from their base's table and may add to it or
// override an entry (which keeps the base's place in names()).
template <class T>
class PropertyTable {
 public:
  using Getter = std::function<Dynamic(const T&)>;
  using Setter = std::function<void(T&, const Dynamic&)>;

  PropertyTable() = default;

  template <class B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>)
  explicit PropertyTable(const PropertyTable<B>& base) {
    for (const auto& name : base.names()) {
      const auto* entry = base.entry(name);
      Getter get;
      Setter set;
      if (entry->get) get = [g = entry->get](const T& obj) { return g(static_cast<const B&>(obj)); };
      if (entry->set) set = [s = entry->set](T& obj, const Dynamic& v) { s(static_cast<B&>(obj), v); };
      add(name, std::move(get), std::move(set));
    }
  }

  // A property by getter and setter functions; no setter makes it read-only.
  PropertyTable& add(const std::string& name, Getter get, Setter set = {}) {
    for (auto& e : entries_) {
      if (e.name == name) {
        e.get = std::move(get);
        e.set = std::move(set);
        return *this;
      }
    }
    entries_.push_back(Entry{name, std::move(get), std::move(set)});
    return *this;
  }

  // A property over a data member.
  template <class V>
  PropertyTable& member(const std::string& name, V T::*field) {
    return add(
        name, [field](const T& obj) { return toDynamic(obj.*field); },
        [field](T& obj, const Dynamic& v) { obj.*field = fromDynamic<V>(v); });
  }

  // A property over an accessor pair, e.g. &Block::get_delay and &Block::set_delay (the setter's result, if
  // any, is ignored).
  template <class G, class S>
  PropertyTable& accessor(const std::string& name, G getter, S setter) {
    using V = std::decay_t<decltype(callGetter(getter, std::declval<const T&>()))>;
    return add(
        name, [getter](const T& obj) { return toDynamic(callGetter(getter, obj)); },
        [setter](T& obj, const Dynamic& v) { std::invoke(setter, obj, fromDynamic<V>(v)); });
  }
  template <class G>
  PropertyTable& readOnly(const std::string& name, G getter) {
    return add(name, [getter](const T& obj) { return toDynamic(callGetter(getter, obj)); });
  }

  bool has(std::string_view name) const { return entry(name) != nullptr; }
  bool writable(std::string_view name) const {
    auto* e = entry(name);
    return e && e->set;
  }

  // The property's value; null (traced) for an unknown name.
  Dynamic get(const T& obj, std::string_view name) const {
    auto* e = entry(name);
    if (!e || !e->get) {
      detail::traceReflect("ERROR: no readable property " + std::string(name));
      return Dynamic();
    }
    return e->get(obj);
  }

  // False (traced) for an unknown or read-only name.
  bool set(T& obj, std::string_view name, const Dynamic& value) const {
    auto* e = entry(name);
    if (!e || !e->set) {
      detail::traceReflect("ERROR: no writable property " + std::string(name));
      return false;
    }
    e->set(obj, value);
    return true;
  }

  std::vector<std::string> names() const {  // in declaration order, base first
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
  }

  struct Entry {
    std::string name;
    Getter get;
    Setter set;
  };
  const Entry* entry(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.name == name) return &e;
    return nullptr;
  }

 private:
  // Getters in the system's style are not always const; reading through them does not change the object.
  template <class G>
  static decltype(auto) callGetter(const G& getter, const T& obj) {
    if constexpr (std::is_invocable_v<const G&, const T&>)
      return std::invoke(getter, obj);
    else
      return std::invoke(getter, const_cast<T&>(obj));
  }

  std::vector<Entry> entries_;
};

template <class Base, class Derived>
struct ClassRegistrar {
  explicit ClassRegistrar(const char* path) {
    ClassRegistry<Base>::instance().add(path, [] { return std::static_pointer_cast<Base>(std::make_shared<Derived>()); });
  }
};

}  // namespace platform::dynamic

#define PLATFORM_REFLECT_CAT2(a, b) a##b
#define PLATFORM_REFLECT_CAT(a, b) PLATFORM_REFLECT_CAT2(a, b)
// At namespace scope in a class's .cpp: REGISTER_CLASS(logic::Node, "logic.triggers.Keyboard", Keyboard);
// Note: an object file whose only reference is a registrar is dropped from a static library by the linker
// unless the library is linked whole.
#define REGISTER_CLASS(Base, path, Class)                                                                          \
  namespace {                                                                                                      \
  const ::platform::dynamic::ClassRegistrar<Base, Class> PLATFORM_REFLECT_CAT(classRegistrar_, __COUNTER__){path}; \
  }
