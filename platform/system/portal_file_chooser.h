#pragma once
// The desktop portal's file-open dialog, asked over the session bus (D-Bus,
// org.freedesktop.portal.FileChooser). It works inside sandboxes and on
// desktops that have no dialog program. The caller waits, as for a dialog
// program; every wait has a deadline, so a portal that does not answer
// cannot hold the program.
#include <optional>
#include <string>

#include "platform/system/file_chooser.h"

namespace plat {

struct PortalWaits {
  int call_ms = 10000;       // the bus and each call on it
  int response_ms = 300000;  // the user in the dialog; then it is closed
};

// The session bus's address as the environment names it ($DBUS_SESSION_BUS_ADDRESS,
// else the user's runtime folder's "bus"), or empty. Never starts a bus.
std::string SessionBusAddress();

// What the user chose in the portal's dialog: the path (GBK), empty when the
// user cancelled, the dialog ended without a file or its answer was refused;
// nullopt when the bus has no portal file chooser (the next dialog is tried).
std::optional<std::string> ChooseFileWithPortal(const FileChooserRequest& request,
                                                const std::string& bus_address = SessionBusAddress(),
                                                const PortalWaits& waits = {});

// The path (UTF-8) of a local file:// URI, percent-decoded; nullopt for any
// other URI, another host, a bad escape, or a path that is not absolute.
std::optional<std::string> LocalPathOfFileUri(const std::string& uri);

}  // namespace plat
