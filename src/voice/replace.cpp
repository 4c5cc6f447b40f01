#include "voice/replace.h"

#include "command/fatal.h"
#include "command/globals.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/numeric.h"
#include "voice/draw_sound.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// From the creation of a pass's clip file until end_clip_pass.
bool pass_unfinished = false;

}  // namespace

void replace_working_copy(const replacement_variant& variant) {
    dos::fclose(main_fptr);
    main_fptr = nullptr;

    const bool deleted = dos::unlink(WORKING_COPY) == 0;
    if (!deleted && variant.delete_tested) fatal(0, "#1 update of %s failed.\n\r", filename.c_str());
    if (dos::rename(variant.new_file, WORKING_COPY) != 0) fatal(0, "#2 Rename failed.\n\r");

    main_fptr = dos::fopen(WORKING_COPY, "rb+");
    if (!main_fptr) fatal(0, "%s", variant.reopen_failure.c_str());

    cleardevice();
    draw_sound();

    switch (variant.status_line) {
        case status_after_replacement::done_for_two_seconds:
            // In the colour the redraw left.
            clear_status_line();
            moveto(STATUS_X, STATUS_Y);
            outtext("Done.");
            dos::sleep(2);
            clear_status_line();
            break;
        case status_after_replacement::cleared:
            clear_status_line();
            break;
        case status_after_replacement::left_to_caller:
            break;
    }
}

bool close_new_file(FILE* file, bool write_terminator) {
    bool complete = !write_terminator || std::fputc(0, file) != EOF;
    complete = std::fflush(file) == 0 && complete;
    complete = !std::ferror(file) && complete;
    return dos::fclose(file) == 0 && complete;
}

void discard_new_file(const char* path, const char* message) {
    dos::unlink(path);
    show_status_error(message);
}

int progress_row() { return trunc_saturate<int>(getmaxy() / 2 + static_cast<double>(height_scale)); }

void draw_progress(int row, double column) {
    moveto(2, row);
    lineto(trunc_saturate<int>(column), row);
}

namespace {

// The white baseline trace painted back over the progress line.
void paint_back_baseline(int row) {
    setcolor(15);
    line(1, row, 638, row);
    setcolor(14);
}

}  // namespace

FILE* begin_clip_pass() {
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, "Now processing...please wait (could take time).");

    FILE* clip = dos::fopen(CLIP_FILE, "wb+");
    if (!clip) {
        show_status_error("Error opening clip file.    Hit any key to continue.");
        return nullptr;
    }
    pass_unfinished = true;
    return clip;
}

void discard_unfinished_pass() {
    if (pass_unfinished) dos::unlink(CLIP_FILE);
    pass_unfinished = false;
}

void end_clip_pass(FILE* clip, bool every_block_taken, bool aborted, int row) {
    // From here the file is finished or deleted before the next key or
    // pause, where a quit from outside would be carried out.
    pass_unfinished = false;
    const bool terminated = close_new_file(clip, true);
    setcolor(14);
    if (!every_block_taken || !terminated) {
        discard_new_file(CLIP_FILE, CLIP_WRITE_ERROR);
        paint_back_baseline(row);
        return;
    }
    adjust_header(CLIP_FILE);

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
                          .status_line = status_after_replacement::done_for_two_seconds});
}
