#include "frame/ui/side_panel_services.h"

#include "frame/ui/app_side_panel_services.h"
#include "platform/process.h"

namespace {

SidePanelServices* g_services = nullptr;

}  // namespace

SidePanelServices& GetSidePanelServices() {
  static AppSidePanelServices defaults;
  return g_services ? *g_services : defaults;
}

void SetSidePanelServices(SidePanelServices* services) { g_services = services; }

// The folder is one argument of the opener, never a shell's text.
bool SidePanelServices::OpenFolder(const std::string& path) { return plat::SpawnDetached({"xdg-open", path}); }
