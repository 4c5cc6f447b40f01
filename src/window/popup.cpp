#include "window/popup.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "window/status_line.h"

namespace {

// The window's boxes are outlined in the current colour only for a 3-D border.
void box(const grwindow& win, int left, int top, int right, int bottom) {
    // With depth 0, bar3d is a filled rectangle with an outline; bar fills only, so frame_color
    // does not show.
    if (win.border_3d == 1)
        bar3d(left, top, right, bottom, 0, 0);
    else
        bar(left, top, right, bottom);
}

// getimage, putimage and the bars count from the viewport's corner, so the absolute corners of a
// window record only hold with this one set.
void whole_screen_viewport() { setviewport(0, 0, getmaxx(), getmaxy(), 1); }

// What each open window covers, kept in memory besides its file as well: a
// full disk that cut the file short, or a file that cannot be read back,
// then costs nothing but the file.
std::map<FILE*, std::unique_ptr<uint8_t[]>>& kept_areas() {
    static std::map<FILE*, std::unique_ptr<uint8_t[]>> areas;
    return areas;
}

}  // namespace

grwindow framed_window(const char* title, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t text_color,
                       uint8_t fill_color) {
    grwindow win{};
    win.title = title;
    win.x1 = x1;
    win.y1 = y1;
    win.x2 = x2;
    win.y2 = y2;
    win.border_3d = 1;
    win.frame_color = WHITE;
    win.title_color = RED;
    win.aux_color = RED;
    win.text_color = text_color;
    win.fill_color = fill_color;
    win.fill_style = 1;
    return win;
}

grwindow create_grwindow(grwindow win) {
    win.status = WINDOW_OPEN;
    whole_screen_viewport();

    const unsigned size = imagesize(win.x1, win.y1, win.x2, win.y2);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) {
        win.status = WINDOW_NO_MEMORY;
        win.save_file = nullptr;
        return win;
    }
    win.save_file = dos::tmpfile();
    if (win.save_file == nullptr) {
        win.status = WINDOW_NO_TEMP_FILE;
        return win;
    }
    getimage(win.x1, win.y1, win.x2, win.y2, buffer.get());

    setfillstyle(win.fill_style, win.fill_color);
    win.bar_y = static_cast<int16_t>(win.y1 + getmaxy() / 30);
    win.bar_x = static_cast<int16_t>(win.x1 + getmaxx() / 30);
    setcolor(win.frame_color);
    box(win, win.x1, win.y1, win.x2, win.y2);

    // 56 is dark grey's EGA palette code; the driver keeps its low four bits, 8.
    setfillstyle(SOLID_FILL, 56);
    box(win, win.x1, win.y1, win.bar_x, win.bar_y);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(win.x1 + 2, win.y1 + 2, win.bar_x - 3, win.bar_y - 3);
    setfillstyle(SOLID_FILL, win.title_color);
    box(win, win.bar_x, win.y1, win.x2, win.bar_y);
    setfillstyle(win.fill_style, win.fill_color);

    setviewport(win.bar_x + 1, win.y1 + 1, win.x2 - 1, win.bar_y - 1, 1);
    setcolor(win.text_color);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy((win.x2 - win.bar_x + 1) / 2, (win.bar_y - win.y1) / 2, win.title);

    whole_screen_viewport();
    setviewport(win.x1 + 1, win.bar_y + 1, win.x2 - 1, win.y2 - 1, 1);

    // Flushed here so that a disk that cannot take the area shows now, as
    // status 3, and not later behind the window's back.
    if (std::fwrite(buffer.get(), 1, size, win.save_file) < size || std::fflush(win.save_file) != 0)
        win.status = WINDOW_SAVE_SHORT;
    kept_areas()[win.save_file] = std::move(buffer);

    settextjustify(LEFT_TEXT, TOP_TEXT);
    return win;
}

grwindow remove_grwindow(grwindow win, grwindow parent) {
    // A window whose opening failed (status 1 or 2) drew nothing and saved
    // nothing: there is nothing to put back, only the parent's state to restore.
    whole_screen_viewport();
    if (win.save_file != nullptr) {
        const unsigned size = imagesize(win.x1, win.y1, win.x2, win.y2);
        std::unique_ptr<uint8_t[]> kept = std::move(kept_areas()[win.save_file]);
        kept_areas().erase(win.save_file);
        // Put back from the file, as ever, when it reads back whole; else
        // from memory, where the DOS program ended ("Error reading window
        // data from disk").
        std::unique_ptr<uint8_t[]> read(new (std::nothrow) uint8_t[size]);
        const bool read_back = read && std::fseek(win.save_file, 0, SEEK_SET) == 0 &&
                               std::fread(read.get(), 1, size, win.save_file) == size;
        const uint8_t* area = read_back ? read.get() : kept.get();
        if (area) putimage(win.x1, win.y1, area, COPY_PUT);
        dos::fclose(win.save_file);
    }

    setbkcolor(parent.frame_color);
    setfillstyle(parent.fill_style, parent.fill_color);
    setcolor(parent.text_color);
    const bool whole_screen = parent.x1 == -1 && parent.y1 == -1 && parent.x2 == -1 && parent.y2 == -1;
    if (!whole_screen) setviewport(parent.x1 + 1, parent.y1 + 1, parent.x2 - 1, parent.y2 - 1, 1);
    return win;
}

bool window_not_opened(const grwindow& win) {
    if (win.status != WINDOW_NO_MEMORY && win.status != WINDOW_NO_TEMP_FILE) return false;
    // A failed opening leaves the whole screen as viewport, which the fixed status line
    // coordinates need.
    show_status_error("Error opening window.    Hit any key to continue.");
    return true;
}
