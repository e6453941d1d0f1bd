#include "platform/system/portal_file_chooser.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/files/files.h"
#include "platform/text/text_codec.h"

namespace plat {

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
// The portal asks for the starting folder from this version of the interface on.
constexpr guint32 kFolderVersion = 3;

using SteadyClock = std::chrono::steady_clock;

// An answer of one asynchronous GIO call, kept until it is read.
struct Pending {
  GAsyncResult* result = nullptr;
  ~Pending() {
    if (result) g_object_unref(result);
  }
};

void KeepResult(GObject*, GAsyncResult* result, gpointer data) {
  static_cast<Pending*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean WakeOnly(gpointer) { return G_SOURCE_REMOVE; }

// Runs `context` until `done()` or the deadline; false at the deadline.
template <typename Done>
bool IterateUntil(GMainContext* context, SteadyClock::time_point deadline, Done done) {
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return false;
    GSource* wake = g_timeout_source_new(static_cast<guint>(left));
    g_source_set_callback(wake, WakeOnly, nullptr, nullptr);
    g_source_attach(wake, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(wake);
    g_source_unref(wake);
  }
  return true;
}

// Waits for `pending` by the deadline; past it the operation is cancelled and
// its (prompt) cancelled answer is still taken, so nothing is left running on
// the context.
bool Await(GMainContext* context, Pending& pending, GCancellable* cancel, int ms) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
  if (IterateUntil(context, deadline, [&] { return pending.result != nullptr; })) return true;
  g_cancellable_cancel(cancel);
  while (!pending.result) g_main_context_iteration(context, TRUE);
  return false;
}

void SayError(const char* what, GError* error) {
  std::fprintf(stderr, "plat: file chooser portal: %s: %s\n", what, error ? error->message : "no answer in time");
  if (error) g_error_free(error);
}

// A method call on the portal; its reply, or nullptr with a log line.
GVariant* CallPortal(GDBusConnection* bus, GMainContext* context, const char* what, const char* path,
                     const char* interface, const char* method, GVariant* args, const char* reply_type, int ms) {
  Pending pending;
  GCancellable* cancel = g_cancellable_new();
  g_dbus_connection_call(bus, kPortalName, path, interface, method, args, G_VARIANT_TYPE(reply_type),
                         G_DBUS_CALL_FLAGS_NONE, ms, cancel, KeepResult, &pending);
  Await(context, pending, cancel, ms + 1000);
  g_object_unref(cancel);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(bus, pending.result, &error);
  if (!reply) SayError(what, error);
  return reply;
}

// What a connection attempt left: shared with its thread, which may outlive the wait.
struct ConnectJob {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false, abandoned = false;
  GDBusConnection* bus = nullptr;
  GMainContext* home = nullptr;  // where the connection tells of its own end
  GError* error = nullptr;
};

void Drain(GMainContext* context) {
  while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
}

void CloseConnection(GDBusConnection* bus, GMainContext* home) {
  if (bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  // Its last callbacks, which hold it, run before the context goes.
  Drain(home);
  g_main_context_unref(home);
}

// GDBus's greeting to the bus (Hello) takes no cancellation and waits its own
// 25 s, so the connection is made on a thread of its own: past the deadline
// the caller goes on, and the thread closes what it got whenever it gets it.
GDBusConnection* Connect(const std::string& address, int ms, GMainContext** home) {
  auto job = std::make_shared<ConnectJob>();
  std::thread([job, address] {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_main_context_pop_thread_default(context);
    std::lock_guard<std::mutex> lk(job->mutex);
    if (job->abandoned) {
      CloseConnection(bus, context);
      if (error) g_error_free(error);
      return;
    }
    job->bus = bus;
    job->home = context;
    job->error = error;
    job->done = true;
    job->done_cv.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lk(job->mutex);
  if (!job->done_cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return job->done; })) {
    job->abandoned = true;
    SayError("no session bus", nullptr);
    return nullptr;
  }
  if (!job->bus) {
    SayError("no session bus", job->error);
    g_main_context_unref(job->home);
    return nullptr;
  }
  *home = job->home;
  return job->bus;
}

// The path the portal gives the request: it is known before the call, so the
// answer cannot come before we listen for it.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) : "";
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

struct Answer {
  bool done = false;
  guint32 code = 2;
  std::string uri;
  bool several = false;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
                gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  if (answer->done) return;
  answer->done = true;
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(ua{sv})"))) {
    std::fprintf(stderr, "plat: file chooser portal: an answer of type %s is not taken\n",
                 g_variant_get_type_string(args));
    return;
  }
  GVariant* results = nullptr;
  g_variant_get(args, "(u@a{sv})", &answer->code, &results);
  if (GVariant* uris = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY)) {
    const gsize count = g_variant_n_children(uris);
    if (count > 0) {
      const gchar* first = nullptr;
      g_variant_get_child(uris, 0, "&s", &first);
      answer->uri = first ? first : "";
    }
    answer->several = count > 1;
    g_variant_unref(uris);
  }
  g_variant_unref(results);
}

GVariant* OpenFileArguments(const FileChooserRequest& request, const std::string& token, guint32 version) {
  GVariantBuilder patterns;
  g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
  // 0: a glob pattern (1 would be a MIME type).
  g_variant_builder_add(&patterns, "(us)", 0u, request.pattern.c_str());
  GVariant* filter = g_variant_ref_sink(g_variant_new("(sa(us))", GbkToUtf8(request.filter_name).c_str(), &patterns));
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
  g_variant_builder_add(&options, "{sv}", "filters", g_variant_new_array(G_VARIANT_TYPE("(sa(us))"), &filter, 1));
  g_variant_builder_add(&options, "{sv}", "current_filter", filter);
  const std::string folder = ToNativePath(request.folder);
  if (version >= kFolderVersion && !folder.empty())
    g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(folder.c_str()));
  g_variant_unref(filter);
  // The portal keeps its dialog above the window it is told of, by its X11 id.
  char parent[32] = "";
  if (request.parent) std::snprintf(parent, sizeof parent, "x11:%lx", request.parent);
  return g_variant_new("(ssa{sv})", parent, GbkToUtf8(request.title).c_str(), &options);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (g_ascii_tolower(s[i]) != prefix[i]) return false;
  return true;
}

// Everything the portal needs from one run: the private context the answers
// come to and the private connection they come over.
class PortalSession {
 public:
  explicit PortalSession() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PortalSession() {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    if (bus_) CloseConnection(bus_, home_);
    // What the connection still handed to this context (a subscription's end) is run before it goes.
    Drain(context_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PortalSession(const PortalSession&) = delete;
  PortalSession& operator=(const PortalSession&) = delete;

  std::optional<std::string> Choose(const FileChooserRequest& request, const std::string& address,
                                    const PortalWaits& waits);

 private:
  void Listen(const std::string& path) {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    subscription_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, kRequestInterface, "Response", path.c_str(),
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer_, nullptr);
  }

  GMainContext* context_;
  GDBusConnection* bus_ = nullptr;
  GMainContext* home_ = nullptr;
  guint subscription_ = 0;
  Answer answer_;
};

std::optional<std::string> PortalSession::Choose(const FileChooserRequest& request, const std::string& address,
                                                 const PortalWaits& waits) {
  bus_ = Connect(address, waits.call_ms, &home_);
  if (!bus_) return std::nullopt;
  // Asking the interface's version both finds the portal (starting it when
  // the bus can) and tells whether it has a file chooser at all.
  GVariant* version_reply =
      CallPortal(bus_, context_, "no file chooser", kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", kChooserInterface, "version"), "(v)", waits.call_ms);
  if (!version_reply) return std::nullopt;
  guint32 version = 0;
  GVariant* value = nullptr;
  g_variant_get(version_reply, "(v)", &value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) version = g_variant_get_uint32(value);
  g_variant_unref(value);
  g_variant_unref(version_reply);

  static std::atomic<unsigned> counter{0};
  const std::string token = "qp_open_" + std::to_string(++counter);
  const std::string expected = RequestPath(bus_, token);
  Listen(expected);
  GVariant* reply = CallPortal(bus_, context_, "the dialog was not opened", kPortalPath, kChooserInterface,
                               "OpenFile", OpenFileArguments(request, token, version), "(o)", waits.call_ms);
  if (!reply) return std::nullopt;
  const gchar* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  const std::string request_path = handle ? handle : expected;
  g_variant_unref(reply);
  // An older portal names the request its own way.
  if (request_path != expected) Listen(request_path);

  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waits.response_ms);
  if (!IterateUntil(context_, deadline, [&] { return answer_.done; })) {
    std::fprintf(stderr, "plat: file chooser portal: no answer in %d ms; the dialog is closed\n", waits.response_ms);
    GVariant* closed = CallPortal(bus_, context_, "the dialog was not closed", request_path.c_str(), kRequestInterface,
                                  "Close", nullptr, "()", waits.call_ms);
    if (closed) g_variant_unref(closed);
    return std::string();
  }
  // 1: the user cancelled; 2: the dialog ended some other way.
  if (answer_.code != 0) {
    if (answer_.code != 1) std::fprintf(stderr, "plat: file chooser portal: the dialog ended (%u)\n", answer_.code);
    return std::string();
  }
  if (answer_.uri.empty()) return std::string();
  if (answer_.several) std::fprintf(stderr, "plat: file chooser portal: several files chosen; the first is taken\n");
  const std::optional<std::string> path = LocalPathOfFileUri(answer_.uri);
  if (!path) {
    std::fprintf(stderr, "plat: file chooser portal: refused %.200s: not a local file\n", answer_.uri.c_str());
    return std::string();
  }
  return Utf8ToGbk(*path);
}

}  // namespace

std::string SessionBusAddress() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named && *named) return named;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

std::optional<std::string> LocalPathOfFileUri(const std::string& uri) {
  if (!StartsWithNoCase(uri, "file://")) return std::nullopt;
  std::string rest = uri.substr(7);
  // The host part: none, or this machine by its usual name.
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string host = rest.substr(0, slash);
  if (!host.empty() && g_ascii_strcasecmp(host.c_str(), "localhost") != 0) return std::nullopt;
  rest.erase(0, slash);
  // A query or fragment has no meaning for a file.
  if (rest.find_first_of("?#") != std::string::npos) return std::nullopt;
  std::string path;
  path.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = HexValue(rest[i + 1]), low = HexValue(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char c = static_cast<char>(high * 16 + low);
    if (c == '\0') return std::nullopt;
    path += c;
    i += 2;
  }
  if (path.empty() || path[0] != '/') return std::nullopt;
  return path;
}

std::optional<std::string> ChooseFileWithPortal(const FileChooserRequest& request, const std::string& bus_address,
                                                const PortalWaits& waits) {
  if (bus_address.empty()) return std::nullopt;
  PortalSession session;
  return session.Choose(request, bus_address, waits);
}

}  // namespace plat
