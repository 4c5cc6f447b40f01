/*
 * Opens and closes the working copy through the shared main_fptr, and measures it by name, open or
 * not.
 */
#include "voice/working_copy.h"

#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "state/globals.h"
#include "voice/voice_file.h"

bool open_working_copy() {
    main_fptr = dos::fopen(WORKING_COPY, "rb+");
    return main_fptr != nullptr;
}

void close_working_copy() {
    if (!main_fptr) return;
    dos::fclose(main_fptr);
    // Cleared so that a second close does nothing.
    main_fptr = nullptr;
}

void reopen_working_copy() {
    if (!open_working_copy()) fatal(1, "%s", COULD_NOT_OPEN_WORKING_COPY);
}

int64_t working_copy_size() {
    dos::file_status status{};
    // A failed stat counts as size 0.
    return dos::stat(WORKING_COPY, &status) == 0 ? status.st_size : 0;
}
