#include "edit/clip_pass.h"

#include <algorithm>

#include "platform/base/numeric.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/recording_structure.h"
#include "voice/replace.h"
#include "voice/view.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// From the creation of a pass's clip file until end_clip_pass.
bool pass_unfinished = false;

}  // namespace

int progress_row() { return trunc_saturate<int>(getmaxy() / 2 + static_cast<double>(height_scale)); }

void draw_progress(int row, double column) {
    moveto(2, row);
    lineto(trunc_saturate<int>(column), row);
}

namespace {

// The white baseline trace painted back over the progress line.
void paint_back_baseline(int row) {
    setcolor(WHITE);
    line(1, row, 638, row);
    setcolor(YELLOW);
}

}  // namespace

FILE* begin_clip_pass() {
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, "Now processing...please wait (could take time).");

    // Written under a name of its own: the clip file's only takes a finished
    // pass, so a kill in the middle never leaves one cut short. A read-only
    // clip file is one the user keeps, and a folder of that name cannot take
    // the pass either.
    const bool clip_file_kept = dos::is_read_only(CLIP_FILE) || dos::is_folder(CLIP_FILE);
    FILE* clip = clip_file_kept ? nullptr : dos::create_own_file(PASS_FILE, dos::read_only_file::replaced);
    if (!clip) {
        show_status_error("Error opening clip file.    Hit any key to continue.");
        return nullptr;
    }
    // A pass writes the whole recording in pieces of 1000 bytes; through
    // stdio's default buffer every fourth piece would be a system call. Should
    // the disk fill up, the pass ends a little later than it would have, and
    // its progress line is painted back all the same.
    static char write_buffer[64 * 1024];
    std::setvbuf(clip, write_buffer, _IOFBF, sizeof write_buffer);
    pass_unfinished = true;
    return clip;
}

void discard_unfinished_pass() {
    if (pass_unfinished) dos::unlink(PASS_FILE);
    pass_unfinished = false;
}

void end_clip_pass(FILE* clip, bool every_block_taken, bool aborted, int row, const char* change,
                   const voc::voice_structure* structure) {
    // From here the file is finished or deleted before the next key or
    // pause, where a quit from outside would be carried out.
    pass_unfinished = false;
    const bool terminated = close_new_file(clip, true);
    setcolor(YELLOW);
    if (!every_block_taken || !terminated) {
        discard_new_file(PASS_FILE, CLIP_WRITE_ERROR);
        paint_back_baseline(row);
        return;
    }
    adjust_header(PASS_FILE);
    // Whole now, and on the disk: the clip file, what was written so far
    // after Esc.
    dos::flush_file(PASS_FILE);
    if (dos::replace_file(PASS_FILE, CLIP_FILE) != 0) {
        discard_new_file(PASS_FILE, CLIP_WRITE_ERROR);
        paint_back_baseline(row);
        return;
    }
    dos::flush_folder_of(CLIP_FILE);

    if (aborted) {
        clear_status_line();
        outtextxy(STATUS_X, STATUS_Y, "Aborted.");
        dos::sleep(3);
        clear_status_line();
        paint_back_baseline(row);
        return;
    }

    replace_working_copy({.new_file = CLIP_FILE,
                          .delete_tested = false,
                          .reopen_failure = COULD_NOT_OPEN_WORKING_COPY,
                          .status_line = status_after_replacement::done_for_two_seconds,
                          .change = change,
                          .structure = structure});
}

namespace {

// The pass's step between Esc tests and progress: larger than the filter's
// 1000 bytes, which would cost a read of its own every 4 KiB.
constexpr int32_t CHUNK = 16 * 1024;

}  // namespace

void sample_pass(int64_t first, int64_t count, const sample_change& change, const char* change_name,
                 const char* header_error) {
    FILE* clip = begin_clip_pass();
    if (!clip) return;
    std::fseek(main_fptr, HEADER_SIZE + first, SEEK_SET);
    if (std::fwrite(sound_header, 1, HEADER_SIZE, clip) < HEADER_SIZE) fatal(1, "%s", header_error);

    uint8_t chunk[CHUNK];
    int64_t total = 0;
    int32_t delivered = 1, accepted = 1;
    bool aborted = false;
    setcolor(MAGENTA);
    const int row = progress_row();

    while (!aborted && total < count && delivered >= 1 && accepted == delivered) {
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(CHUNK, count - total));
        delivered = static_cast<int32_t>(std::fread(chunk, 1, wanted, main_fptr));
        if (change) change(chunk, delivered, first + total);
        accepted = static_cast<int32_t>(std::fwrite(chunk, 1, static_cast<size_t>(delivered), clip));
        total += delivered;

        draw_progress(row, position_column(shown_view, first + total));

        if (kbhit() && getch() == KEY_ESC) aborted = true;
    }

    // The structure of what the new recording holds, at its samples.
    voc::voice_structure kept = recording_structure();
    crop_structure(kept, static_cast<uint64_t>(first), static_cast<uint64_t>(first + count));
    end_clip_pass(clip, accepted == delivered && (aborted || total == count), aborted, row, change_name, &kept);
}
