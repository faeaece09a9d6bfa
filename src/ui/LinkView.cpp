#include "ui/LinkView.hpp"

#include "logic/Link.hpp"
#include "logic/Port.hpp"
#include "render/TriList.hpp"

namespace ui {

LinkView::LinkView(const logic::LinkPtr& link_, std::int32_t color_)
    : link(link_), color(color_), triList(std::make_shared<render::TriList>()) {}

bool LinkView::setTargetPort(const logic::PortPtr& port) {
  if (!port) {
    targetPort = nullptr;
    return true;
  }
  const auto drawn = get_link();
  const logic::PortPtr input = drawn ? drawn->input : nullptr;
  const logic::PortPtr output = drawn ? drawn->output : nullptr;
  if ((port->flow == logic::Port::INPUT && input) || (port->flow == logic::Port::OUTPUT && output)) return false;
  const logic::PortPtr& anchor = input ? input : output;
  if (anchor && !logic::Link::mayEndAt(*anchor, port, drawn.get())) return false;
  targetPort = port;
  return true;
}

}  // namespace ui
