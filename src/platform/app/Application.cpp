#include "platform/app/Application.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/app/ErrorBox.hpp"
#include "platform/app/Gamepads.hpp"
#include "platform/app/KeyCodes.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/app/WindowManager.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/FileDropEvent.hpp"
#include "platform/media/Sound.hpp"
#include "platform/media/SoundMixer.hpp"
#include "platform/net/Network.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"

namespace platform::app {

using display::MouseButton;
using display::StageDisplayState;
using system::Clock;

namespace {
Application* currentApp = nullptr;

std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown SDL error";
}
}  // namespace

// Owns the SDL resources, so that a window half made when the set-up fails is released too.
struct Application::Window {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::unique_ptr<render::WindowGL> context;  // the renderer's view of `gl`
  bool sdlStarted = false;

  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() {
    context.reset();  // frees the renderer's GL objects while `gl` still exists
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
  }
};

Application* Application::current() { return currentApp; }

ApplicationConfig Application::headlessConfig() {
  ApplicationConfig config;
  config.headless = true;
  return config;
}

Application::Application(const ApplicationConfig& config) : headless_(config.headless) {
  if (currentApp) throw std::logic_error("only one application per process");
  resizable_ = config.resizable;
  if (headless_) {
    previousManualClock_ = Clock::isManual();
    Clock::setManual(true);
    screenDPI_ = config.screenDPI;
    windowWidth_ = config.width;
    windowHeight_ = config.height;
    const double scale = std::isfinite(config.displayScale) && config.displayScale > 0 ? config.displayScale : 1.0;
    drawableWidth_ = static_cast<int>(config.width * scale);
    drawableHeight_ = static_cast<int>(config.height * scale);
  } else {
    openWindow(config);
    Gamepads::startSystem();  // pads present now are listed without "connect"
  }
  stage_ = display::Stage::create(windowWidth_, windowHeight_);
  stage_->set_color(config.background);
  stage_->setContentsScaleFactor(windowWidth_ > 0 ? static_cast<double>(drawableWidth_) / windowWidth_ : 1.0);
  if (config.fullScreen) stage_->onDisplayStateChanged(StageDisplayState::FullScreenInteractive);
  stage_->displayStateHandler = [this](StageDisplayState state) {
    if (window_ && !setFullScreen(state != StageDisplayState::Normal)) return;  // refused: state unchanged
    // The new window size follows as a window event.
    stage_->onDisplayStateChanged(state);
  };
  // BitmapData.draw of display objects renders on the GPU (the window's context, or a headless one).
  restoreBitmapDrawer_ = [previous = render::Renderer::installBitmapDrawer()]() mutable {
    display::BitmapData::setDisplayObjectDrawer(std::move(previous));
  };
  // Sounds named by a web address come through our transfers.
  media::Sound::setRemoteLoader(&net::fetchBytes);
  currentApp = this;
}

Application::~Application() {
  TimerQueue::instance().reset();
  tween::Tween::reset();
  if (stage_) stage_->displayStateHandler = nullptr;
  if (restoreBitmapDrawer_) restoreBitmapDrawer_();
  Gamepads::stopSystem();
  media::Sound::setRemoteLoader(nullptr);
  window_.reset();
  if (headless_) Clock::setManual(previousManualClock_);
  if (currentApp == this) currentApp = nullptr;
}

void Application::openWindow(const ApplicationConfig& config) {
  window_ = std::make_unique<Window>();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
    throw std::runtime_error("could not start the video system: " + sdlError());
  window_->sdlStarted = true;
  // Where no display answers, SDL goes on with a driver that shows nothing: the game would run where nobody
  // sees it. Those drivers are for whoever asks for one by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver && !(asked && *asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    const auto named = [](const char* variable) {
      const char* value = std::getenv(variable);
      return std::string(variable) + (value && *value ? std::string(" is ") + value : std::string(" is not set"));
    };
    throw std::runtime_error("no display answered to open the window on (" + named("DISPLAY") + ", " +
                             named("WAYLAND_DISPLAY") + ")");
  }

  // No SDL_WINDOW_ALLOW_HIGHDPI: the game draws at window resolution. Hidden until full screen is settled.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // Full screen starts at the display's bounds: without a window manager nothing would grow a window
  // made at the windowed size, while SDL would report the display's size all the same.
  windowedWidth_ = config.width;
  windowedHeight_ = config.height;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = config.width, h = config.height;
  SDL_Rect bounds{};
  if (config.fullScreen && SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
    x = bounds.x;
    y = bounds.y;
    w = bounds.w;
    h = bounds.h;
  }
  // Colour only: frames that need a stencil are drawn off screen (with their own) and copied into the
  // window, so samples, depth or stencil there would serve nothing and only cost memory (some 50 MB at
  // 1280 × 720 with 4x multisampling on Mesa's software renderer). Alpha lets the renderer draw straight
  // into the window: blends then round as in its targets.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  window_->window = SDL_CreateWindow(config.title.c_str(), x, y, w, h, flags);
  if (!window_->window) {
    // None with alpha: the renderer draws through a target and copies.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    window_->window = SDL_CreateWindow(config.title.c_str(), x, y, w, h, flags);
  }
  if (window_->window) window_->gl = SDL_GL_CreateContext(window_->window);
  if (!window_->gl) throw std::runtime_error("could not open an OpenGL 3.3 window: " + sdlError());
  // Without a window manager nobody acts on a full-screen request, and SDL would wait for one all the
  // same: the window made at the display's bounds is all full screen can be there.
  windowManager_ = windowManagerRuns(window_->window);
  if (config.fullScreen) {
    if (windowManager_)
      SDL_SetWindowFullscreen(window_->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    else
      coversDisplay_ = true;
  }
  SDL_ShowWindow(window_->window);

  SDL_GL_MakeCurrent(window_->window, window_->gl);
  window_->context = std::make_unique<render::WindowGL>(window_->window, window_->gl);
  window_->context->makeCurrent();
  if (SDL_GL_SetSwapInterval(0) != 0) TRACE("vertical sync could not be switched off: " + sdlError());

  int display = SDL_GetWindowDisplayIndex(window_->window);
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 0) screenDPI_ = hdpi;
  updateSizes();
  TRACE("window open: " + std::to_string(windowWidth_) + "x" + std::to_string(windowHeight_) + ", drawable " +
        std::to_string(drawableWidth_) + "x" + std::to_string(drawableHeight_) + ", screen dpi " +
        std::to_string(static_cast<int>(std::lround(screenDPI_))));
}

void Application::updateSizes() {
  if (!window_ || !window_->window) return;
  SDL_GetWindowSize(window_->window, &windowWidth_, &windowHeight_);
  SDL_GL_GetDrawableSize(window_->window, &drawableWidth_, &drawableHeight_);
}

bool Application::setFullScreen(bool on) {
  SDL_Window* w = window_->window;
  const bool wasOn = coversDisplay_ || (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_Rect bounds{};
  if (on && !wasOn) {
    SDL_GetWindowSize(w, &windowedWidth_, &windowedHeight_);
    // Covers the display first: a window manager is what resizes a full-screen window, and there may be none.
    const int display = SDL_GetWindowDisplayIndex(w);
    if (SDL_GetDisplayBounds(std::max(display, 0), &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
      SDL_SetWindowPosition(w, bounds.x, bounds.y);
      SDL_SetWindowSize(w, bounds.w, bounds.h);
    }
  }
  if (!windowManager_) {
    coversDisplay_ = on;
  } else if (SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    TRACE(std::string("full screen ") + (on ? "on" : "off") + " refused: " + sdlError());
    return false;
  }
  if (!on && wasOn && windowedWidth_ > 0 && windowedHeight_ > 0) {
    // Back to the windowed size, which SDL would not restore for a window that was made full screen.
    SDL_SetWindowSize(w, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  return true;
}

void Application::setResizable(bool resizable) {
  resizable_ = resizable;
  if (window_ && window_->window) SDL_SetWindowResizable(window_->window, resizable ? SDL_TRUE : SDL_FALSE);
}

double Application::frameInterval() const {
  double fps = stage_->get_frameRate();
  if (!std::isfinite(fps) || fps <= 0) fps = 60;
  return 1000.0 / fps;
}

int Application::run() {
  try {
    nextFrameAt_ = Clock::now();
    while (!quit_ && !exitRequested_) {
      if (headless_) {
        stepFrame();
      } else {
        runFrame();
        if (!quit_ && !exitRequested_) waitForNextFrame();
      }
    }
  } catch (const std::exception& e) {
    fatal(e.what());
    return exitCode_;
  } catch (...) {
    fatal("unknown error");
    return exitCode_;
  }
  return exitRequested_ ? exitCode_ : 0;
}

void Application::exit(int code) {
  exitRequested_ = true;
  exitCode_ = code;
}

void Application::fatal(const std::string& text) {
  lastError_ = text;
  exitRequested_ = true;
  exitCode_ = -1;
  reportFatalError(text, !headless_);
}

void Application::reportFatalError(const std::string& text, bool showBox) {
  TRACE("Error: " + text);
  if (!showBox) return;
  if (!ErrorBox::show(text)) TRACE("could not show the error box: no box process could be started");
}

void Application::stepFrame() {
  if (headless_) Clock::advance(frameInterval());
  runFrame();
}

void Application::runFrames(int n) {
  for (int i = 0; i < n; ++i) stepFrame();
}

void Application::runFrame() {
  if (!started_) {
    // Listeners added before the first frame learn the start size and display state.
    started_ = true;
    if (stage_->get_displayState() != StageDisplayState::Normal)
      stage_->onDisplayStateChanged(stage_->get_displayState());
    else
      stage_->onResize(windowWidth_, windowHeight_);
  }
  if (window_) pollEvents();
  TimerQueue::instance().runDue();
  media::SoundMixer::pump();  // sound loads and finished playbacks, reported on this thread
  net::pump();                // finished and progressing transfers, reported on this thread
  tween::Tween::update(Clock::now());
  stage_->onEnterFrame();
  render();
  stage_->onExitFrame();
}

void Application::waitForNextFrame() {
  nextFrameAt_ += frameInterval();
  const double now = Clock::now();
  if (nextFrameAt_ <= now) {
    nextFrameAt_ = now;  // late: the lost time is not made up
    return;
  }
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(nextFrameAt_ - now));
}

void Application::pollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    handleEvent(event);
    // SDL hands the receiver a drop's text to free.
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
  }
}

void Application::render() {
  if (!window_) {
    if (renderFrame) renderFrame(*this);
    return;
  }
  bool drawn = false;
  if (renderFrame) {
    renderFrame(*this);
    drawn = true;
  } else if (window_->context && window_->context->makeCurrent()) {
    render::Renderer& renderer = window_->context->renderer();
    if (renderer.ready()) {
      renderer.renderStage(*stage_, drawableWidth_, drawableHeight_);
      drawn = true;
    }
  }
  if (!drawn) {
    const std::uint32_t rgb = stage_->get_color();
    glViewport(0, 0, drawableWidth_, drawableHeight_);
    glClearColor(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  SDL_GL_SwapWindow(window_->window);
}

void Application::callLater(std::function<void()> fn) { TimerQueue::instance().callLater(std::move(fn)); }

void Application::handleEvent(const SDL_Event& event) {
  // The stage is as large as the window in window coordinates, so pointer positions carry over.
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_MOUSEMOTION:
      mouseX_ = event.motion.x;
      mouseY_ = event.motion.y;
      stage_->onMouseMove(mouseX_, mouseY_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseButton button;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = MouseButton::Left; break;
        case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; break;
        case SDL_BUTTON_RIGHT: button = MouseButton::Right; break;
        default: return;  // side buttons mean nothing to the game
      }
      mouseX_ = event.button.x;
      mouseY_ = event.button.y;
      stage_->onMouseButton(mouseX_, mouseY_, button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // One notch is a delta of 1, up positive.
      int delta = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      if (delta != 0) stage_->onMouseWheel(mouseX_, mouseY_, delta);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const auto& sym = event.key.keysym;
      const KeyInfo key = translateKey(sym.sym, sym.scancode, sym.mod);
      stage_->onKey(event.type == SDL_KEYDOWN, key.keyCode, key.charCode, key.keyLocation, (sym.mod & KMOD_CTRL) != 0,
                    (sym.mod & KMOD_SHIFT) != 0, (sym.mod & KMOD_ALT) != 0);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      Gamepads::instance()->handleEvent(event);
      break;
    case SDL_TEXTINPUT:
      stage_->onTextInput(event.text.text);
      break;
    case SDL_DROPBEGIN:
      droppedFiles_.clear();
      droppedRefused_ = 0;
      break;
    case SDL_DROPFILE:
      // SDL begins every drop itself; a file without a begin still joins the drop under way.
      if (!event.drop.file || !*event.drop.file) break;
      if (droppedFiles_.size() < events::FileDropEvent::MAX_FILES)
        droppedFiles_.emplace_back(event.drop.file);
      else
        ++droppedRefused_;
      break;
    case SDL_DROPCOMPLETE: {
      if (droppedRefused_ > 0)
        TRACE("drop: " + std::to_string(droppedRefused_) + " more files refused, a drop takes at most " +
              std::to_string(events::FileDropEvent::MAX_FILES));
      droppedRefused_ = 0;
      auto files = std::move(droppedFiles_);
      droppedFiles_.clear();
      stage_->onFilesDropped(std::move(files));
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
          stage_->onMouseLeave();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          stage_->onFocusChanged(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          stage_->onFocusChanged(false);
          break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // SDL reports one change as both events: pass on each new size once.
          const int w = event.window.data1, h = event.window.data2;
          if (w <= 0 || h <= 0) break;
          if (window_ && window_->window) {
            updateSizes();
          } else {
            drawableWidth_ = w;
            drawableHeight_ = h;
          }
          windowWidth_ = w;
          windowHeight_ = h;
          stage_->setContentsScaleFactor(static_cast<double>(drawableWidth_) / w);
          if (w != stage_->get_stageWidth() || h != stage_->get_stageHeight()) stage_->onResize(w, h);
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace platform::app
