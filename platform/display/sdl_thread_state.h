#pragma once
// SDL keeps per-thread data (its error text among it) for every thread that
// calls it; threads SDL did not start must give it back before they end.
namespace plat {

void ReleaseSdlThreadState();

}  // namespace plat
