// DOS names on a Linux file system. The program's names are code page 437,
// as the keyboard types them and the screen shows them; Linux names are
// UTF-8. They are converted here, both ways.
#include <algorithm>
#include <map>

#include "names/dos_path.h"
#include "names/utf8.h"
#include "platform/base/cp437.h"
#include "platform/dos/dos.h"

namespace {

// DOS names given to Linux names that code page 437 cannot spell, so that
// the name finds its file again.
std::map<std::string, std::string, std::less<>>& spelled_by_linux() {
    static std::map<std::string, std::string, std::less<>> names;
    return names;
}

std::string users_folder;

}  // namespace

namespace dos {

std::string linux_name(std::string_view dos_name) {
    if (auto known = spelled_by_linux().find(dos_name); known != spelled_by_linux().end()) return known->second;
    std::string name;
    for (char code : dos_name) {
        const auto byte = static_cast<unsigned char>(code);
        if (byte < 0x80)
            name += code;
        else
            append_utf8(name, cp437_characters[byte]);
    }
    return name;
}

std::string shown_name(std::string_view linux_name) {
    std::string name;
    for (std::size_t at = 0; at < linux_name.size();) {
        char32_t character;
        std::size_t length = 1;
        std::optional<uint8_t> code;
        // ASCII is itself, its control characters too.
        if (decode_utf8(linux_name, at, &character, &length))
            code = character < 0x80 ? static_cast<uint8_t>(character) : cp437_from_unicode(character);
        name += static_cast<char>(code.value_or('?'));
        at += length;
    }
    return name;
}

std::string name_from_linux(std::string_view linux_spelling) {
    std::string name = shown_name(linux_spelling);
    if (linux_name(name) != linux_spelling) spelled_by_linux().insert_or_assign(name, std::string(linux_spelling));
    return name;
}

void take_users_names_from(const std::string& folder) { users_folder = folder; }

std::string users_name(const std::string& name) {
    if (users_folder.empty() || name.empty() || name.front() == '/' || name.front() == '\\') return name;
    // Joined as Linux names, so that a folder code page 437 cannot spell
    // still finds its files.
    return name_from_linux(users_folder + "/" + linux_name(name));
}

std::string resolve_path(const char* dos_name) {
    std::string name = linux_name(dos_name ? dos_name : "");
    // With the user's names taken from a folder of their own, the current
    // folder is the editor's alone, a scratch folder where it finds each
    // file under the spelling it gave it: a relative name is looked up as
    // it is, as no other spelling can be there.
    if (!users_folder.empty() && !name.empty() && name.front() != '/' && name.front() != '\\') {
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }
    return names::resolve_dos_path(name);
}

}  // namespace dos
