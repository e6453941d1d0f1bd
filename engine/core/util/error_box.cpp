/*
 * Sends failure boxes through one replaceable handler. Until another is set, requests are printed
 * to stderr; the on-screen function has the handler's signature, so it can be installed as one.
 */
#include "engine/core/util/error_box.h"

#include <atomic>
#include <cstdio>

#include "platform/display/message_box.h"
#include "platform/text/text_codec.h"

namespace {
void WriteBoxToStderr(const ErrorBoxRequest& request) {
  std::string caption = request.caption.empty() ? std::string("wvbn") : request.caption;
  std::fprintf(stderr, "[%s] %s\n", plat::GbkToUtf8(caption).c_str(), plat::GbkToUtf8(request.text).c_str());
}

// Never null: it starts at the default and SetErrorBoxHandler swaps null for it, so ShowErrorBox
// calls it unchecked.
std::atomic<ErrorBoxHandler> g_handler{&WriteBoxToStderr};
}  // namespace

void SetErrorBoxHandler(ErrorBoxHandler handler) { g_handler = handler ? handler : &WriteBoxToStderr; }

ErrorBoxHandler GetErrorBoxHandler() { return g_handler.load(); }

void ShowErrorBox(const ErrorBoxRequest& request) { g_handler.load()(request); }

void ShowErrorBoxOnScreen(const ErrorBoxRequest& request) {
  std::string caption = request.caption.empty() ? std::string("wvbn") : request.caption;
  plat::MessageBox(0, request.text, caption, plat::MB_OK | (request.stop_icon ? plat::MB_ICONSTOP : 0));
}
