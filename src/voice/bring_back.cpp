#include "voice/bring_back.h"

#include <string>
#include <string_view>

#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "state/globals.h"
#include "voice/history.h"
#include "voice/kept_work.h"
#include "voice/private_folder.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"
#include "window/status_line.h"

constexpr std::string_view BROUGHT_BACK = "Brought back: ";

restored_recording recovery_step() {
    const kept_run* newest = newest_kept_work();
    if (!newest) {
        dos::printf("\a");
        return {};
    }
    const kept_run run = *newest;
    const std::string recovered = in_run(run.folder, KEPT_WORKING_COPY);
    constexpr const char* refusal =
        "Cannot bring it back: the working copy could not be kept. Hit any key to continue.";

    // A copy, so that the kept recording stays where it is until this run's
    // record names it, and the working copy is a new file of the editor's.
    if (dos::copy_file(recovered.c_str(), SCRATCH_FILE) != 0) {
        show_status_error(refusal);
        return {};
    }
    close_working_copy();
    const replaced_copy replaced = keep_replaced_copy("recovery");
    if (!replaced.gone) fatal(1, "#1 update of %s failed.\n\r", filename.c_str());
    // The structure kept with the recording, read before its folder goes.
    voc::voice_structure structure = structure_kept_beside(recovered);
    take_in_kept_run(run, !replaced.lost, SCRATCH_FILE);
    set_recording_structure(std::move(structure));
    remove_newest_kept_work();

    return {.restored = true,
            .message = std::string(BROUGHT_BACK) + shortened_name(filename, STATUS_COLUMNS - BROUGHT_BACK.size()),
            .undo_lost = replaced.lost};
}
