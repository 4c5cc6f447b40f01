// What the mouse did in the window, in screen coordinates (columns 0 to
// 639, rows 0 to 349). The window reports whole actions, a press and its
// release as one, and a key script spells the same actions, so a session
// with the mouse can be replayed without a window.
#pragma once

struct mouse_action {
    enum kind_type {
        click,       // the left button pressed and let go where it was
        drag,        // the left button pressed at x and let go at to_x
        wheel,       // the wheel turned `notches` (away from the user: more than 0) over x
        right_drag,  // the right button pressed at x and let go at to_x
    } kind = click;
    int x = 0;
    int to_x = 0;
    int y = 0;  // the row the button went down in, or the wheel turned over
    int notches = 0;
};

// Where a key script's mouse actions happen: the middle row of the waveform.
constexpr int SCRIPT_MOUSE_ROW = 174;
