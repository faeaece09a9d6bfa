#include "logic/GraphEditor.hpp"

#include "platform/system/Resets.hpp"

namespace logic {

namespace {
std::shared_ptr<IGraphEditor> installedEditor;

const platform::system::ResetRegistration resetOfGraphHooks{"logic::GraphHooks", [] { installedEditor = nullptr; }};
}  // namespace

IGraphEditor& GraphHooks::editor() {
  static IGraphEditor silent;
  return installedEditor ? *installedEditor : silent;
}

void GraphHooks::install(std::shared_ptr<IGraphEditor> editor) { installedEditor = std::move(editor); }

bool GraphHooks::installed() { return installedEditor != nullptr; }

}  // namespace logic
