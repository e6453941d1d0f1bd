#pragma once
// The browser engine (WebKitGTK) that shows pages inside the program's
// windows. It is driven from the thread that starts it, the UI thread, whose
// wait watches the engine's socket beside the thread's own; no second UI
// thread. Its pages are drawn off screen and handed to the views' owners as
// pictures (WebView::Pixels).
//
// The engine is a module of its own (page_engine_api.h), run in a process of
// the program's own (the page host, remote_page_engine.h) started with the
// engine, so that it, GTK and their libraries are never in the program.
// Without a display (none named, or SDL's offscreen or dummy video driver) or
// without the engine's module, it says so once in the log and the views are notices.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/web_view.h"

namespace plat {

// Starts the engine on the calling thread, once; later calls answer the first
// result. `display` names the X display; empty takes the environment's, unless
// SDL's video driver is offscreen or dummy (there is no screen then).
bool StartPageEngine(const std::string& display = {});
bool PageEngineRunning();
// Whether a start was tried in this process (it is not tried again).
bool PageEngineTried();
// The process the engine runs in (its page host), 0 while there is none.
int PageEngineProcess();

// A view on the engine (started here when it has not been, unless deferred),
// or a notice view when it cannot run or this is not its thread.
std::unique_ptr<WebView> CreatePageView();

// Views made on this thread from now on wait for the engine, which is loaded
// only at StartDeferredPageEngine: a program draws its window before it pays
// for the engine (GTK, WebKit and their processes). What a waiting view is
// asked to show it loads once the engine runs.
void DeferPageEngine();
// Loads a deferred engine from the thread's loop, soon after the caller
// returns, and hands the waiting views their pages. Nothing when none waits.
void StartDeferredPageEngine();

// With $QP_STARTUP_TRACE set, the first moment of `what` (one word) is
// written there (CLOCK_MONOTONIC, shared by every process) for the start-up
// benchmark; later ones are not.
void TraceStartupMoment(const char* what);

// Runs the engine's pending work now (the thread's wait does it by itself).
void PumpPageEngine();
size_t PageEngineViewCount();

// A message box of the toolkit the engine's module brings (GTK), which draws
// any script the fonts have: the page host's once the engine runs, else the
// module's opened in this process. Texts are UTF-8; `parent` is an X window
// to stay above (0: none). Blocks until answered: the index of the button
// chosen, -1 when the box was closed without one, or nothing when no such box
// can be shown here (no display, no module, or the engine runs on another thread).
enum class ToolkitBoxIcon { kInfo, kWarning, kError, kQuestion };
std::optional<int> ShowToolkitMessageBox(const std::string& title, const std::string& text, ToolkitBoxIcon icon,
                                         const std::vector<std::string>& buttons, unsigned long parent = 0);

// For benchmarks: `url` loaded by a bare engine view of that size, with none
// of the views' checks or pictures: milliseconds until it finished, or -1.
// `loaded` runs while the loaded view still stands.
double TimeBareEngineLoad(const std::string& url, int width, int height, int timeout_ms,
                          const std::function<void()>& loaded = {});

}  // namespace plat
