#pragma once
// Real windows through SDL2, on the process's main thread only (the display
// service's thread). Each surface is an SDL window; presenting copies dirty
// rectangles of the caller's BGRA buffer to the window surface. Window events
// are taken on the display thread before it sleeps and when the window
// system's connection brings some (a timer polls drivers whose connection we
// cannot wait on), and come back to the owning windows as WM_SIZE and
// WM_CLOSE. An idle display thread wakes only for them. With
// SDL_VIDEODRIVER=offscreen it runs without a screen.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>
#include <string>

#include "platform/display/display_backend.h"
#include "platform/input/sdl_input_router.h"

struct SDL_Window;

namespace plat {

// What a press at (x, y) of a window with its own frame does there: an
// SDL_HitTestResult (an edge or corner resizes from that side).
int OwnFrameHit(int x, int y, int width, int height);

class SdlDisplayBackend final : public DisplayBackend {
 public:
  SdlDisplayBackend();
  ~SdlDisplayBackend() override;

  const char* name() const override { return "sdl"; }
  [[nodiscard]] bool Open() override;
  void Close() override;
  void AfterCall() override { TakeSnapshot(); }
  [[nodiscard]] bool Lost() const override;
  [[nodiscard]] bool CreateSurface(HWND hwnd, int width, int height, const SurfaceOptions& options) override;
  void DestroySurface(HWND hwnd) override;
  bool SetTitle(HWND hwnd, std::string_view title) override;
  bool ResizeSurface(HWND hwnd, int width, int height) override;
  bool MoveSurface(HWND hwnd, int x, int y) override;
  bool SetIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) override;
  bool SetOwner(HWND hwnd, HWND owner) override;
  bool Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
               size_t count) override;
  bool SetShowState(HWND hwnd, ShowState state) override;
  [[nodiscard]] std::optional<ShowState> GetShowState(HWND hwnd) const override;
  bool PeekShowState(HWND hwnd, std::optional<ShowState>* out) const override;
  bool ReadSurface(HWND hwnd, MemorySurface& out) const override;
  [[nodiscard]] std::optional<unsigned long> X11Window(HWND hwnd) const override;
  [[nodiscard]] std::optional<PixelRect> UsableArea(HWND hwnd) const override;

  // Takes SDL's pending events and turns window events into messages; the
  // display thread calls it before it sleeps, tests may too.
  void PumpEvents();
  // The period of the pump timer, 0 when there is none (tests).
  std::uint32_t PumpPeriodMs() const { return pump_timer_ ? pump_period_ : 0; }
  // Read from any thread.
  bool WaitsOnConnection() const { return waits_on_connection_.load(); }

 private:
  struct Entry {
    SDL_Window* window = nullptr;
    ShowState state = ShowState::kNormal;
    WPARAM told_kind = SIZE_RESTORED;  // what the window last heard in WM_SIZE
    LPARAM told_size = 0;
    bool own_frame = false;
    bool box = false;
    // Restored from maximised: the manager gives back the size from before,
    // so the next size asked is sent even when it is the maximised one.
    bool restored = false;
  };
  Entry* Find(HWND hwnd);
  Entry* FindBySdlWindow(SDL_Window* window);
  const Entry* Find(HWND hwnd) const;
  // Tells the window its state and size with WM_SIZE, when they changed since it was last told.
  void Tell(HWND hwnd, Entry& e, int width, int height);
  void ChangeState(HWND hwnd, Entry& e, ShowState state);
  void SetPumpPeriod(std::uint32_t ms);
  void GiveProgramIcon(SDL_Window* window);
  // Adds the window system's connection under `window` to the thread's wait.
  void WaitOnConnection(SDL_Window* window);

  // How events reach us: only from our own calls, on the connection, or by polling.
  enum class Wake { kOwnCalls, kConnection, kPoll };

  bool open_ = false;
  Wake wake_ = Wake::kPoll;
  int connection_fd_ = -1;
  std::atomic<bool> waits_on_connection_{false};
  std::uintptr_t pump_timer_ = 0;
  std::uint32_t pump_period_ = 0;
  std::uint32_t last_event_tick_ = 0;
  std::map<HWND, Entry> windows_;
  // The main window's icon, which the boxes show too (BGRA words).
  std::vector<std::uint32_t> program_icon_;
  int program_icon_width_ = 0, program_icon_height_ = 0;
  std::map<std::uint32_t, HWND> by_sdl_id_;
  // Input events of our windows become their window messages.
  SdlInputRouter input_;
  // What other threads may read without waiting: the windows' show states
  // (and the router's rectangles), taken after each call and each batch of events.
  void TakeSnapshot();
  mutable std::mutex states_lock_;
  std::map<HWND, ShowState> states_;
};

}  // namespace plat
