#pragma once
// Sign requests that the UI thread waits on and the hall answers through the
// communication thread's wait-tip window. The hall only sees a request's
// 32-bit cookie and echoes it; an answer is matched by that cookie alone.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CHallSignRequests {
 public:
  CHallSignRequests();
  ~CHallSignRequests();
  CHallSignRequests(const CHallSignRequests&) = delete;
  CHallSignRequests& operator=(const CHallSignRequests&) = delete;

  // A new request for `user_id`; the cookie (never 0) goes to the hall.
  uint32_t Begin(int user_id);
  // Waits up to `timeout_ms` for the answer: the sign text, or empty on a
  // time-out or an answer for another user. The request is gone afterwards,
  // so a late answer finds nothing.
  std::string Wait(uint32_t cookie, uint32_t timeout_ms);
  // Drops a request nobody will wait for.
  void Cancel(uint32_t cookie);
  // A decoded answer record (any thread). 1 when its cookie named a waiting
  // request, which then wakes (with the text only when the user ids agree);
  // 0 for a short record or an unknown cookie.
  [[nodiscard]] int Answer(const void* data, size_t size);

  size_t PendingCount() const;

 private:
  struct Request;
  mutable std::mutex mu_;
  std::map<uint32_t, std::shared_ptr<Request>> requests_;
  uint32_t next_cookie_ = 1;
};
