/*
 * Lets a test see what a client asks of the desktop's file chooser, and how it takes the answer,
 * without a dialog. The constructor starts a thread whose Run connects to the bus, takes the name,
 * registers the object and then runs a main loop; GDBus hands method calls to OnCall on that loop,
 * and Answer records the request, replies and, if told to, signals the Response. The test's thread
 * and the portal's share seen_ and the start and stop flags under mutex_, while the bus objects
 * and the held call are used on the portal's thread alone.
 */
#pragma once
// A desktop portal of the test's own on a private bus: it owns the portal's
// name, offers the file chooser's OpenFile and answers as the test tells it,
// on a thread and main context of its own, and notes what it was asked.
#include <gio/gio.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeDesktopPortal {
 public:
  // The manners part at different points of Answer: kNoReply leaves before a handle is made,
  // kSilent after the handle is returned. With kNoChooser nothing is registered at the portal's
  // path, so OpenFile never gets to Answer and GDBus itself replies with an error.
  enum class Manner {
    kAnswers,    // the request's handle, then its Response
    kSilent,     // the handle, but never a Response
    kNoReply,    // OpenFile never returns
    kNoChooser,  // owns the name but has no file chooser
  };
  struct Options {
    Manner manner = Manner::kAnswers;
    // Sent unchanged as the first value of the Response. The uris are independent of it, and when
    // there are none the results carry no "uris" key at all, rather than an empty list.
    uint32_t code = 0;
    std::vector<std::string> uris;
    uint32_t version = 3;
  };
  // What the portal was asked.
  struct Seen {
    // The two counters run over the portal's whole life; the other fields describe the latest
    // OpenFile only.
    int open_calls = 0;
    int closes = 0;
    std::string parent, title, token, filter_name, current_filter_name, folder;
    // Each pair is a pattern's kind and its text, in the order sent. They stay empty unless the
    // request offered exactly one filter.
    std::vector<std::pair<uint32_t, std::string>> patterns;
    bool modal = false, has_folder = false;
  };

  FakeDesktopPortal(const std::string& address, Options options) : options_(std::move(options)) {
    // Started in the body, not in the initializer list: thread_ is declared before the mutex, the
    // condition variable and the flags, and Run uses them all.
    thread_ = std::thread([this, address] { Run(address); });
    std::unique_lock<std::mutex> lk(mutex_);
    // Run sets started_ even when the connection or the name could not be had, so a failure does
    // not block here; ready() tells the two apart. Since owns_name_ is written before started_ is
    // set under the mutex, ready() can read it without the lock.
    ready_cv_.wait(lk, [this] { return started_; });
  }
  ~FakeDesktopPortal() {
    {
      // The lock is given up before the join, because a call still being answered on the portal's
      // thread needs the same mutex to write seen_.
      std::lock_guard<std::mutex> lk(mutex_);
      stopping_ = true;
      if (loop_) g_main_loop_quit(loop_);
    }
    thread_.join();
  }
  FakeDesktopPortal(const FakeDesktopPortal&) = delete;
  FakeDesktopPortal& operator=(const FakeDesktopPortal&) = delete;

  // True once it owns the portal's name.
  bool ready() const { return owns_name_; }
  // A copy, so the test can look through it while further calls come in.
  Seen seen() {
    std::lock_guard<std::mutex> lk(mutex_);
    return seen_;
  }

 private:
  // The order counts: Run registers interfaces[0], the chooser, at the portal's fixed path and
  // keeps interfaces[1], the request, for the handles Answer makes.
  static constexpr const char* kXml =
      "<node>"
      " <interface name='org.freedesktop.portal.FileChooser'>"
      "  <method name='OpenFile'>"
      "   <arg type='s' name='parent_window' direction='in'/>"
      "   <arg type='s' name='title' direction='in'/>"
      "   <arg type='a{sv}' name='options' direction='in'/>"
      "   <arg type='o' name='handle' direction='out'/>"
      "  </method>"
      "  <property name='version' type='u' access='read'/>"
      " </interface>"
      " <interface name='org.freedesktop.portal.Request'>"
      "  <method name='Close'/>"
      " </interface>"
      "</node>";

  void Run(const std::string& address) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers an object's calls to the context that is the thread's default when the object
    // is registered, so this has to come before any registration.
    g_main_context_push_thread_default(context);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // A connection of its own, not the process's shared one, so that closing it at the end
    // disturbs no other user. The message bus flag makes it say hello and get a unique name,
    // without which it could not ask for a well-known one.
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus_) {
      // 4: do not queue; 1: now the owner.
      GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
      if (r) {
        uint32_t answer = 0;
        g_variant_get(r, "(u)", &answer);
        owns_name_ = answer == 1;
        g_variant_unref(r);
      }
      if (options_.manner != Manner::kNoChooser)
        objects_.push_back(g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop",
                                                             node->interfaces[0], &kVtable, this, nullptr, nullptr));
    }
    {
      std::lock_guard<std::mutex> lk(mutex_);
      loop_ = g_main_loop_new(context, FALSE);
      started_ = true;
      if (stopping_) g_main_loop_quit(loop_);
    }
    ready_cv_.notify_all();
    // Borrowed from node, which is therefore released only after the loop has ended and the
    // objects are unregistered. It is set before the loop runs, so Answer finds it in place.
    request_interface_ = node->interfaces[1];
    if (bus_) g_main_loop_run(loop_);
    if (bus_) {
      for (guint id : objects_) g_dbus_connection_unregister_object(bus_, id);
      // An invocation is used up by its one reply, so a call held back by kNoReply is still owed
      // one; this also lets a client that is waiting for it go on.
      if (held_) {
        g_dbus_method_invocation_return_dbus_error(held_, "org.freedesktop.DBus.Error.Failed", "gone");
        held_ = nullptr;
      }
      // Given back in order, so that a portal started next can take the name.
      GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName",
                                                g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
      if (r) g_variant_unref(r);
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
    g_main_loop_unref(loop_);
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void OnCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                     const gchar* method, GVariant* args, GDBusMethodInvocation* call, gpointer self) {
    static_cast<FakeDesktopPortal*>(self)->Answer(sender, path, interface, method, args, call);
  }
  static GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                         gpointer self) {
    // No check of the property's name is needed, as kXml declares just the one.
    return g_variant_new_uint32(static_cast<FakeDesktopPortal*>(self)->options_.version);
  }
  static constexpr GDBusInterfaceVTable kVtable = {OnCall, OnGet, nullptr, {}};

  void Answer(const std::string& sender, const std::string& path, const std::string& interface,
              const std::string& method, GVariant* args, GDBusMethodInvocation* call) {
    // One vtable serves both the chooser and the request objects, so the interface tells the calls
    // apart. A closed request's object stays registered until Run ends, and a second Close is
    // counted too.
    if (interface == "org.freedesktop.portal.Request" && method == "Close") {
      {
        std::lock_guard<std::mutex> lk(mutex_);
        ++seen_.closes;
      }
      g_dbus_method_invocation_return_value(call, nullptr);
      return;
    }
    if (method != "OpenFile") {
      g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.UnknownMethod", path.c_str());
      return;
    }
    Seen seen;
    const gchar* parent = nullptr;
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    // The & forms borrow their strings from the message, and @ gives a reference to the options
    // that is dropped below. Whatever is kept is copied into seen before that.
    g_variant_get(args, "(&s&s@a{sv})", &parent, &title, &options);
    seen.parent = parent;
    seen.title = title;
    const gchar* token = nullptr;
    if (g_variant_lookup(options, "handle_token", "&s", &token)) seen.token = token;
    gboolean modal = FALSE;
    if (g_variant_lookup(options, "modal", "b", &modal)) seen.modal = modal;
    if (GVariant* filters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"))) {
      // For example, the one filter ('Rep file', [(0, '*.qprep')]) gives filter_name "Rep file"
      // and the single pattern {0, "*.qprep"}.
      if (g_variant_n_children(filters) == 1) {
        GVariantIter* patterns = nullptr;
        const gchar* name = nullptr;
        g_variant_get_child(filters, 0, "(&sa(us))", &name, &patterns);
        seen.filter_name = name;
        uint32_t kind = 0;
        const gchar* pattern = nullptr;
        while (g_variant_iter_loop(patterns, "(u&s)", &kind, &pattern)) seen.patterns.emplace_back(kind, pattern);
        g_variant_iter_free(patterns);
      }
      g_variant_unref(filters);
    }
    if (GVariant* current = g_variant_lookup_value(options, "current_filter", G_VARIANT_TYPE("(sa(us))"))) {
      const gchar* name = nullptr;
      g_variant_get(current, "(&sa(us))", &name, nullptr);
      seen.current_filter_name = name;
      g_variant_unref(current);
    }
    // The folder comes as bytes ending in a zero, not as a D-Bus string, since a path need not be
    // UTF-8. has_folder tells a missing folder from an empty one.
    if (GVariant* folder = g_variant_lookup_value(options, "current_folder", G_VARIANT_TYPE_BYTESTRING)) {
      seen.has_folder = true;
      seen.folder = g_variant_get_bytestring(folder);
      g_variant_unref(folder);
    }
    g_variant_unref(options);
    // The request's path, made as the portal makes it.
    std::string name = sender.substr(sender[0] == ':' ? 1 : 0);
    // An object path may not contain dots. Sender ":1.42" with token "t7" gives
    // ".../request/1_42/t7"; the token must itself be a valid path element.
    for (char& c : name)
      if (c == '.') c = '_';
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + name + "/" + seen.token;
    {
      std::lock_guard<std::mutex> lk(mutex_);
      // seen is a fresh record, so the counters are carried over before it replaces the old one;
      // nothing of an earlier request lingers. This happens before any reply, so a client that has
      // its answer finds the request in seen().
      seen.open_calls = seen_.open_calls + 1;
      seen.closes = seen_.closes;
      seen_ = seen;
    }
    if (options_.manner == Manner::kNoReply) {
      // Only one call is held at a time: a newer one releases the older with an error instead of
      // leaving it without a reply.
      if (held_) g_dbus_method_invocation_return_dbus_error(held_, "org.freedesktop.DBus.Error.Failed", "again");
      held_ = call;
      return;
    }
    // Registered before the handle is returned, so that a client which closes the request at once
    // finds the object there.
    objects_.push_back(g_dbus_connection_register_object(bus_, handle.c_str(), request_interface_, &kVtable, this,
                                                         nullptr, nullptr));
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", handle.c_str()));
    if (options_.manner != Manner::kAnswers) return;
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (!options_.uris.empty()) {
      std::vector<const gchar*> uris;
      for (const std::string& u : options_.uris) uris.push_back(u.c_str());
      g_variant_builder_add(&results, "{sv}", "uris",
                            g_variant_new_strv(uris.data(), static_cast<gssize>(uris.size())));
    }
    // Sent after the reply on the same connection, so the client learns the handle before the
    // Response, and addressed to the caller alone. Building the tuple also consumes the results
    // builder.
    g_dbus_connection_emit_signal(bus_, sender.c_str(), handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", options_.code, &results), nullptr);
  }

  Options options_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool started_ = false, stopping_ = false;
  bool owns_name_ = false;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusInterfaceInfo* request_interface_ = nullptr;
  std::vector<guint> objects_;
  GDBusMethodInvocation* held_ = nullptr;
  Seen seen_;
};
