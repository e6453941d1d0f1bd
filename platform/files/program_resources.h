#pragma once
// The program's built-in resources by type and id (the role of the resources
// linked into a Windows program). The program registers them at start-up;
// the bytes must outlive the process's use of them.
#include <optional>
#include <string_view>

namespace plat {

// Registers (or with empty bytes removes) the resource `id` of `type`.
void SetProgramResource(std::string_view type, int id, std::string_view bytes);
[[nodiscard]] std::optional<std::string_view> FindProgramResource(std::string_view type, int id);

}  // namespace plat
