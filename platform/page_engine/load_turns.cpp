#include "platform/page_engine/load_turns.h"

#include <algorithm>

namespace plat::page_engine {

void LoadTurns::Ask(View view, std::function<void()> load) {
  waiting_.emplace_back(view, std::move(load));
  if (!holder_) Next();
}

void LoadTurns::Done(View view) {
  if (!view || view != holder_) return;
  holder_ = nullptr;
  Next();
}

void LoadTurns::Forget(View view) {
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == view; }),
                 waiting_.end());
  Done(view);
}

void LoadTurns::RanOut(uint64_t turn) {
  if (holder_ && turn == turn_) Done(holder_);
}

bool LoadTurns::Waiting(View view) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == view; });
}

void LoadTurns::Next() {
  // A load that ends at once (a failure told inside the call) hands the turn
  // on from within: the loop below goes on with it, in order.
  if (running_) return;
  running_ = true;
  while (!holder_ && !waiting_.empty()) {
    auto [view, load] = std::move(waiting_.front());
    waiting_.pop_front();
    holder_ = view;
    ++turn_;
    load();
  }
  running_ = false;
}

}  // namespace plat::page_engine
