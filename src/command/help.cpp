#include "command/help.h"

#include "command/globals.h"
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
    grwindow win{};
    win.title = "HELP MENU";
    win.x1 = 10;
    win.y1 = 40;
    win.x2 = 620;
    win.y2 = 150;
    win.border_3d = 1;
    win.frame_color = 15;
    win.title_color = 4;
    win.aux_color = 4;
    win.text_color = 15;
    win.fill_color = 2;
    win.fill_style = 1;
    win = create_grwindow(win);

    moveto(10, 10);
    show_keys({"C", " - Cut             ", "P", " - Paste           ", "M", " - Mod sampling    ", "F",
               " - Filter"});
    moveto(10, 30);
    show_keys({"L", " - Load            ", "S", " - Save            ", "D", " - Dir             ", "R",
               " - Rev             "});

    setcolor(14);
    moveto(10, 80);
    outtext("Hit any key to return to main screen");

    wait_for_whole_key();
    win = remove_grwindow(win, stdscr);
}
