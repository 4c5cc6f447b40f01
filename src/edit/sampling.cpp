/*
 * Takes a typed number from 0 to 255 as the recording's time-constant byte, sets it in the header
 * held in memory and has the working copy's header adjusted to match. History is recorded once the
 * file is flushed, and only the rate line of the screen is painted again.
 */
#include "edit/sampling.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/history.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "window/status_line.h"
#include "window/text_entry.h"

void change_sampling() {
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, "Enter new sampling rate for file or ENTER to abort : ");
    const std::string entry = getgrinput(STATUS_ENTRY_X, STATUS_Y, 3);
    clear_status_line();
    if (entry.empty()) return;

    // The low 16 bits, signed; three characters give -99 to 999.
    const int16_t value = static_cast<int16_t>(std::atol(entry.c_str()));
    if (value < 0 || value > 255) {
        dos::printf("\a");
        return;
    }
    // Called while sound_header still holds the old byte; the next line overwrites it.
    keep_replaced_header("sampling rate");
    sound_header[TIME_CONSTANT_AT] = static_cast<uint8_t>(value);

    close_working_copy();
    adjust_header(WORKING_COPY);
    dos::flush_file(WORKING_COPY);
    record_history();
    reopen_working_copy();

    // Only the one line changes; the waveform stays as drawn.
    char digits[6];
    bar(10, 40, 250, 50);
    moveto(10, 40);
    setcolor(GREEN);
    outtext("Sampling Rate : ");
    setcolor(YELLOW);
    outtext(itoa(value, digits, 10));
    show_keeping_notes();
}
