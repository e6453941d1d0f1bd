// The table view's side of the game's notifications that the plays, the
// notices and the game's end give their whole bodies.
#include "game/view/main_game_view.h"

bool CMainGameView::ShowQRCode(const void* /*body*/, size_t /*size*/) { return FindQRCodeModule() != nullptr; }
