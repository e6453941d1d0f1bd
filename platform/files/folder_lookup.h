#pragma once
// A file looked for by name in a folder whatever the name's case, asked for
// again and again (the rules' ini files at every table's news).
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The name, as the folder holds it, of the first entry that FindFiles finds
// for `folder`/`name` and that is no folder; none when there is no such file.
// The answer is kept while the folder stays as it was: a name added, removed
// or renamed in it changes its modification time.
std::optional<std::string> FindFileInFolder(std::string_view folder, std::string_view name);

}  // namespace plat
