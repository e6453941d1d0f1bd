#pragma once
// The program's loads into the views that share one web process, one at a
// time from its request to the start of its page. The engine lets the web
// process ask for a page only once the network process has taken its site,
// but a second load to a site the process already asked for goes at once: if
// its request overtakes the first one's grant, the network process has the
// web process ended, and a view whose page had begun loading is left empty.
//
// Plain C++ (no engine), so that the order is tested on its own.
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace plat::page_engine {

class LoadTurns {
 public:
  using View = const void*;

  // Runs `load` now when no load is under way, else after those asked before.
  void Ask(View view, std::function<void()> load);
  // The view's page started, finished or failed, or its web process ended:
  // when its load had the turn, the next one goes.
  void Done(View view);
  // The view is gone: its loads still waiting are dropped, and its turn ends.
  void Forget(View view);
  // The turn numbered `turn` had no news in time: unless a later one began, the next load goes.
  void RanOut(uint64_t turn);

  // The view whose load has the turn (null: none), and the turn's number, new with each load that goes.
  View Holder() const { return holder_; }
  uint64_t Turn() const { return turn_; }
  bool Waiting(View view) const;

 private:
  void Next();

  View holder_ = nullptr;
  uint64_t turn_ = 0;
  bool running_ = false;
  std::deque<std::pair<View, std::function<void()>>> waiting_;
};

}  // namespace plat::page_engine
