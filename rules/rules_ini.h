#pragma once
// The optional rules ini files beside the program. Names are matched without
// regard to case, as on the system the files were written for.
#include <string>

// The path of name in the program's folder: the file on disk whatever its
// case, else the name as given (reading it then gives the defaults).
std::string FindBesideProgram(const std::string& name);
// "WvBnSvr.ini": [throwwait] turn times, [basescore] base scores by table.
std::string GetSvrIniPath();
// The first four characters of the program's name and "svr.ini": [SoloAlone]
// KickTime. Empty when the program has no name.
std::string GetSvrIniPathByName();
