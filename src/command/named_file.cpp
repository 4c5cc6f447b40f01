/*
 * Turns a typed name into the forms for lookup, display and opening.
 */
#include "command/named_file.h"

#include "names/dos_path.h"
#include "platform/dos/dos.h"

file_names names_of(const std::string& typed) {
    file_names names;
    names.typed = typed;
    names.looked_up = names::with_default_extension(typed);
    names.dos = dos::name_from_linux(names.looked_up);
    names.shown = names.dos;
    // Changes the copy in place, so `dos` keeps its case for `opened`.
    strupr(names.shown.data());
    names.opened = dos::users_name(names.dos);
    return names;
}
