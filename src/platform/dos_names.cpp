// DOS names on a case-sensitive file system.
#include "names/dos_path.h"
#include "platform/dos.h"

namespace dos {

std::string resolve_path(const char* dos_name) { return names::resolve_dos_path(dos_name ? dos_name : ""); }

}  // namespace dos
