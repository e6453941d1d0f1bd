/*
 * Keeps the process-wide pointer behind the side-panel services and holds the default bodies for
 * opening a folder and for saving the painted screen as a JPEG.
 */
#include "frame/ui/side_panel/side_panel_services.h"

#include "frame/ui/side_panel/app_side_panel_services.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/objects/engine_object.h"
#include "platform/images/jpeg_writer.h"
#include "platform/system/process.h"

namespace {

SidePanelServices* g_services = nullptr;

}  // namespace

SidePanelServices& GetSidePanelServices() {
  static AppSidePanelServices defaults;
  return g_services ? *g_services : defaults;
}

void SetSidePanelServices(SidePanelServices* services) { g_services = services; }

// The folder is one argument of the opener, never a shell's text.
bool SidePanelServices::OpenFolder(const std::string& path) {
  // Tested left to right, so an empty path or a relative one such as replays/ gives false before
  // any process is started.
  return !path.empty() && path[0] == '/' && plat::LaunchAndWatch({"xdg-open", path}, 0, true).started;
}

bool SidePanelServices::SaveScreenJpeg(EngineObject* from, const std::string& path, int quality) {
  // A null `from` or a paint module of another type both end as a null painter, and so as false.
  auto* painter = from ? dynamic_cast<GdiPaintModule*>(from->GetPaintModule()) : nullptr;
  if (!painter || !painter->FrameBuffer()) return false;
  return plat::SaveJpeg(path, painter->FrameBuffer(), painter->GetScreenWidth(), painter->GetScreenHeight(), quality);
}
