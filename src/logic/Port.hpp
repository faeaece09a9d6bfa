#pragma once
// A numbered input or output of a block. Its id is the block's id, "i" or "o", then its index; its links are
// kept in delivery order (the height of their targets on the canvas), so sending a signal never sorts. Its
// pin is the editor's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "logic/Signal.hpp"

namespace logic {

class NodeGroupInput;
class NodeGroupOutput;

class Port : public std::enable_shared_from_this<Port> {
 public:
  static constexpr bool INPUT = true;
  static constexpr bool OUTPUT = false;

  // `node` is the owning block; it outlives its ports' use and clears this back reference when it goes.
  Port(Node* node, bool flow, std::int32_t index);

  // Rebuilds the id from the block id and index; a bound Bundle Input or Output block follows it.
  const std::string& updateId(const std::string& nodeId, std::int32_t index);
  const std::string& get_id() const { return _id; }
  const std::string& set_id(const std::string& id) { return _id = id; }
  std::shared_ptr<NodeGroupInput> get_nodeGroupInput() const { return _nodeGroupInput.lock(); }
  // Binds the serving Bundle Input block and labels the pin with its tag; null is refused (traced).
  std::shared_ptr<NodeGroupInput> set_nodeGroupInput(const std::shared_ptr<NodeGroupInput>& block);
  std::shared_ptr<NodeGroupOutput> get_nodeGroupOutput() const { return nodeGroupOutput.lock(); }

  // Stable sort of the links by the height of their target pins on the canvas.
  void sortLinks();
  static std::int32_t linkOrder(const LinkPtr& a, const LinkPtr& b);
  void removeLink(const LinkPtr& link);
  // Cleans up every attached link (which leaves the ports at their other ends too), then drops the list.
  void cleanup();
  bool get_cleaned() const { return _cleaned; }
  // Whether a link may join the two ports' data types (1 text, 2 number, 3 number list, 4 text list,
  // 5 any list).
  static bool arePortTyesCompatible(const Port& a, const Port& b);
  // Number list, text list or any list (3, 4, 5): the types the editor draws as lists.
  static bool isListType(std::int32_t dataType) { return dataType >= 3 && dataType <= 5; }
  std::string toString() const;
  // The editor shows the pin's plain picture for its data type.
  void showType();

  bool flow;
  Node* node;
  std::int32_t dataType = 2;
  // Where the pin sits on its block: the links into it are delivered in the order of its height.
  math::Vector2D offset;
  std::vector<LinkPtr> links;
  std::optional<std::string> name;
  std::int32_t index;
  bool passThrough = true;
  // Keeps the last place when ports are added (a block's "eval" input).
  bool pinPostion = false;
  std::weak_ptr<NodeGroupOutput> nodeGroupOutput;

 private:
  std::string _id;
  std::weak_ptr<NodeGroupInput> _nodeGroupInput;
  bool _cleaned = false;
};

}  // namespace logic
