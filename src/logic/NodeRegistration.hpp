#pragma once
// How a block class enters the class registry: one line at namespace scope in the class's .cpp,
//   REGISTER_NODE("logic.triggers.Keyboard", logic::triggers::Keyboard)
// What the registry's factory does with a made block is read from the class at compile time:
// - `static constexpr bool resetOnToggleMode = true;` (a block that keeps start or per-entity state): the block
//   enters the reset registry, so level loads and mode switches reset it. It must be shared first, so the
//   factory enters it rather than its constructor.
// - `static std::shared_ptr<Class> create(const EntityClassPtr&, const platform::Dynamic&)` (a block that must
//   finish once shared: join a router, its class's lists, a bundle): the factory makes the block with it
//   instead of make_shared. A template `create<Derived>` of a base class serves its derived classes as well.
// Part of logic/Node.hpp, which includes it at its end.
#include <concepts>
#include <memory>

namespace logic {

template <class Block>
concept ResetsOnToggleMode = requires { requires Block::resetOnToggleMode; };

template <class Block>
std::shared_ptr<Block> makeBlock(const EntityClassPtr& cls, const platform::Dynamic& record) {
  if constexpr (requires {
                  { Block::create(cls, record) } -> std::convertible_to<std::shared_ptr<Block>>;
                })
    return Block::create(cls, record);
  else if constexpr (requires {
                       { Block::template create<Block>(cls, record) } -> std::convertible_to<std::shared_ptr<Block>>;
                     })
    return Block::template create<Block>(cls, record);
  else
    return std::make_shared<Block>(cls, record);
}

// The registry's factory of a block class.
template <class Block>
NodePtr makeRegisteredNode(const EntityClassPtr& cls, const platform::Dynamic& record) {
  auto block = makeBlock<Block>(cls, record);
  if constexpr (ResetsOnToggleMode<Block>) Node::addToResetRegistry(block);
  return block;
}

template <class Block>
struct NodeRegistrar {
  explicit NodeRegistrar(const char* path) { NodeRegistry::instance().add(path, &makeRegisteredNode<Block>); }
};

}  // namespace logic

// The registrar is named by a counter, not the line: files compiled together in one unity batch may register on
// the same line.
#define REGISTER_NODE(path, Class)                                                            \
  namespace {                                                                                 \
  const ::logic::NodeRegistrar<Class> PLATFORM_REFLECT_CAT(nodeRegistrar_, __COUNTER__){path}; \
  }
