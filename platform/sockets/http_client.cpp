#include "platform/sockets/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace plat {

namespace {

struct Sink {
  std::string* body;
  size_t max_bytes;
  bool too_large = false;
};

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

bool IsWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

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
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "no curl handle";
    return result;
  }
  Sink sink{&result.body, limits.max_bytes};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout_ms));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout_ms));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_slist* list = nullptr;
  if (post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post->body->size()));
    // The whole body goes at once: no wait for a "100 Continue".
    list = curl_slist_append(list, "Expect:");
    for (const std::string& h : *post->headers)
      if (h.find_first_of("\r\n") == std::string::npos) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  }
  CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(list);
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = "answer larger than " + std::to_string(limits.max_bytes) + " bytes";
  } else if (code != CURLE_OK) {
    result.error = error[0] ? error : curl_easy_strerror(code);
  } else if (result.status < 200 || result.status > 299) {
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
