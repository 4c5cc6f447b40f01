#include "command/help.h"

#include "platform/graphics.h"
#include "window/popup.h"
#include "window/status_line.h"

namespace {

// One row of the list: each key in yellow, its description in black.
void show_keys(const char* const (&pieces)[8]) {
    for (int i = 0; i < 8; i += 2) {
        setcolor(14);
        outtext(pieces[i]);
        setcolor(0);
        outtext(pieces[i + 1]);
    }
}

}  // namespace

void show_menu() {
    grwindow win = create_grwindow(framed_window("HELP MENU", 10, 40, 620, 150, 15, 2));
    if (window_not_opened(win)) return;

    moveto(10, 10);
    show_keys({"C", " - Cut             ", "P", " - Paste           ", "M", " - Mod sampling    ", "F", " - Filter"});
    moveto(10, 30);
    show_keys({"L", " - Load            ", "S", " - Save            ", "D", " - Dir             ", "R",
               " - Rev             "});

    setcolor(14);
    moveto(10, 80);
    outtext("Hit any key to return to main screen");

    wait_for_whole_key();
    win = remove_grwindow(win, stdscr);
}
