/*
 * Lists the directory entries that match a typed filespec in a popup window, page by page, and
 * waits for a key before closing it. An empty entry means *.VOC.
 */
#include "files/directory.h"

#include <cstddef>
#include <string>

#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "voice/voice_file.h"
#include "window/popup.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

constexpr int NAMES_PER_PAGE = 64;
constexpr std::size_t LONGEST_NAME = 12;  // 8 + "." + 3

// The editor's undo history is no file of the user's.
bool is_history_folder(const std::string& filespec, const std::string& name) {
    const std::size_t separator = filespec.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? "" : filespec.substr(0, separator + 1);
    return dos::same_file((folder + name).c_str(), HISTORY_FOLDER);
}

}  // namespace

void directory() {
    grwindow window = create_grwindow(framed_window("Directory", 50, 30, 560, 260, WHITE, BLACK));
    if (window_not_opened(window)) return;

    outtextxy(10, 10, "Enter filespec [*.VOC] : ");
    std::string filespec = getgrinput(210, 10, LONGEST_TYPED_NAME, 12);
    if (filespec.empty()) filespec = "*.VOC";
    filespec = dos::users_name(filespec);

    clearviewport();
    int x = 10;
    int y = 10;
    int on_page = 0;
    ffblk block;
    // Every kind of entry is listed.
    const int every_entry = FA_RDONLY | FA_HIDDEN | FA_SYSTEM | FA_LABEL | FA_DIREC | FA_ARCH;
    for (int found = findfirst(filespec.c_str(), &block, every_entry); found == 0; found = findnext(&block)) {
        // The directory itself, its parent, and the undo history.
        if (block.ff_name[0] == '.' || is_history_folder(filespec, block.ff_name)) continue;
        // Tested before an entry is drawn, so exactly 64 names never ask for a key ahead of an
        // empty page.
        if (on_page == NAMES_PER_PAGE) {
            outtextxy(10, y + 20, "Press any key to continue...");
            wait_for_whole_key();
            clearviewport();
            x = 10;
            y = 10;
            on_page = 0;
        }
        // Linux names may be longer than DOS allowed; shortened, they keep the columns apart.
        std::string padded = shortened_name(block.ff_name, LONGEST_NAME);
        // A name of at most 12 characters leaves four blanks or more before the next. With
        // characters 8 pixels wide a column takes 128, so x runs 10, 138, 266, 394 and wraps at
        // 522: four names a row, 16 rows a page.
        padded.resize(16, ' ');
        moveto(x, y);
        outtext(padded.c_str());
        ++on_page;
        x += textwidth(padded.c_str());
        if (x > 490) {
            x = 10;
            y += 10;
        }
    }

    outtextxy(10, y + 20, "Done. Hit any key to continue.");
    wait_for_whole_key();
    remove_grwindow(window, stdscr);
}
