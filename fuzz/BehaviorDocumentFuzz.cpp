// Behaviour documents into a class's graph: each input is decoded as a stored graph on a fresh class, then
// pasted onto the same class and onto a fresh interface class, and everything is cleaned up. Every link left
// must join two live blocks of the class. Nothing may crash, hang or leak.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Resets.hpp"

using platform::Dynamic;
using platform::dynamic::Json;

namespace {

void checkLinks(const core::EntityClass& cls) {
  if (!cls.behaviorComponent) return;
  for (const auto& link : cls.behaviorComponent->links) {
    if (!link->input || !link->output || !link->input->node || !link->output->node) std::abort();
    if (link->input->node->get_cleaned() || link->output->node->get_cleaned()) std::abort();
  }
}

void cleanup(core::EntityClass& cls) {
  if (cls.behaviorComponent) cls.behaviorComponent->cleanup();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  const std::optional<Dynamic> doc = Json::parse(fuzz::text(data, size));
  if (doc) {
    auto cls = core::EntityClass::create(1);
    cls->addBehaviorsFromJSON(*doc);
    checkLinks(*cls);
    cls->addBehaviorsFromJSON(*doc, true);
    checkLinks(*cls);
    auto ui = core::EntityClass::create(2, nullptr, 2);
    ui->uiGlobalLayer = true;
    ui->addBehaviorsFromJSON(*doc, true);
    checkLinks(*ui);
    cleanup(*cls);
    cleanup(*ui);
  }
  platform::system::Resets::runAll();
  quiet.drop();
  return 0;
}
