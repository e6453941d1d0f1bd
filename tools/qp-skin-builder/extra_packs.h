#pragma once
// The smaller packs: dialect voice lines, the chat box, the two face sets,
// the new-player guide and the prize exchange.
#include <string>
#include <vector>

#include "tools/qp-skin-builder/skin_art.h"
#include "tools/qp-skin-builder/skin_pack.h"

namespace skin {

// The keys spoken by both voices (GBK), "woman_pj_" / "man_pj_" + key.
std::vector<std::string> VoiceKeys();
// "嗯哈=0|白眼=1|...|猪头=76" (GBK).
std::string FaceIndexText();

SkinPack VoicePack();
SkinPack ChatPack(SkinArt& art);
SkinPack FacePack();
SkinPack SmallFacePack();
SkinPack GuidePack(SkinArt& art);
SkinPack ExchangePack(SkinArt& art);

}  // namespace skin
