#pragma once
// The editor's side of the behaviour graph's port (logic::GraphHooks), which Editor::install puts in with the
// other ports: levels are the session's workbenches, blocks and links their pictures.
#include <memory>

class EditorSession;
namespace logic {
class IGraphEditor;
}

namespace ui {

std::shared_ptr<logic::IGraphEditor> makeGraphEditor(std::shared_ptr<EditorSession> session);

}  // namespace ui
