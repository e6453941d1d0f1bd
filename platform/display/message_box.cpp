#include "platform/display/message_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/messages/message_queue.h"
#include "platform/display/screen_surface.h"
#include "platform/display/sdl_thread_state.h"
#include "platform/system/page_engine.h"
#include "platform/text/text_codec.h"

namespace plat {

namespace {

std::mutex g_presenter_mutex;
MessageBoxPresenter g_presenter;

// Button labels in UTF-8, as SDL takes them.
const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return reinterpret_cast<const char*>(u8"确定");
    case IDCANCEL: return reinterpret_cast<const char*>(u8"取消");
    case IDABORT: return reinterpret_cast<const char*>(u8"中止");
    case IDRETRY: return reinterpret_cast<const char*>(u8"重试");
    case IDIGNORE: return reinterpret_cast<const char*>(u8"忽略");
    case IDYES: return reinterpret_cast<const char*>(u8"是");
    case IDNO: return reinterpret_cast<const char*>(u8"否");
  }
  return "?";
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The toolkit's box draws the program's Chinese texts; SDL's plain one, kept
// for a desktop without the toolkit, draws with the X server's fonts, which
// mostly have Latin letters only. The answer, or nothing when it cannot show.
std::optional<int> PresentWithToolkit(const MessageBoxRequest& request, unsigned long parent) {
  const MessageBoxButtons set = ButtonsFor(request.type);
  std::vector<std::string> labels;
  for (int i = 0; i < set.count; ++i) labels.push_back(ButtonText(set.ids[i]));
  const UINT icon = request.type & MB_ICONMASK;
  const ToolkitBoxIcon kind = icon == MB_ICONHAND          ? ToolkitBoxIcon::kError
                              : icon == MB_ICONEXCLAMATION ? ToolkitBoxIcon::kWarning
                              : icon == MB_ICONQUESTION    ? ToolkitBoxIcon::kQuestion
                                                           : ToolkitBoxIcon::kInfo;
  const std::optional<int> chosen =
      ShowToolkitMessageBox(GbkToUtf8(request.caption), GbkToUtf8(request.text), kind, labels, parent);
  if (!chosen) return std::nullopt;
  return *chosen >= 0 && *chosen < set.count ? set.ids[*chosen] : set.escape;
}

// Either box has its own connection to the display and blocks the thread it
// runs on; that thread is ours, so the caller's loop keeps running.
void PresentOnOwnThread(const MessageBoxRequest& request, std::function<void(int)> answer) {
  // With no display SDL may hand the box to a desktop helper (zenity) that
  // fails and reads as the first button: a box nobody saw is no answer.
  if (!HasDisplay()) {
    std::fprintf(stderr, "message box could not be shown (no display): %s: %s\n", GbkToUtf8(request.caption).c_str(),
                 GbkToUtf8(request.text).c_str());
    answer(0);
    return;
  }
  const unsigned long parent = request.owner ? GetScreenX11Window(request.owner).value_or(0) : 0;
  // Once the browser engine runs, the toolkit belongs to its thread, the caller's.
  if (PageEngineRunning()) {
    if (std::optional<int> chosen = PresentWithToolkit(request, parent)) {
      answer(*chosen);
      return;
    }
  }
  std::thread([request, parent, answer = std::move(answer)] {
    if (!PageEngineRunning()) {
      if (std::optional<int> chosen = PresentWithToolkit(request, parent)) {
        answer(*chosen);
        return;
      }
    }
    MessageBoxButtons set = ButtonsFor(request.type);
    SDL_MessageBoxButtonData buttons[3] = {};
    for (int i = 0; i < set.count; ++i) {
      buttons[i].buttonid = set.ids[i];
      buttons[i].text = ButtonText(set.ids[i]);
      if (i == 0) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (set.ids[i] == set.escape) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    std::string text = GbkToUtf8(request.text);
    std::string caption = GbkToUtf8(request.caption);
    SDL_MessageBoxData data = {};
    UINT icon = request.type & MB_ICONMASK;
    data.flags = icon == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = set.count;
    data.buttons = buttons;
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
      std::fprintf(stderr, "message box could not be shown (%s): %s: %s\n", SDL_GetError(),
                   caption.c_str(), text.c_str());
      chosen = 0;
    } else if (chosen < 0) {
      chosen = set.escape;  // closed by the window manager
    }
    ReleaseSdlThreadState();
    answer(chosen);
  }).detach();
}

struct Pending {
  std::atomic<bool> done{false};
  std::atomic<int> result{0};
};

}  // namespace

MessageBoxButtons ButtonsFor(UINT type) {
  MessageBoxButtons b;
  auto set = [&](std::initializer_list<int> ids, int escape) {
    for (int id : ids) b.ids[b.count++] = id;
    b.escape = escape;
  };
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: set({IDOK, IDCANCEL}, IDCANCEL); break;
    case MB_ABORTRETRYIGNORE: set({IDABORT, IDRETRY, IDIGNORE}, 0); break;
    case MB_YESNOCANCEL: set({IDYES, IDNO, IDCANCEL}, IDCANCEL); break;
    case MB_YESNO: set({IDYES, IDNO}, 0); break;
    case MB_RETRYCANCEL: set({IDRETRY, IDCANCEL}, IDCANCEL); break;
    default: set({IDOK}, IDOK); break;
  }
  return b;
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> lk(g_presenter_mutex);
  g_presenter = std::move(presenter);
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  MessageBoxRequest request{owner, std::string(text), std::string(caption), type};
  MessageBoxPresenter presenter;
  {
    std::lock_guard<std::mutex> lk(g_presenter_mutex);
    presenter = g_presenter;
  }
  if (!presenter) presenter = PresentOnOwnThread;

  // The answer may come from another thread after a WM_QUIT ended the wait,
  // so the state it writes is shared, not on this stack.
  auto pending = std::make_shared<Pending>();
  ThreadId caller = GetCurrentThreadId();
  // Give the caller its queue before anyone may post to it.
  Msg probe;
  PeekMessage(probe, PeekMode::kNoRemove);
  presenter(request, [pending, caller](int id) {
    if (pending->done.exchange(true)) return;  // answered once only
    pending->result = id;
    // Wakes the nested loop; an answer given at once on the caller's own
    // thread has no loop to wake, and the message would stay in its queue.
    if (GetCurrentThreadId() != caller) PostThreadMessage(caller, WM_NULL, 0, 0);
  });
  if (!pending->done) {
    if (!RunModalLoop([&] { return !pending->done.load(); })) return 0;
  }
  return pending->result;
}

}  // namespace plat
