/*
 * Decides what a link change means for a list block's input and does the shared work that follows:
 * dropping links and renaming. read only reports a step; the calling block changes its own port
 * types and then calls dropLinks and rename as needed.
 */
#include "logic/data/ListKinds.hpp"

#include <vector>

#include "logic/Link.hpp"
#include "logic/Port.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data::kinds {

Change read(const Node& block, const LinkPtr& link, std::int32_t change) {
  const PortPtr in = block.inputAt(0);
  if (!in || !link || link->input != in || !link->output) return {};
  // The link being removed is still counted here. This test must come before the kinds are
  // compared, or removing the last link would read as Same and the input would keep its kind.
  if (change == 2 && in->links.size() <= 1) return {.step = Change::Step::FallBack};
  const std::int32_t kind = link->output->dataType;
  if (kind == in->dataType) return {.step = Change::Step::Same, .kind = kind};
  if (in->dataType == ANY_LIST) return {.step = Change::Step::Take, .kind = kind};
  TRACE("ERROR! invalid datatype found! cannot switch from '" + std::to_string(in->dataType) + "' to '" +
        std::to_string(kind) + "'");
  return {.step = Change::Step::Refused, .kind = kind};
}

std::string kindName(std::int32_t kind, const std::string& plain) {
  if (kind == TEXT_LIST) return "Text " + plain;
  if (kind == NUMBER_LIST) return "Number " + plain;
  return plain;
}

void dropLinks(const PortPtr& port, const std::function<bool(const Port& input)>& drop) {
  if (!port) return;
  // Taken down one by one from a copy: telling a block may change the port's list.
  const std::vector<LinkPtr> links = port->links;
  for (const auto& link : links) {
    const PortPtr far = port->flow == Port::OUTPUT ? link->input : link->output;
    // A block told about an earlier link may already have taken this one down, so cleaned links
    // are passed over.
    if (!far || link->get_cleaned() || !drop(*far)) continue;
    // Told before the cleanup, while the link still has its ends, which read needs to recognise
    // it.
    if (link->input && link->input->node) link->input->node->onLinkChanged(link, 2);
    link->cleanup();
  }
}

void rename(Node& block, const std::string& name) {
  block.name = name;
  block.showTitle(name);
}

}  // namespace logic::data::kinds
