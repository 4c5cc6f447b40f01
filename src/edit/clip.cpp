#include "edit/clip.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "edit/marking_rows.h"
#include "edit/selection.h"
#include "files/load_save.h"
#include "files/play.h"
#include "files/wav_file.h"
#include "platform/base/numeric.h"
#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/recording_structure.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "window/grwindow.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

constexpr const char* LOOP_REMOVED = "The loop was removed too: an end of it lay inside the box.";

// The name typed last for the clip's Save.
std::string cutname;
// One byte of the clip copy on its way.
uint8_t onebyte = 0;

struct menu_piece {
    const char* text;
    int color;
};

constexpr menu_piece CLIP_MENU[] = {
    {"Done.  ", CYAN},
    {"H", YELLOW},
    {" - Hear clip   ", WHITE},
    {"S", YELLOW},
    {" - Save   ", WHITE},
    {"R", YELLOW},
    {" - remove   or any other key to abort clip.", WHITE},
};

void show_clip_menu() {
    clear_status_line();
    moveto(STATUS_X, STATUS_Y);
    for (const menu_piece& piece : CLIP_MENU) {
        setcolor(piece.color);
        outtext(piece.text);
    }
    setcolor(YELLOW);
}

// A function or cursor key counts as any other key.
int read_menu_key() { return std::toupper(read_whole_key()); }

// The clip of the samples from `start` to `end`, both included.
void save_clip(int64_t start, int64_t end) {
    clear_status_line();
    setcolor(stdscr.text_color);
    outtextxy(STATUS_X, STATUS_Y, "Enter filename or hit ENTER to abort [.VOC] : ");
    cutname = window_input(stdscr, STATUS_ENTRY_X, STATUS_Y, LONGEST_TYPED_NAME, STATUS_ENTRY_WIDTH);
    if (cutname.empty()) {
        clear_status_line();
        return;
    }
    cutname = dos::users_name(with_default_extension(cutname));

    if (const char* own = editor_file_reached_by(cutname.c_str())) {
        const std::string refusal =
            std::string(own) + " is in use by the editor. Clip not saved. Hit any key to continue.";
        show_status_error(refusal.c_str());
        return;
    }

    // A file of that name is replaced only when the user says so, in one
    // step and under the spelling it has on disk.
    const replace_answer answer = ask_before_replacing(cutname);
    if (answer == replace_answer::no) {
        clear_status_line();
        return;
    }
    // What of the structure lies inside the box, at the clip's samples.
    voc::voice_structure inside = recording_structure();
    crop_structure(inside, static_cast<uint64_t>(std::max<int64_t>(start, 0)),
                   static_cast<uint64_t>(std::max<int64_t>(end + 1, 0)));
    if (save_recording(CLIP_FILE, cutname, answer, inside) != dos::save_result::saved) {
        show_status_error("Error renaming tmp file. Duplicate file? Hit any key to continue.");
        return;
    }
    // Written from the clip (a WAV, or its blocks), the clip is gone as it
    // is after any other save.
    if (!save_moves_file(CLIP_FILE, cutname, inside)) dos::unlink(CLIP_FILE);
    clear_status_line();
}

void remove_clip(int64_t start, int64_t end) {
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, "Now removing boxed section...");

    FILE* scratch = dos::create_own_file(SCRATCH_FILE, dos::read_only_file::replaced);
    if (!scratch) {
        show_status_error("Error opening clip file. Disk Full? Hit any key to continue.");
        return;
    }
    write_new_header(scratch);

    // The samples strictly inside the box go; its edges and the last byte,
    // the terminator, stay.
    const int64_t terminator = samples_in(working_copy_size());
    const int64_t gone_from = std::max<int64_t>(start + 1, 0);
    const int64_t gone_to = std::min<int64_t>(end, terminator);
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    bool taken = true;
    if (gone_from < gone_to) {
        taken = copy_bytes(main_fptr, gone_from, scratch);
        std::fseek(main_fptr, HEADER_SIZE + gone_to, SEEK_SET);
    }
    taken = taken && copy_bytes(main_fptr, INT64_MAX, scratch);
    if (!close_scratch_file(scratch, taken)) return;
    adjust_header(SCRATCH_FILE);

    voc::voice_structure moved = recording_structure();
    const bool loop_lost =
        gone_from < gone_to && remove_stretch(moved, static_cast<uint64_t>(gone_from), static_cast<uint64_t>(gone_to));
    replace_working_copy({.new_file = SCRATCH_FILE,
                          .delete_tested = true,
                          .reopen_failure = "\n\rCould not find " + filename + "\n\r",
                          .status_line = status_after_replacement::left_to_caller,
                          .change = "remove",
                          .structure = &moved});

    // The redraw wiped the box that cut will take away once more.
    setwritemode(XOR_PUT);
    rectangle(cut_x1(), MARK_TOP, cut_x2(), MARK_BOTTOM);
    clear_status_line();
    if (loop_lost) {
        const int colour = getcolor();
        setcolor(YELLOW);
        show_after_redraw(LOOP_REMOVED);
        setcolor(colour);
    }
}

}  // namespace

void write_new_header(FILE* file) {
    if (std::fwrite(sound_header, 1, HEADER_SIZE, file) < HEADER_SIZE)
        fatal(1, "Error saving header area...possible disk full condition.\n\n\r");
}

bool copy_bytes(FILE* from, int64_t count, FILE* to, int64_t* copied) {
    static uint8_t chunk[64 * 1024];
    int64_t done = 0;
    bool taken = true;
    while (taken && done < count) {
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(count - done, sizeof chunk));
        const size_t got = std::fread(chunk, 1, wanted, from);
        if (got == 0) break;
        taken = std::fwrite(chunk, 1, got, to) == got;
        done += static_cast<int64_t>(got);
    }
    if (copied) *copied = done;
    return taken;
}

bool close_scratch_file(FILE* scratch, bool every_byte_taken) {
    if (close_new_file(scratch, false) && every_byte_taken) return true;
    discard_new_file(SCRATCH_FILE, SCRATCH_WRITE_ERROR);
    return false;
}

void savetmpclip(int64_t start, int64_t end) {
    FILE* clip = dos::create_own_file(CLIP_FILE, dos::read_only_file::kept);
    if (!clip) {
        show_status_error("Error opening clip file.    Hit any key to continue.");
        return;
    }
    std::fseek(main_fptr, HEADER_SIZE + static_cast<long>(start), SEEK_SET);

    write_new_header(clip);
    // Past the end of the working copy the clip goes on with zeros.
    for (int64_t p = start; p <= end; ++p) {
        const int c = getc_unlocked(main_fptr);
        onebyte = c == EOF ? 0 : static_cast<uint8_t>(c);
        if (putc_unlocked(onebyte, clip) == EOF)
            fatal(1, "Error saving clipped area...possible disk full condition.\n\n\r");
    }
    // A clip smaller than the stream's buffer meets a full disk only when
    // its terminator goes out with the close.
    if (std::fputc(0, clip) == EOF || dos::fclose(clip) != 0)
        fatal(1, "Error saving clipped area...possible disk full condition.\n\n\r");
    adjust_header(CLIP_FILE);

    show_clip_menu();
    int key = read_menu_key();
    while (key == 'H') {
        play(CLIP_FILE);
        key = read_menu_key();
    }
    switch (key) {
        case 'S': save_clip(start, end); break;
        case 'R': remove_clip(start, end); break;
        default: clear_status_line(); break;
    }
}
