#include "files/play.h"

#include <cerrno>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "window/status_line.h"

// Shown for a moment only: a player that cannot play changes nothing, and
// H is often pressed again at once. A player that says nothing is not
// reported, as the DOS program reported none.
void show_player_reason(const std::string& said) {
    const std::size_t end = said.find_last_not_of("\r\n");
    if (end == std::string::npos) return;
    const std::size_t newline = said.find_last_of('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    show_status_note(dos::name_from_linux(said.substr(start, end + 1 - start)).c_str());
}

void report_player_start_failure(int error) {
    // The text of an error number.
    char number[80];
    dos::printf("\a\a\a");
    clear_status_line();
    setcolor(YELLOW);
    switch (error) {
        case ENOMEM:
            outtextxy(STATUS_X, STATUS_Y, "Error running VPLAY.EXE.  Not enough memory.  Hit any key to conintue.");
            break;
        case ENOENT:
            outtextxy(STATUS_X, STATUS_Y, "Error running VPLAY.EXE.  File not found. Hit any key to continue.");
            break;
        case ENOEXEC:
            outtextxy(STATUS_X, STATUS_Y, "Error running VPLAY.EXE.  Not a DOS file.   Hit any key to continue.");
            break;
        default:
            moveto(STATUS_X, STATUS_Y);
            outtext("Error running VPLAY.EXE.  ");
            outtext("Err # ");
            outtext(itoa(error, number, 10));
            outtext("Hit key to continue.");
            break;
    }
    wait_for_whole_key();
    clear_status_line();
}

void play(const char* path) {
    errno = 0;

    // A failed start is DOS's report; a player that started and failed
    // gives its own reason, the last line it wrote to standard error.
    std::string said;
    const int status = spawnvp(P_WAIT, PLAYER, {PLAYER, "/Q > NUL", path}, &said);
    if (status > 0) show_player_reason(said);
    if (status == -1) report_player_start_failure(errno);
    gotoxy(1, 1);
}
