#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace platform::display {
class Stage;
}

namespace platform::app {

struct ApplicationConfig {
  // Headless: no window and no OpenGL, on the manual clock; tests drive it frame by frame.
  bool headless = false;
  std::string title = "Copy of MOBRA";
  int width = 512;
  int height = 288;
  bool fullScreen = true;  // desktop full screen at start
  bool resizable = true;
  std::uint32_t background = 0xFFFFFF;
  double screenDPI = 72;  // headless only; a window asks the display
  double displayScale = 1;  // headless only: device pixels per window pixel
};

// The one application of the process: its window (or none, headless), its stage and its main loop.
// Each frame: window events, next-frame calls, timers and delayed calls, finished sounds and
// transfers, tweens, "enterFrame", drawing, "exitFrame", then a wait for the next frame at the stage's frame rate (no vertical sync; a late
// frame is not made up).
class Application {
 public:
  explicit Application(const ApplicationConfig& config = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* current();
  static ApplicationConfig headlessConfig();
  // Traces an error that ends the program and shows it in a message box titled "Error" (skipped when
  // `showBox` is false or no box can be shown), waiting until the box is closed or SIGTERM or SIGINT arrives
  // (ErrorBox).
  static void reportFatalError(const std::string& text, bool showBox = true);

  bool isHeadless() const { return headless_; }
  const std::shared_ptr<display::Stage>& stage() const { return stage_; }

  // Runs frames until the window is closed (exit code 0) or exit() is called. An exception that
  // escapes a frame ends the run: its text is traced, shown in a message box titled "Error" (with a
  // window) and kept in lastError(); the exit code is -1.
  int run();
  // Ends run() after the current frame.
  void exit(int code = 0);
  bool exitRequested() const { return exitRequested_; }
  int exitCode() const { return exitCode_; }
  const std::string& lastError() const { return lastError_; }

  // Headless: advances the clock by one frame at the stage's frame rate, then runs the frame.
  void stepFrame();
  void runFrames(int n);
  // One frame's work without waiting (window events are polled when there is a window).
  void runFrame();
  // Frame length in milliseconds at the stage's current frame rate.
  double frameInterval() const;

  // Feeds one window event through the translation to stage input (tests feed synthetic ones). A drop's
  // path is copied, never freed here: the event loop frees what SDL handed it.
  void handleEvent(const SDL_Event& event);

  void callLater(std::function<void()> fn);

  // Dots per inch of the screen the window is on (72 when the system does not say).
  double screenDPI() const { return screenDPI_; }
  int windowWidth() const { return windowWidth_; }
  int windowHeight() const { return windowHeight_; }
  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
  // Device pixels per window pixel (2 on a high-density display); 1 before the window has a size.
  double displayScale() const {
    return windowWidth_ > 0 ? static_cast<double>(drawableWidth_) / windowWidth_ : 1.0;
  }
  bool isResizable() const { return resizable_; }
  void setResizable(bool resizable);

  // Replaces the drawing of the display list, between "enterFrame" and "exitFrame". With a window
  // its OpenGL context is current and the frame is presented afterwards; when unset, the renderer
  // draws the stage into the window. Headless, it is called all the same and nothing is drawn when it
  // is unset (tests render through their own headless context).
  std::function<void(Application&)> renderFrame;

 private:
  void openWindow(const ApplicationConfig& config);
  bool setFullScreen(bool on);
  void updateSizes();
  void pollEvents();
  void render();
  void waitForNextFrame();
  void fatal(const std::string& text);

  struct Window;
  std::unique_ptr<Window> window_;
  std::shared_ptr<display::Stage> stage_;
  bool headless_;
  bool previousManualClock_ = false;
  bool quit_ = false;
  bool exitRequested_ = false;
  int exitCode_ = 0;
  std::string lastError_;
  double screenDPI_ = 72;
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  int drawableWidth_ = 0;
  int drawableHeight_ = 0;
  int windowedWidth_ = 0;  // the size to return to when leaving full screen
  int windowedHeight_ = 0;
  bool resizable_ = true;
  bool windowManager_ = true;   // full screen is asked of it; without one the window covers the display itself
  bool coversDisplay_ = false;  // full screen without a window manager
  bool started_ = false;
  double mouseX_ = 0;  // last pointer position, where wheel events happen
  double mouseY_ = 0;
  double nextFrameAt_ = 0;
  // The files of the drop under way (between SDL's drop begin and complete), in drop order.
  std::vector<std::string> droppedFiles_;
  std::size_t droppedRefused_ = 0;
  std::function<void()> restoreBitmapDrawer_;  // gives back BitmapData.draw's previous drawer
};

}  // namespace platform::app
