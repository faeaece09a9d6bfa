// The cycle collector of Dynamic's lists and objects: a use count that only other lists and objects account
// for means no one outside the graph holds that node.
#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Resets.hpp"

namespace platform::dynamic {
namespace detail {

namespace {
// Every live node, newest first. Constant-initialised, so values made by static initialisers find it ready.
// The nodes made since the last pass (the young ones) are the ones before the first old node: new nodes only
// ever go in at the head.
struct Registry {
  std::mutex mutex;
  Container* head = nullptr;
  std::size_t count = 0;
  std::size_t young = 0;
  // The fewest old nodes seen at a check since the last full pass: what their growth is measured from.
  std::size_t oldFloor = 0;
};
constinit Registry registry;
// Nodes that no Ref owns (a list on the stack, an object held by value) hold what they hold.
constexpr std::int64_t kNotShared = std::numeric_limits<std::int64_t>::max() / 2;
}  // namespace

Container::Container(Type type) noexcept : type_(type) {
  std::lock_guard lock(registry.mutex);
  next_ = registry.head;
  if (next_) next_->prev_ = this;
  registry.head = this;
  ++registry.count;
  ++registry.young;
}

Container::~Container() {
  std::lock_guard lock(registry.mutex);
  if (prev_)
    prev_->next_ = next_;
  else
    registry.head = next_;
  if (next_) next_->prev_ = prev_;
  --registry.count;
  if (!old_) --registry.young;
}

class CycleCollector {
 public:
  // A full pass looks at every node; a young one only at the nodes made since the last pass, and takes what
  // an older node holds as held from outside, so it frees only garbage among the young. Either way the
  // survivors are old afterwards.
  static std::size_t collect(bool full) {
    std::vector<Container*> garbage;  // each held by one use of its own until it is cleared
    {
      std::lock_guard lock(registry.mutex);
      if (full) {
        for (Container* n = registry.head; n; n = n->next_) n->old_ = false;
        registry.young = registry.count;
      }
      auto inPass = [](const Container* n) { return n && !n->old_; };
      for (Container* n = registry.head; inPass(n); n = n->next_) {
        n->refs_ = n->uses_ > 0 ? static_cast<std::int64_t>(n->uses_) : kNotShared;
        n->reachable_ = false;
      }
      for (Container* n = registry.head; inPass(n); n = n->next_)
        forEachChild(n, [&](Container* c) {
          if (inPass(c)) --c->refs_;
        });
      // What something outside the pass holds is alive, and so is all it reaches.
      static auto& stack = *new std::vector<Container*>();  // guarded by the registry's mutex; kept to spare allocations
      for (Container* n = registry.head; inPass(n); n = n->next_) {
        if (n->reachable_ || n->refs_ <= 0) continue;
        n->reachable_ = true;
        stack.push_back(n);
        while (!stack.empty()) {
          Container* at = stack.back();
          stack.pop_back();
          forEachChild(at, [&](Container* c) {
            if (inPass(c) && !c->reachable_) {
              c->reachable_ = true;
              stack.push_back(c);
            }
          });
        }
      }
      Container* n = registry.head;
      for (; inPass(n); n = n->next_) {
        if (!n->reachable_) {
          garbage.push_back(n);
          ++n->uses_;
        }
        n->old_ = true;
      }
      registry.young = 0;
      if (full) registry.oldFloor = registry.count - garbage.size();
    }
    // Outside the lock: clearing ends texts, functions and host objects, whose destructors may make values.
    // Every garbage node is held above, so none dies while another is being cleared.
    for (Container* n : garbage) clear(n);
    for (Container* n : garbage) drop(n);
    return garbage.size();
  }

  // Growth is measured from what lives, not from what the last pass left, so values ended the ordinary way
  // since then do not put the next pass off.
  static std::size_t collectWhenDue(bool asked) {
    bool due = asked, full = false;
    {
      std::lock_guard lock(registry.mutex);
      const std::size_t old = registry.count - registry.young;
      registry.oldFloor = std::min(registry.oldFloor, old);
      due = due || registry.young >= std::max(old, kCollectionGrowth);
      full = old >= registry.oldFloor + std::max(registry.oldFloor, kCollectionGrowth);
    }
    return due || full ? collect(full) : 0;
  }

  static void resetSchedule() {
    std::lock_guard lock(registry.mutex);
    registry.oldFloor = 0;
  }

  static std::size_t live() {
    std::lock_guard lock(registry.mutex);
    return registry.count;
  }

 private:
  static Container* node(const Dynamic& value) {
    if (auto* list = detail::get_if<Dynamic::ListPtr>(&value.value_)) return list->get();
    if (auto* object = detail::get_if<Dynamic::ObjectPtr>(&value.value_)) return object->get();
    if (auto* map = detail::get_if<Dynamic::MapPtr>(&value.value_)) return map->get();
    if (auto* fn = detail::get_if<Dynamic::FunctionPtr>(&value.value_)) return fn->get();
    if (auto* e = detail::get_if<Dynamic::EnumPtr>(&value.value_)) return const_cast<DynamicEnum*>(e->get());
    return nullptr;
  }

  template <class Visit>
  static void forEachChild(Container* n, Visit visit) {
    auto each = [&](const Dynamic& item) {
      if (Container* c = node(item)) visit(c);
    };
    switch (n->type_) {
      case Container::Type::List:
        for (const Dynamic& item : static_cast<const DynamicList&>(*n)) each(item);
        break;
      case Container::Type::Object:
        for (const auto& field : static_cast<const DynamicObject&>(*n).fields_) each(field.second);
        break;
      case Container::Type::Map:
        for (const auto& [key, value] : static_cast<const DynamicMap&>(*n).entries_) {
          each(key);
          each(value);
        }
        break;
      case Container::Type::Enum:
        for (const Dynamic& item : static_cast<const DynamicEnum&>(*n).args_) each(item);
        break;
      case Container::Type::Function: each(static_cast<const DynamicFunction&>(*n).captured_); break;
    }
  }

  // Ends the collector's own use of a node: the last one deletes it as the Ref of its type would.
  static void drop(Container* n) {
    if (--n->uses_ > 0) return;
    switch (n->type_) {
      case Container::Type::List: delete static_cast<DynamicList*>(n); break;
      case Container::Type::Object: delete static_cast<DynamicObject*>(n); break;
      case Container::Type::Map: delete static_cast<DynamicMap*>(n); break;
      case Container::Type::Enum: delete static_cast<DynamicEnum*>(n); break;
      case Container::Type::Function: delete static_cast<DynamicFunction*>(n); break;
    }
  }

  // Moves the contents out before they end, so a destructor that looks at the node finds it empty.
  static void clear(Container* n) {
    switch (n->type_) {
      case Container::Type::List: {
        std::vector<Dynamic> items;
        items.swap(static_cast<DynamicList&>(*n));
        break;
      }
      case Container::Type::Object: {
        auto& object = static_cast<DynamicObject&>(*n);
        std::vector<Dynamic::Field> fields = std::move(object.fields_);
        object.clear();
        break;
      }
      case Container::Type::Map: {
        auto& map = static_cast<DynamicMap&>(*n);
        auto entries = std::move(map.entries_);
        map.clear();
        break;
      }
      case Container::Type::Enum: {
        auto args = std::move(static_cast<DynamicEnum&>(*n).args_);
        break;
      }
      case Container::Type::Function: {
        auto& fn = static_cast<DynamicFunction&>(*n);
        Dynamic captured = std::move(fn.captured_);
        fn.captured_ = Dynamic();
        auto plain = std::move(fn.fn_);
        auto closure = std::move(fn.closure_);
        fn.fn_ = nullptr;
        fn.closure_ = nullptr;
        break;
      }
    }
  }
};

}  // namespace detail

std::size_t collectCycles() { return detail::CycleCollector::collect(true); }

std::size_t collectYoungCycles() { return detail::CycleCollector::collect(false); }

std::size_t collectCyclesWhenDue(bool asked) { return detail::CycleCollector::collectWhenDue(asked); }

std::size_t liveContainers() { return detail::CycleCollector::live(); }

namespace {
thread_local bool collectionRequested = false;
const platform::system::ResetRegistration resetOfCollection{
    "platform::dynamic::collectCycles",
    [] {
      collectionRequested = false;
      detail::CycleCollector::resetSchedule();
    },
    platform::system::Resets::Layer::Platform};
}

void requestCollection() { collectionRequested = true; }

bool takeCollectionRequest() { return std::exchange(collectionRequested, false); }

}  // namespace platform::dynamic
