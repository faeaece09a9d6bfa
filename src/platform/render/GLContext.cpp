/*
 * Tracks the context made current last in one process-wide pointer and calls EGL or SDL only when
 * that pointer or the library's own current context says a switch is needed. A successful switch
 * goes through becameCurrent, which also deletes the textures waiting on the context's token. The
 * renderer is built on first use, after the context has been switched. releaseResources drops it
 * again and cuts the token's link, and the subclass destructors call it because a base destructor
 * can no longer reach their makeCurrent.
 */
#include "platform/render/GLContext.hpp"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/render/Renderer.hpp"
#include "platform/render/RendererState.hpp"
#include "platform/system/Trace.hpp"

namespace platform::render {

namespace {
GLContext* currentContext = nullptr;
}

// glDeleteTextures acts on the current context, so this must run only while the context that owns
// these ids is current, as it is in becameCurrent.
void ContextToken::collect() {
  if (pendingTextures.empty()) return;
  std::vector<GLuint> ids(pendingTextures.begin(), pendingTextures.end());
  pendingTextures.clear();
  glDeleteTextures(static_cast<GLsizei>(ids.size()), ids.data());
}

// The token points back at the context without owning it; releaseResources clears that pointer.
GLContext::GLContext() : token_(std::make_shared<ContextToken>()) { token_->context = this; }

GLContext::~GLContext() {
  if (currentContext == this) currentContext = nullptr;
}

GLContext* GLContext::current() { return currentContext; }

void GLContext::becameCurrent() {
  currentContext = this;
  token_->collect();
}

Renderer& GLContext::renderer() {
  makeCurrent();
  if (!renderer_) renderer_ = std::make_unique<Renderer>(*this);
  return *renderer_;
}

void GLContext::releaseResources() {
  // Textures still held elsewhere must not call GL after this: the token goes with the context.
  if (makeCurrent()) renderer_.reset();
  // Cleared before the reset because other holders may keep the token alive; the reset drops only
  // this reference.
  token_->context = nullptr;
  token_.reset();
  if (currentContext == this) currentContext = nullptr;
}

// --- headless ---

struct HeadlessGL::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

std::unique_ptr<HeadlessGL> HeadlessGL::create() {
  // Asking with EGL_NO_DISPLAY queries client extensions, which can be read before a display
  // exists.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    TRACE("headless OpenGL unavailable: EGL_MESA_platform_surfaceless is not supported");
    return nullptr;
  }
  std::unique_ptr<HeadlessGL> gl(new HeadlessGL());
  gl->egl_ = std::make_unique<Egl>();
  Egl& e = *gl->egl_;
  e.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (e.display == EGL_NO_DISPLAY || !eglInitialize(e.display, &major, &minor)) {
    TRACE("headless OpenGL unavailable: the surfaceless EGL display did not start");
    // Marks the display as never started, so the destructor does not use it.
    e.display = EGL_NO_DISPLAY;
    return nullptr;
  }
  // makeCurrent binds the context without any surface, which needs this extension.
  if (!epoxy_has_egl_extension(e.display, "EGL_KHR_surfaceless_context")) {
    TRACE("headless OpenGL unavailable: EGL_KHR_surfaceless_context is not supported");
    return nullptr;
  }
  // EGL creates contexts for the bound API, and that is OpenGL ES unless changed.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    TRACE("headless OpenGL unavailable: EGL has no desktop OpenGL");
    return nullptr;
  }
  // The null config is passed on as it is when contexts without a config are supported.
  EGLConfig config = nullptr;
  if (!epoxy_has_egl_extension(e.display, "EGL_KHR_no_config_context")) {
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(e.display, configAttribs, &config, 1, &count) || count < 1) {
      TRACE("headless OpenGL unavailable: no EGL configuration for desktop OpenGL");
      return nullptr;
    }
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  e.context = eglCreateContext(e.display, config, EGL_NO_CONTEXT, contextAttribs);
  if (e.context == EGL_NO_CONTEXT) {
    TRACE("headless OpenGL unavailable: no OpenGL 3.3 core context (EGL error " +
          std::to_string(eglGetError()) + ")");
    return nullptr;
  }
  if (!gl->makeCurrent()) return nullptr;
  return gl;
}

// A null result is kept too, so a failed creation is not tried again.
HeadlessGL* HeadlessGL::shared() {
  // Never destroyed: tearing EGL down during program exit races the driver's own clean-up.
  static HeadlessGL* instance = create().release();
  return instance;
}

// Copes with an object that create left half built: each part is released only if it was made.
HeadlessGL::~HeadlessGL() {
  if (!egl_) return;
  if (egl_->context != EGL_NO_CONTEXT) releaseResources();
  if (egl_->display != EGL_NO_DISPLAY) {
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_->context != EGL_NO_CONTEXT) eglDestroyContext(egl_->display, egl_->context);
    // The display is left initialised: other contexts of the process may share it.
  }
}

bool HeadlessGL::makeCurrent() {
  if (!egl_ || egl_->context == EGL_NO_CONTEXT) return false;
  // The second test notices when other code has switched the EGL context without going through
  // this class.
  if (currentContext == this && eglGetCurrentContext() == egl_->context) return true;
  if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context)) {
    TRACE("the headless OpenGL context could not be made current (EGL error " + std::to_string(eglGetError()) + ")");
    return false;
  }
  becameCurrent();
  return true;
}

// --- window ---

WindowGL::WindowGL(void* sdlWindow, void* sdlContext) : window_(sdlWindow), context_(sdlContext) {}

// Frees only the renderer's side; the SDL window and context stay with the application.
WindowGL::~WindowGL() { releaseResources(); }

bool WindowGL::makeCurrent() {
  if (!window_ || !context_) return false;
  if (currentContext == this && SDL_GL_GetCurrentContext() == context_) return true;
  if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)) != 0) {
    TRACE(std::string("the window's OpenGL context could not be made current: ") + SDL_GetError());
    return false;
  }
  becameCurrent();
  return true;
}

}  // namespace platform::render
