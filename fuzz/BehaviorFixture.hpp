#pragma once
// Shared by the fuzz targets that edit a behaviour graph: a class holding two linked blocks, and the check that
// every link left joins two live blocks.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/dynamic/Json.hpp"

namespace fuzz {

[[noreturn]] inline void behaviorFail(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// A class whose graph holds two logic gates, the first's output linked to the second's first input.
inline std::shared_ptr<core::EntityClass> twoLinkedBlocks(const char* target) {
  constexpr const char* kGraph = R"({"id":5,"version":1,"data":{"behavior":{"v":"2","nodes":[
    {"id":"AAAA1","behaviorType":"logic.logic.Gate","x":0,"y":0,"inputCount":2,"outputCount":1},
    {"id":"BBBB1","behaviorType":"logic.logic.Gate","x":200,"y":0,"inputCount":2,"outputCount":1}],
    "links":[{"input_id":"BBBB1i0","output_id":"AAAA1o0"}]}}})";
  auto cls = core::EntityClass::create(1);
  cls->addBehaviorsFromJSON(*platform::dynamic::Json::parse(kGraph));
  const auto component = cls->behaviors();
  if (component->nodes.size() != 2 || component->links.size() != 1) behaviorFail(target, "fixture graph not built");
  return cls;
}

inline void expectLiveLinks(const char* target, const model::BehaviorComponent& component) {
  for (const auto& link : component.links)
    if (!link->input || !link->output || !link->input->node || !link->output->node ||
        link->input->node->get_cleaned() || link->output->node->get_cleaned())
      behaviorFail(target, "link to a cleaned block");
}

}  // namespace fuzz
