// File names as the editor gives them: DOS style, on a case-sensitive
// file system.
#pragma once

#include <string>
#include <string_view>

namespace vplay {

// The on-disk spelling of `dos_name`. "\" and "/" both separate; a leading
// separator starts at the root. Each component is matched against its
// directory: the exact name if it exists, otherwise the first name in byte
// order that equals it ignoring case. From the first component that matches
// nothing on, the rest is kept as given.
std::string resolve_dos_path(std::string_view dos_name);

}  // namespace vplay
