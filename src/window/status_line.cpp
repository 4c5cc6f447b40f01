/*
 * Shows messages on the row at (1, 340)-(638, 348) and reads the keys that answer them. Clearing,
 * keeping and putting back share that rectangle, so its corners must change together. An error
 * leaves the row cleared; a note puts back the pixels and colour it found.
 */
#include "window/status_line.h"

#include <vector>

#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"

void clear_status_line() { bar(1, 340, 638, 348); }

int read_whole_key() {
    const int code = getch();
    if (code == KEY_EXTENDED) getch();
    return code;
}

void wait_for_whole_key() { read_whole_key(); }

void show_status_error(const char* message) {
    dos::printf("\a\a\a");
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, message);
    wait_for_whole_key();
    clear_status_line();
}

std::vector<uint8_t> keep_status_line() {
    std::vector<uint8_t> kept(imagesize(1, 340, 638, 348));
    getimage(1, 340, 638, 348, kept.data());
    return kept;
}

// The size comes with the image in `kept`, so the top left corner is enough here.
void put_back_status_line(const std::vector<uint8_t>& kept) { putimage(1, 340, kept.data(), COPY_PUT); }

void show_status_note(const char* message) {
    const std::vector<uint8_t> before = keep_status_line();
    const int color = getcolor();
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, message);
    console_pause_until_key(2);
    put_back_status_line(before);
    setcolor(color);
}
