#pragma once
// The table of C functions through which the program reaches the browser
// engine's module (qp_page_engine), opened on the first page view so that the
// engine, GTK and their libraries are not loaded while no page is shown. The
// module's one entry symbol answers the table of the version asked for, or
// null. Texts are UTF-8; every call is made on the engine's thread.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QP_PAGE_ENGINE_VERSION 2u
#define QP_PAGE_ENGINE_ENTRY "qp_page_engine_entry"
#define QP_PAGE_ENGINE_FILE "qp_page_engine.so"

typedef struct QpPageView QpPageView;

// A descriptor the engine's main loop waits on, laid out as poll()'s.
typedef struct QpPollFd {
  int fd;
  short events;
  short revents;
} QpPollFd;

// What a navigation may do: be refused, go on, or open in this view instead of a new window.
enum { QP_PAGE_REFUSE = 0, QP_PAGE_GO = 1, QP_PAGE_OPEN_HERE = 2 };

// The view's owner, told what its page does.
typedef struct QpPageViewEvents {
  void* owner;
  // `own` when neither a clicked link nor a user's gesture started it.
  int (*decide)(void* owner, const char* uri, int own, int new_window);
  void (*load_started)(void* owner);
  // `status` is the HTTP status of the main resource, 0 when there is none.
  void (*load_finished)(void* owner, const char* uri, unsigned status);
  void (*load_failed)(void* owner, const char* uri);
  void (*process_gone)(void* owner, const char* uri);
  // The page's picture: `height` rows of `width` 32-bit xRGB words, `stride` bytes apart.
  void (*drawn)(void* owner, const unsigned char* rows, int width, int height, int stride);
} QpPageViewEvents;

typedef struct QpPageEngineApi {
  uint32_t version;
  uint32_t size;  // of this struct, so that a newer host can tell what an older module has
  // Starts the engine on the calling thread; 0 with a static reason when it cannot.
  int (*start)(const char* display, const char** why);
  void (*pump)(int max_dispatches);
  // `events` must outlive the view.
  QpPageView* (*view_new)(const QpPageViewEvents* events);
  void (*view_free)(QpPageView* view);
  // `headers` is "Name: value" lines.
  void (*load)(QpPageView* view, const char* uri, const char* headers);
  void (*load_html)(QpPageView* view, const char* html, const char* base_uri);
  int (*has_page)(QpPageView* view);
  void (*reload)(QpPageView* view, int bypass_cache);
  // Pumps the engine until the script's number comes back or `wait_ms` pass; 0 then.
  int (*run_script_and_wait)(QpPageView* view, const char* script, unsigned wait_ms);
  void (*run_script)(QpPageView* view, const char* script);
  void (*set_size)(QpPageView* view, int width, int height);
  // Calls `drawn` when the engine redrew since the last picture.
  void (*take_picture)(QpPageView* view, int width, int height);
  void (*pointer_move)(QpPageView* view, int x, int y);
  void (*pointer_button)(QpPageView* view, int x, int y, int button, int down);
  void (*wheel)(QpPageView* view, int x, int y, int steps);
  // A Windows virtual key; keys the engine has no name for are dropped.
  void (*key)(QpPageView* view, uint32_t vk, int down);
  // One typed character.
  void (*text)(QpPageView* view, const char* utf8);
  // A bare view's load of `uri`: milliseconds until it finished, or -1; `loaded` runs while it stands.
  double (*time_bare_load)(const char* uri, int width, int height, int timeout_ms, void (*loaded)(void*), void* data);
  // The engine's main loop in the host's own wait. Before it: at most `max`
  // descriptors to watch into `fds`, their count the answer, and in
  // `*timeout_ms` how long the host may sleep (-1: no limit; 0: work is
  // waiting). After it, always: the same descriptors with poll()'s results;
  // what is due runs then, and the answer says whether anything did.
  int (*loop_prepare)(QpPollFd* fds, int max, int* timeout_ms);
  int (*loop_dispatch)(const QpPollFd* fds, int count);
  // A message box of the toolkit's, run to its answer on the calling thread,
  // which may be any one thread so long as no page engine runs: GTK starts on
  // it when it has not. `icon` is QP_BOX_*; `parent` an X window to stay
  // above (0: none). The index of the button chosen, -1 when the box was
  // closed without one, -2 when it could not be shown.
  int (*message_box)(const char* display, const char* title, const char* text, int icon, const char* const* buttons,
                     int count, unsigned long parent);
} QpPageEngineApi;

enum { QP_BOX_INFO = 0, QP_BOX_WARNING = 1, QP_BOX_ERROR = 2, QP_BOX_QUESTION = 3 };

typedef const QpPageEngineApi* (*QpPageEngineEntry)(uint32_t version);

#ifdef __cplusplus
}
#endif
