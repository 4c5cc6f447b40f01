#include "files/play.h"

#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "window/status_line.h"

void play(const char* path) {
    // The player's name, and later the text of an error number.
    char player[80];
    std::strcpy(player, "VPLAY.EXE");
    errno = 0;

    // The player's exit status means nothing to us; only a failed start does.
    if (spawnlp(P_WAIT, player, player, "/Q > NUL", path, nullptr) == -1) {
        const int error = errno;
        dos::printf("\a\a\a");
        clear_status_line();
        setcolor(14);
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
                outtext(itoa(error, player, 10));
                outtext("Hit key to continue.");
                break;
        }
        wait_for_whole_key();
        clear_status_line();
    }
    gotoxy(1, 1);
}
