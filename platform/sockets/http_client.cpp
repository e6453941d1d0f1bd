/*
 * Runs one blocking HTTP request per call through a libcurl that is loaded at run time. HttpGet
 * and HttpPost both end in Perform, which checks the URL, gets the function table from OpenCurl,
 * sets up a fresh handle and lets Write collect the answer in the result's body. Failures come
 * back as text in the result's error. The function table is the only state that calls share.
 */
#include "platform/sockets/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace plat {

namespace {

struct Sink {
  std::string* body;
  size_t max_bytes;
  bool too_large = false;
};

// Refuses a chunk whole rather than cutting it: with a limit of 10 and 8 bytes stored, a chunk of
// 4 makes 12, so the body stays at 8. Returning fewer bytes than were offered makes curl fail the
// transfer.
size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body->size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, n);
  return n;
}

// libcurl and the TLS, Kerberos, LDAP and SSH libraries behind it are
// opened with the first request: most runs make none (only a match room's
// notice and a shared picture go over HTTP), and loaded they hold several
// MB. Never closed: OpenSSL cannot be unloaded.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  std::string error;  // why it could not be opened
};

// The soname of curl's ABI 4, the one <curl/curl.h> declares.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The static is initialized once, even when several threads make the first request together. A
// failed load is kept as well, so later requests report the same error without another try.
const Curl& OpenCurl() {
  static const Curl curl = [] {
    Curl c;
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      c.error = std::string("libcurl cannot be opened: ") + (why ? why : kCurlLibrary);
      return c;
    }
    bool all = true;
    auto find = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      all = all && function;
    };
    find(c.global_init, "curl_global_init");
    find(c.easy_init, "curl_easy_init");
    find(c.easy_setopt, "curl_easy_setopt");
    find(c.easy_perform, "curl_easy_perform");
    find(c.easy_getinfo, "curl_easy_getinfo");
    find(c.easy_cleanup, "curl_easy_cleanup");
    find(c.easy_strerror, "curl_easy_strerror");
    find(c.slist_append, "curl_slist_append");
    find(c.slist_free_all, "curl_slist_free_all");
    if (!all) {
      // Clears the functions that were found, because Perform takes a null easy_init as the sign
      // that the table is unusable.
      c = Curl{};
      c.error = std::string(kCurlLibrary) + " lacks a function this program calls";
      return c;
    }
    c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return curl;
}

bool IsWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// Borrowed pointers; both targets must live until Perform returns.
struct PostData {
  const std::vector<std::string>* headers;
  const std::string* body;
};

HttpGetResult Perform(const std::string& url, const HttpGetLimits& limits, const PostData* post) {
  HttpGetResult result;
  if (!IsWebUrl(url)) {
    result.error = "not an http or https URL";
    return result;
  }
  const Curl& c = OpenCurl();
  if (!c.easy_init) {
    result.error = c.error;
    return result;
  }
  CURL* curl = c.easy_init();
  if (!curl) {
    result.error = "no curl handle";
    return result;
  }
  Sink sink{&result.body, limits.max_bytes};
  // Zeroed so that an empty first character later shows that curl left no message of its own.
  char error[CURL_ERROR_SIZE] = {};
  c.easy_setopt(curl, CURLOPT_URL, url.c_str());
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for its time-outs, which would be unsafe in a program with
  // several threads.
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout_ms));
  c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout_ms));
  // Stops early when the server announces a size over the limit; an answer of unannounced length
  // is caught by Write instead.
  c.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
  c.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  c.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_slist* list = nullptr;
  if (post) {
    c.easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying the bytes. The explicit size below lets a body
    // contain zero bytes.
    c.easy_setopt(curl, CURLOPT_POSTFIELDS, post->body->data());
    c.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post->body->size()));
    // The whole body goes at once: no wait for a "100 Continue".
    list = c.slist_append(list, "Expect:");
    // A header with a line break is left out without an error, as it would otherwise become
    // several header lines.
    for (const std::string& h : *post->headers)
      if (h.find_first_of("\r\n") == std::string::npos) list = c.slist_append(list, h.c_str());
    c.easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  }
  CURLcode code = c.easy_perform(curl);
  // Must be read before the cleanup frees the handle. The header list is freed after it, since the
  // handle refers to the list until then.
  c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  c.easy_cleanup(curl);
  c.slist_free_all(list);
  // Tested first, because a stop by Write reaches here as a general write error that would hide
  // the real reason.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = "answer larger than " + std::to_string(limits.max_bytes) + " bytes";
  } else if (code != CURLE_OK) {
    result.error = error[0] ? error : c.easy_strerror(code);
  } else if (result.status < 200 || result.status > 299) {
    // The status and body stay filled in: a 404 gives ok false, status 404 and the error page. A
    // 301 ends here too, as redirects are not followed.
    result.error = "HTTP status " + std::to_string(result.status);
  } else {
    result.ok = true;
  }
  return result;
}

}  // namespace

HttpGetResult HttpGet(const std::string& url, const HttpGetLimits& limits) { return Perform(url, limits, nullptr); }

HttpGetResult HttpPost(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                       const HttpGetLimits& limits) {
  PostData post{&headers, &body};
  return Perform(url, limits, &post);
}

}  // namespace plat
