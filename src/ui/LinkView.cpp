/*
 * Keeps the drag state of one link's picture and decides which port may become the target of its
 * open end. The link is held weakly, so it is locked for each check and may turn out to be gone.
 * The triangle list is made together with the view and handed out through a shared pointer.
 */
#include "ui/LinkView.hpp"

#include "logic/Link.hpp"
#include "logic/Port.hpp"
#include "render/TriList.hpp"

namespace ui {

std::shared_ptr<platform::display::BitmapData> LinkView::textureMap;
std::shared_ptr<platform::display::BitmapData> LinkView::dottedLine;

LinkView::LinkView(const logic::LinkPtr& link_, std::int32_t color_)
    : link(link_), color(color_), triList(std::make_shared<render::TriList>()) {}

LinkView::~LinkView() = default;

void LinkView::makeRenderable(const std::shared_ptr<Workbench>& wb) { workbench = wb; }
void LinkView::initTriData() {}
bool LinkView::render(bool, bool, bool) { return false; }
// The result tells the caller whether the texture changed. textureOffset starts at 0, so a first
// call with index 0 returns false.
bool LinkView::selectTexture(std::int32_t index, render::TriList&) {
  if (index == textureOffset) return false;
  textureOffset = index;
  return true;
}
void LinkView::scroll() { ++uvStep; }
void LinkView::indicateNumber(double) {}
void LinkView::indicateString(const std::string&) {}
void LinkView::indicate() {}
void LinkView::makePending() {}
void LinkView::mouseMoveHandler(platform::events::Event&) {}
void LinkView::mouseUpHandler(platform::events::Event&) {}
void LinkView::tick(platform::events::Event&) {}
void LinkView::colorPorts(std::int32_t) {}
void LinkView::popOut(const std::string& end) {
  if (!poppedOut) poppedOut = end;
}
void LinkView::popIn() {
  poppedOut.reset();
  dirty = true;
}
void LinkView::cleanup() {}

// A null port clears the target and counts as success. A refused port returns false and leaves the
// earlier target in place.
bool LinkView::setTargetPort(const logic::PortPtr& port) {
  if (!port) {
    targetPort = nullptr;
    return true;
  }
  const auto drawn = get_link();
  const logic::PortPtr input = drawn ? drawn->input : nullptr;
  const logic::PortPtr output = drawn ? drawn->output : nullptr;
  // The candidate must fill the end that is still open: with input set, an INPUT port is refused
  // and an OUTPUT port goes on to the next check.
  if ((port->flow == logic::Port::INPUT && input) || (port->flow == logic::Port::OUTPUT && output)) return false;
  const logic::PortPtr& anchor = input ? input : output;
  // The fixed end has the say over the candidate. With neither end set, or the link gone, there is
  // no anchor and the port is taken without asking mayEndAt.
  if (anchor && !logic::Link::mayEndAt(*anchor, port, drawn.get())) return false;
  targetPort = port;
  return true;
}

}  // namespace ui
