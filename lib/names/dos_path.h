// DOS names on a case-sensitive Linux file system, shared by the editor and
// the player. No graphics, no program state: only the file system.
#pragma once

#include <string>
#include <string_view>

namespace names {

// The Linux path a DOS name stands for. "\" and "/" both separate, and a
// leading separator starts at the root. Each component is looked up in its
// directory: the exact name if it exists; otherwise a name that has the
// given name part exactly and the extension in any case (the program adds
// ".VOC" to a typed name); otherwise the name upper-cased; otherwise the
// first name in byte order that equals it ignoring case (Latin, Greek and
// Cyrillic letters, in UTF-8). From the first component that matches
// nothing on, the rest is kept as given, so a new file gets the spelling it
// was given. A trailing separator stays; a name that is only "." parts is ".".
std::string resolve_dos_path(std::string_view dos_name);

// A name given without a '.' is a voice file's: it gets ".VOC".
std::string with_default_extension(std::string name);

}  // namespace names
