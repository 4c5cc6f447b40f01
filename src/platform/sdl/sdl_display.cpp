// The window backend, a module of its own: the program loads it when a
// window is opened and reaches it through the display seam alone.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/base/framebuffer.h"
#include "platform/display/display.h"
#include "platform/graphics/graphics.h"
#include "platform/sdl/sdl_bell.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_picture.h"

namespace {

// What the program lets the window call.
const display_host* host = nullptr;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
// The screen at 1x in colours, written by present.
SDL_Texture* screen_texture = nullptr;
// The screen enlarged by whole factors, which is stretched smoothly into
// the window. Remade when the window's size asks for other factors.
SDL_Texture* sharp_texture = nullptr;
picture_size sharp_texture_size;
picture_aspect aspect = picture_aspect::four_by_three;
// The EGA palette as the texture's ARGB pixels.
uint32_t colours[16];
bool have_frame = false;
// Set by events that spoil the window's contents; one redraw per batch.
bool redraw_wanted = false;

dos_keyboard keyboard;
keyboard_output typed;

// A button held down since a press on the picture: which one, and where.
struct held_button {
    uint8_t button = 0;  // SDL_BUTTON_LEFT or SDL_BUTTON_RIGHT; 0 while none is held
    int window_x = 0, window_y = 0;
    int column = 0, row = 0;
    bool dragging = false;  // moved beyond CLICK_SLACK since
    int pointer_column = 0;
};
held_button held;
// A press let go within this many of the window's pixels of where it went
// down is a click, however the hand shook.
constexpr int CLICK_SLACK = 4;

void sdl_close() {
    bell_close();
    if (sharp_texture) SDL_DestroyTexture(sharp_texture);
    if (screen_texture) SDL_DestroyTexture(screen_texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    sharp_texture = nullptr;
    sharp_texture_size = {};
    screen_texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    have_frame = false;
    redraw_wanted = false;
    keyboard = dos_keyboard();
    typed = keyboard_output();
    held = held_button();
    SDL_Quit();
}

// The screen texture enlarged for a destination of this size, or the screen
// texture itself (hard edges all the way) when the renderer cannot draw
// into a texture of that size.
SDL_Texture* sharpened_for(const picture_rect& destination) {
    picture_size wanted = sharp_size(destination.width, destination.height);
    if (!sharp_texture || !(sharp_texture_size == wanted)) {
        if (sharp_texture) SDL_DestroyTexture(sharp_texture);
        sharp_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, wanted.width,
                                          wanted.height);
        sharp_texture_size = sharp_texture ? wanted : picture_size{};
        if (sharp_texture) SDL_SetTextureScaleMode(sharp_texture, SDL_ScaleModeLinear);
    }
    if (!sharp_texture || SDL_SetRenderTarget(renderer, sharp_texture) != 0) return screen_texture;
    SDL_RenderCopy(renderer, screen_texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    return sharp_texture;
}

// While the left button drags, the columns it has crossed are shown lit
// over the picture, so that the hand sees what the drag will mark; the
// program hears of the drag only when the button is let go.
void draw_drag_band(const picture_rect& placed) {
    if (held.button != SDL_BUTTON_LEFT || !held.dragging) return;
    const int first = std::min(held.column, held.pointer_column);
    const int last = std::max(held.column, held.pointer_column);
    const int left = placed.x + static_cast<int>(static_cast<long>(first) * placed.width / SCREEN_WIDTH);
    const int right = placed.x + static_cast<int>(static_cast<long>(last + 1) * placed.width / SCREEN_WIDTH);
    const SDL_Rect band = {left, placed.y, std::max(right - left, 1), placed.height};
    const uint32_t yellow = host->palette[YELLOW];
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, (yellow >> 16) & 0xFF, (yellow >> 8) & 0xFF, yellow & 0xFF, 72);
    SDL_RenderFillRect(renderer, &band);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

void redraw() {
    redraw_wanted = false;
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
    picture_rect placed = picture_placement(aspect, output_width, output_height);
    SDL_Texture* picture = have_frame ? sharpened_for(placed) : nullptr;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (picture) {
        SDL_Rect destination = {placed.x, placed.y, placed.width, placed.height};
        SDL_RenderCopy(renderer, picture, nullptr, &destination);
        draw_drag_band(placed);
    }
    SDL_RenderPresent(renderer);
}

void toggle_fullscreen() {
    bool fullscreen = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_wanted = true;
}

// The screen's pixel under a point of the window; false off the picture.
bool screen_point_at(int window_x, int window_y, int* column, int* row) {
    int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
    SDL_GetWindowSize(window, &window_width, &window_height);
    SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
    if (window_width <= 0 || window_height <= 0) return false;
    // Events come in the window's points, which a high-density display
    // shows with more pixels each.
    const int x = static_cast<int>(static_cast<long>(window_x) * output_width / window_width);
    const int y = static_cast<int>(static_cast<long>(window_y) * output_height / window_height);
    return screen_point(picture_placement(aspect, output_width, output_height), x, y, column, row);
}

void press_button(const SDL_MouseButtonEvent& press) {
    if (held.button || (press.button != SDL_BUTTON_LEFT && press.button != SDL_BUTTON_RIGHT)) return;
    held_button pressed;
    if (!screen_point_at(press.x, press.y, &pressed.column, &pressed.row)) return;
    pressed.button = press.button;
    pressed.window_x = press.x;
    pressed.window_y = press.y;
    pressed.pointer_column = pressed.column;
    held = pressed;
}

bool beyond_click_slack(int window_x, int window_y) {
    return std::abs(window_x - held.window_x) > CLICK_SLACK || std::abs(window_y - held.window_y) > CLICK_SLACK;
}

void move_pointer(const SDL_MouseMotionEvent& motion) {
    if (held.button != SDL_BUTTON_LEFT) return;
    int row = 0;
    screen_point_at(motion.x, motion.y, &held.pointer_column, &row);
    held.dragging = held.dragging || beyond_click_slack(motion.x, motion.y);
    if (held.dragging) redraw_wanted = true;
}

// A button let go: the whole action, press and release, goes to the program.
void release_button(const SDL_MouseButtonEvent& release) {
    if (!held.button || release.button != held.button) return;
    const bool moved = held.dragging || beyond_click_slack(release.x, release.y);
    const held_button pressed = held;
    held = held_button();
    if (pressed.dragging) redraw_wanted = true;  // the band goes
    int column = 0, row = 0;
    screen_point_at(release.x, release.y, &column, &row);
    mouse_action action;
    action.x = pressed.column;
    action.to_x = column;
    action.y = pressed.row;
    if (pressed.button == SDL_BUTTON_LEFT)
        action.kind = moved ? mouse_action::drag : mouse_action::click;
    else if (moved)
        action.kind = mouse_action::right_drag;
    else
        return;  // a right click means nothing
    host->push_mouse(action);
}

void turn_wheel(const SDL_MouseWheelEvent& turn) {
    const int notches = turn.direction == SDL_MOUSEWHEEL_FLIPPED ? -turn.y : turn.y;
    if (notches == 0) return;
    int pointer_x = 0, pointer_y = 0;
    SDL_GetMouseState(&pointer_x, &pointer_y);
    mouse_action action;
    action.kind = mouse_action::wheel;
    action.notches = notches;
    if (screen_point_at(pointer_x, pointer_y, &action.x, &action.y)) host->push_mouse(action);
}

void handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: host->request_quit(); return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw_wanted = true;
            return;
        case SDL_RENDER_TARGETS_RESET: redraw_wanted = true; return;
        case SDL_MOUSEBUTTONDOWN: press_button(event.button); return;
        case SDL_MOUSEBUTTONUP: release_button(event.button); return;
        case SDL_MOUSEMOTION: move_pointer(event.motion); return;
        case SDL_MOUSEWHEEL: turn_wheel(event.wheel); return;
        default:
            if (auto key = describe_key_event(event)) keyboard.feed(*key, &typed);
    }
}

// Hands the batch's keys to the keyboard buffer and carries out the rest.
void finish_batch() {
    keyboard.finish(&typed);
    for (const dos_key& key : typed.keys) host->push_key(key.code, key.second_code);
    for (int i = 0; i < typed.fullscreen_toggles; ++i) toggle_fullscreen();
    typed.keys.clear();
    typed.fullscreen_toggles = 0;
    if (redraw_wanted) redraw();
}

// SDL falls back on drivers that show nothing when no display can be had;
// a window nobody sees would leave the editor running blind, so only the
// drivers that show one are offered. SDL_VIDEODRIVER still wins.
void offer_visible_drivers_only() {
    std::string visible;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!std::strcmp(name, "offscreen") || !std::strcmp(name, "dummy") || !std::strcmp(name, "evdev")) continue;
        if (!visible.empty()) visible += ',';
        visible += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, visible.c_str());
}

// An event SDL sends to its window from a connection of its own can reach
// the server after the window has closed, and its BadWindow is read as SDL
// closes that connection; Xlib's default answer is to end the process,
// before the editor has finished its Q. That one error is harmless and let
// pass; every other goes on to the handler before. Set before SDL starts,
// so that the handler SDL puts back as it quits is this one.
using x_error_handler = int (*)(Display*, XErrorEvent*);
x_error_handler earlier_x_error_handler = nullptr;

int pass_event_to_closed_window(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return earlier_x_error_handler ? earlier_x_error_handler(display, error) : 0;
}

void let_events_to_a_closed_window_pass() {
    // The library SDL is linked with, where it is.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    if (auto set_handler = reinterpret_cast<x_error_handler (*)(x_error_handler)>(dlsym(x11, "XSetErrorHandler")))
        earlier_x_error_handler = set_handler(pass_event_to_closed_window);
    dlclose(x11);
}

bool sdl_open(std::string* reason) {
    // The console has its own SIGINT, SIGTERM and SIGHUP handling, and an
    // editor left idle should not keep the screen saver away.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    offer_visible_drivers_only();
    if (!earlier_x_error_handler) let_events_to_a_closed_window_pass();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *reason = SDL_GetError();
        return false;
    }
    aspect = picture_aspect_from(std::getenv("KELDAR_ASPECT"));
    picture_size size = picture_unit(aspect);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) size = initial_window_size(aspect, usable.w, usable.h);

    window = SDL_CreateWindow("KELDAR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        // Any renderer will do: without drawing into textures the picture
        // is only less smooth.
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer)
        screen_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!screen_texture) {
        *reason = SDL_GetError();
        sdl_close();
        return false;
    }
    SDL_SetTextureScaleMode(screen_texture, SDL_ScaleModeNearest);
    for (int i = 0; i < 16; ++i) colours[i] = 0xFF000000u | host->palette[i];
    SDL_StartTextInput();
    redraw();
    return true;
}

// KELDAR_FRAME_TIMES=path: the wall-clock time of each frame shown, in
// nanoseconds, a line each, for the benchmark of key-to-frame latency.
void note_frame_time() {
    static FILE* const file = [] {
        const char* path = std::getenv("KELDAR_FRAME_TIMES");
        return path && *path ? std::fopen(path, "ae") : nullptr;
    }();
    if (!file) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    std::fflush(file);
}

void sdl_present(const uint8_t* framebuffer) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* source = framebuffer + y * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = colours[source[x] & 15];
    }
    SDL_UnlockTexture(screen_texture);
    have_frame = true;
    redraw();
    note_frame_time();
}

void sdl_pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    finish_batch();
}

void sdl_wait(int timeout_ms) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
        handle(event);
        while (SDL_PollEvent(&event)) handle(event);
    }
    finish_batch();
}

// Xlib hands the title on through the C library's character type, so a title
// beyond ASCII reaches the window manager whole only under a UTF-8 one; the
// program runs in the "C" locale, and its keyboard is read in that, so the
// UTF-8 one is taken for the title alone.
void sdl_set_title(const char* title) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current ? current : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window, title);
    std::setlocale(LC_CTYPE, before.c_str());
}

// Shown over whatever is on the desktop, the editor's window closed or never
// opened: SDL needs no set-up for it.
void sdl_message_box(const char* title, const char* text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

const display_backend sdl_display = {
    "sdl", sdl_open, sdl_close, sdl_present, sdl_pump, sdl_wait, bell_ring, sdl_set_title, sdl_message_box, true,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const display_backend* keldar_display_module(
    const display_host* given) {
    host = given;
    return &sdl_display;
}
