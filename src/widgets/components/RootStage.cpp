/*
 * Asks the current application for its stage first, and searches from `near` only when that yields
 * none.
 */
#include "widgets/components/RootStage.hpp"

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"

namespace com::corvix::components {

std::shared_ptr<platform::display::Stage> rootStage(const platform::display::DisplayObject& near) {
  if (auto* app = platform::app::Application::current(); app && app->stage()) return app->stage();
  return near.findStage();
}

}  // namespace com::corvix::components
