/*
 * Lets one thread wait for a sign answer that another delivers. Begin files a request under a new
 * cookie, and Wait blocks until Answer finds that cookie and sets the event. The mutex guards the
 * map and the sign text. Each Begin needs a Wait or a Cancel, since Answer leaves the entry in the
 * map.
 */
#include "frame/core/hall/hall_sign_requests.h"

#include <cstring>

#include "frame/core/hall/hall_records.h"
#include "net/qrx_log.h"
#include "platform/messages/sync.h"
#include "platform/text/text_codec.h"

struct CHallSignRequests::Request {
  int user_id = 0;
  plat::Event answered{true, false};
  std::string sign;
};

CHallSignRequests::CHallSignRequests() = default;
CHallSignRequests::~CHallSignRequests() = default;

uint32_t CHallSignRequests::Begin(int user_id) {
  auto request = std::make_shared<Request>();
  request->user_id = user_id;
  std::lock_guard<std::mutex> lock(mu_);
  uint32_t cookie = next_cookie_++;
  // After 4294967295 the counter wraps to 0, which is skipped.
  if (next_cookie_ == 0) next_cookie_ = 1;
  requests_[cookie] = std::move(request);
  return cookie;
}

std::string CHallSignRequests::Wait(uint32_t cookie, uint32_t timeout_ms) {
  std::shared_ptr<Request> request;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = requests_.find(cookie);
    if (it == requests_.end()) return {};
    request = it->second;
  }
  // Waiting with the mutex held would shut out Answer. The shared pointer keeps the request alive
  // if Cancel erases it meanwhile.
  request->answered.Wait(timeout_ms);
  std::lock_guard<std::mutex> lock(mu_);
  requests_.erase(cookie);
  return request->sign;
}

void CHallSignRequests::Cancel(uint32_t cookie) {
  std::lock_guard<std::mutex> lock(mu_);
  requests_.erase(cookie);
}

int CHallSignRequests::Answer(const void* data, size_t size) {
  // The cookie is the last word the answer needs; what follows may be missing.
  HallSignAnswer answer{};
  // At least 268 + 4 = 272 of the 288 bytes are needed; the missing ones stay zero.
  if (!data || size < offsetof(HallSignAnswer, cookie) + sizeof(answer.cookie)) {
    QrxLog("hall sign answer: %zu bytes, too short", size);
    return 0;
  }
  std::memcpy(&answer, data, size < sizeof(answer) ? size : sizeof(answer));
  std::lock_guard<std::mutex> lock(mu_);
  auto it = requests_.find(answer.cookie);
  if (it == requests_.end()) {
    QrxLog("hall sign answer for unknown request %u", answer.cookie);
    return 0;
  }
  Request& request = *it->second;
  if (answer.user_id == request.user_id) {
    std::string_view text(answer.sign, sizeof(answer.sign));
    text = text.substr(0, text.find('\0'));
    request.sign = std::string(plat::GbkTruncate(text, sizeof(answer.sign) - 1));
  } else {
    QrxLog("hall sign answer for user %d, asked for %d", answer.user_id, request.user_id);
  }
  // Set for a wrong user too, so the waiter returns empty at once instead of sitting out the
  // time-out.
  request.answered.Set();
  return 1;
}

size_t CHallSignRequests::PendingCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_.size();
}
