#pragma once
// Plain HTTP(S) GETs and POSTs into memory with libcurl: bounded in size and
// time, without redirects, and only for http and https URLs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct HttpGetLimits {
  size_t max_bytes = 256 * 1024;
  uint32_t connect_timeout_ms = 5000;
  uint32_t total_timeout_ms = 15000;
};

struct HttpGetResult {
  bool ok = false;   // a 2xx answer received whole within the limits
  long status = 0;   // the HTTP status, 0 when none came
  std::string body;  // what arrived (up to the limit)
  std::string error; // why it failed, for the log
};

[[nodiscard]] HttpGetResult HttpGet(const std::string& url, const HttpGetLimits& limits = {});

// A POST of `body` as it stands (its length is sent as the content length)
// with the given header lines ("Name: value", no line ends); a header the
// caller names replaces curl's own. ok means a 2xx answer.
[[nodiscard]] HttpGetResult HttpPost(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                       const HttpGetLimits& limits = {});

}  // namespace plat
