#pragma once
#include <memory>
#include <string>

namespace platform::render {

class Renderer;
struct ContextToken;

// An OpenGL 3.3 core context the renderer draws with. Each context has its own renderer (programs,
// buffers, texture cache entries), made on first use.
class GLContext {
 public:
  virtual ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // Makes the context current on this thread; false (with a trace) when that fails.
  virtual bool makeCurrent() = 0;
  // The context made current last through this class (null when none).
  static GLContext* current();
  // The renderer of this context (made current first).
  Renderer& renderer();
  const std::shared_ptr<ContextToken>& token() const { return token_; }

 protected:
  GLContext();
  void becameCurrent();
  // Frees the renderer's GL objects while the context still exists; subclasses call it first in
  // their destructor.
  void releaseResources();

 private:
  std::shared_ptr<ContextToken> token_;
  std::unique_ptr<Renderer> renderer_;
};

// A context with no window and no display: EGL on Mesa's surfaceless platform, drawing only into
// off-screen targets. Tests and BitmapData.draw without a window use it.
class HeadlessGL : public GLContext {
 public:
  // Null (with a trace saying why) when no such context can be made.
  static std::unique_ptr<HeadlessGL> create();
  // One context for the whole process, made on first call (null when none can be made).
  static HeadlessGL* shared();
  ~HeadlessGL() override;
  bool makeCurrent() override;

 private:
  HeadlessGL() = default;
  struct Egl;
  std::unique_ptr<Egl> egl_;
};

// The context of an SDL window (created and owned by the application); drawing goes to the window's
// default framebuffer.
class WindowGL : public GLContext {
 public:
  // The SDL_Window* and SDL_GLContext, kept opaque here.
  WindowGL(void* sdlWindow, void* sdlContext);
  ~WindowGL() override;
  bool makeCurrent() override;

 private:
  void* window_;
  void* context_;
};

}  // namespace platform::render
