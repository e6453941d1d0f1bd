/*
 * Supplies the frame board with its resource packs, read from one folder in a fixed order, and
 * with its side bar.
 */
#include "app/wvbn_frame_board.h"

#include "frame/ui/system_bar_layer.h"
#include "platform/files.h"

void CWvbnFrameBoard::LoadResourcePacks() {
  // In the order the game loads them: later packs may replace earlier names.
  static const char* const kPacks[] = {"frame.qzr",        "common.qzr",         "pj_sound.qzr",
                                       "聊天框资源包.qzr", "qzface_default.qzr", "qzfaces_default.qzr",
                                       "guide.qzr",        "exchact.qzr"};
  const std::string folder = plat::JoinPath(plat::ProgramFolder(), "skins");
  // The array order is the load order: "frame.qzr" is joined to the skins folder and loaded first,
  // "exchact.qzr" last.
  for (const char* pack : kPacks) LoadResourcePack(plat::JoinPath(folder, pack).c_str());
}

void CWvbnFrameBoard::CreateChildBoards() { SetSubSystemBoard(new SystemBarLayer); }
