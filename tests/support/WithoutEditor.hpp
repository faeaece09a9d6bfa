#pragma once
// Runs one scope play-only, as a program built without the editor: the installed editor is taken away and put
// back at the end of the scope (the resets leave an installed editor alone), also when an assertion ends the
// test early.
#include "app/EditorPort.hpp"
#include "editor/shell/Editor.hpp"

namespace testsupport {

class WithoutEditor {
 public:
  WithoutEditor() : hadEditor_(EditorPort::installed()) { Editor::uninstall(); }
  ~WithoutEditor() {
    if (hadEditor_) Editor::install();
  }
  WithoutEditor(const WithoutEditor&) = delete;
  WithoutEditor& operator=(const WithoutEditor&) = delete;

 private:
  bool hadEditor_;
};

}  // namespace testsupport
