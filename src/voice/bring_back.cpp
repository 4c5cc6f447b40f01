#include "voice/bring_back.h"

#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "state/globals.h"
#include "voice/discarded_work.h"
#include "voice/history.h"
#include "voice/kept_work.h"
#include "voice/private_folder.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"
#include "window/status_line.h"

constexpr std::string_view BROUGHT_BACK = "Brought back: ";

restored_recording recovery_step() {
    kept_run run;
    const bool kept = newest_kept_work() != nullptr;
    if (kept)
        run = *newest_kept_work();
    else if (!newest_discarded_here(&run)) {
        dos::printf("\a");
        return {};
    }
    const std::string recovered = in_folder(run.folder, KEPT_WORKING_COPY);
    constexpr const char* refusal =
        "Cannot bring it back: the working copy could not be kept. Hit any key to continue.";

    // A copy, so that the kept recording stays where it is until this run's
    // record names it, and the working copy is a new file of the editor's.
    if (dos::copy_file(recovered.c_str(), SCRATCH_FILE) != 0) {
        show_status_error(refusal);
        return {};
    }
    close_working_copy();
    // The structure kept with the recording, read before its folder goes.
    voc::voice_structure structure = structure_kept_beside(recovered);
    const bool shown_kept = take_in_kept_run(run, SCRATCH_FILE);
    set_recording_structure(std::move(structure));
    if (kept)
        remove_newest_kept_work();
    else
        remove_discarded(run.folder);

    return {.restored = true,
            .message = std::string(BROUGHT_BACK) + shortened_name(filename, STATUS_COLUMNS - BROUGHT_BACK.size()),
            .undo_lost = !shown_kept};
}
