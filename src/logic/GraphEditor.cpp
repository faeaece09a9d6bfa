#include "logic/GraphEditor.hpp"

#include <utility>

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

std::shared_ptr<IGraphEditor> GraphHooks::install(std::shared_ptr<IGraphEditor> editor) {
  return std::exchange(installedEditor, std::move(editor));
}

bool GraphHooks::installed() { return installedEditor != nullptr; }

}  // namespace logic
