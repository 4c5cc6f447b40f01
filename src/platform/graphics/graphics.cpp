// The BGI-style calls as a software renderer on one 640 x 350 array of
// colour numbers. Callers' coordinates are relative to the viewport; inside,
// everything is absolute screen coordinates held in 64 bits, so a viewport
// origin plus any int a caller hands in cannot overflow.
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/base/trace.h"
#include "platform/display/display.h"
#include "platform/graphics/font.h"

const char EGAVGA_driver[] = "EGAVGA built in";
const char triplex_font[] = "TRIPLEX built in";

namespace {

using coord = int64_t;

constexpr int MAX_X = SCREEN_WIDTH - 1;
constexpr int MAX_Y = SCREEN_HEIGHT - 1;

// The framebuffer under a short name, as every drawing call writes it.
uint8_t (&screen)[SCREEN_WIDTH * SCREEN_HEIGHT] = framebuffer_pixels;
void (*text_observer)(const char* text) = nullptr;

bool active = false;
int last_result = grOk;
std::string not_detected_reason;

// The drawing area, absolute and inclusive: the viewport when clipping is
// on, the screen otherwise, and never more than the screen.
struct rect {
    coord left, top, right, bottom;
};

// Everything initgraph resets, with the values it resets them to; a program
// that draws before initgraph (the tests) finds the same.
struct drawing_state {
    viewporttype view{0, 0, MAX_X, MAX_Y, 1};
    rect clip{0, 0, MAX_X, MAX_Y};
    int cp_x = 0, cp_y = 0;  // current position, relative to the viewport
    uint8_t color = WHITE;
    uint8_t background = BLACK;
    int fill_pattern = SOLID_FILL;
    uint8_t fill_color = WHITE;
    int write_mode = COPY_PUT;
    int text_size = 1;
    int justify_horiz = LEFT_TEXT;
    int justify_vert = TOP_TEXT;
};

drawing_state state;

uint8_t color_number(int color) { return static_cast<uint8_t>(color & 15); }

int saturate(coord value) {
    return static_cast<int>(std::clamp<coord>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

coord abs_x(int x) { return state.view.left + static_cast<coord>(x); }
coord abs_y(int y) { return state.view.top + static_cast<coord>(y); }

bool in_clip(coord x, coord y) {
    return x >= state.clip.left && x <= state.clip.right && y >= state.clip.top && y <= state.clip.bottom;
}

ptrdiff_t offset(coord x, coord y) { return static_cast<ptrdiff_t>(y * SCREEN_WIDTH + x); }

uint8_t fill_value() { return state.fill_pattern == EMPTY_FILL ? state.background : state.fill_color; }

template <bool Xor>
void put(ptrdiff_t at, uint8_t color) {
    if constexpr (Xor)
        screen[at] ^= color;
    else
        screen[at] = color;
}

// The pixels (x0..x1, y), x0 <= x1, within the drawing area.
template <bool Xor>
void horizontal_span(coord x0, coord x1, coord y, uint8_t color) {
    if (y < state.clip.top || y > state.clip.bottom) return;
    x0 = std::max(x0, state.clip.left);
    x1 = std::min(x1, state.clip.right);
    if (x0 > x1) return;
    uint8_t* row = screen + offset(x0, y);
    const size_t count = static_cast<size_t>(x1 - x0 + 1);
    if constexpr (Xor) {
        for (size_t i = 0; i < count; ++i) row[i] ^= color;
    } else {
        std::memset(row, color, count);
    }
}

// The pixels (x, y0..y1), y0 <= y1, within the drawing area.
template <bool Xor>
void vertical_span(coord x, coord y0, coord y1, uint8_t color) {
    if (x < state.clip.left || x > state.clip.right) return;
    y0 = std::max(y0, state.clip.top);
    y1 = std::min(y1, state.clip.bottom);
    for (ptrdiff_t at = offset(x, y0), end = offset(x, y1); at <= end; at += SCREEN_WIDTH) put<Xor>(at, color);
}

// ceil(n / d) for d > 0.
__int128 ceil_div(__int128 n, __int128 d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }

// A Bresenham line along its major axis from the end with the smaller major
// coordinate, so a line and its reverse are the same pixels: at step i the
// minor coordinate has moved by i * minor_length / major_length rounded to
// the nearest, halves toward the start. Each pixel is visited once.
template <bool Xor>
void sloped_line(coord x0, coord y0, coord x1, coord y1, uint8_t color) {
    const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    if (x_major ? x1 < x0 : y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const coord major_length = x_major ? x1 - x0 : y1 - y0;
    const coord minor_delta = x_major ? y1 - y0 : x1 - x0;
    const coord minor_length = std::abs(minor_delta);
    const int minor_sign = minor_delta < 0 ? -1 : 1;
    const ptrdiff_t major_step = x_major ? 1 : SCREEN_WIDTH;
    const ptrdiff_t minor_step = x_major ? minor_sign * SCREEN_WIDTH : minor_sign;

    if (in_clip(x0, y0) && in_clip(x1, y1)) {
        // The whole line lies inside: no test per pixel.
        ptrdiff_t at = offset(x0, y0);
        coord decision = 2 * minor_length - major_length;
        for (coord i = 0;; ++i) {
            put<Xor>(at, color);
            if (i == major_length) break;
            if (decision > 0) {
                at += minor_step;
                decision -= 2 * major_length;
            }
            decision += 2 * minor_length;
            at += major_step;
        }
        return;
    }

    // Partly outside: start at the first step whose major coordinate is in
    // the drawing area, with the decision variable it would have reached.
    const coord major_start = x_major ? x0 : y0;
    const coord minor_start = x_major ? y0 : x0;
    const coord major_low = x_major ? state.clip.left : state.clip.top;
    const coord major_high = x_major ? state.clip.right : state.clip.bottom;
    const coord minor_low = x_major ? state.clip.top : state.clip.left;
    const coord minor_high = x_major ? state.clip.bottom : state.clip.right;
    const coord first = std::max<coord>(0, major_low - major_start);
    const coord last = std::min<coord>(major_length, major_high - major_start);
    if (first > last) return;

    const __int128 moved = ceil_div(static_cast<__int128>(2) * first * minor_length - major_length, 2 * major_length);
    coord minor = minor_start + minor_sign * static_cast<coord>(moved);
    coord decision = static_cast<coord>(static_cast<__int128>(2) * minor_length * (first + 1) - major_length -
                                        static_cast<__int128>(2) * major_length * moved);
    for (coord i = first; i <= last; ++i) {
        if (minor >= minor_low && minor <= minor_high) {
            const coord major = major_start + i;
            put<Xor>(x_major ? offset(major, minor) : offset(minor, major), color);
        } else if (minor_sign > 0 ? minor > minor_high : minor < minor_low) {
            break;  // moving away from the drawing area for good
        }
        if (decision > 0) {
            minor += minor_sign;
            decision -= 2 * major_length;
        }
        decision += 2 * minor_length;
    }
}

template <bool Xor>
void draw_line(coord x0, coord y0, coord x1, coord y1, uint8_t color) {
    if (y0 == y1)
        horizontal_span<Xor>(std::min(x0, x1), std::max(x0, x1), y0, color);
    else if (x0 == x1)
        vertical_span<Xor>(x0, std::min(y0, y1), std::max(y0, y1), color);
    else
        sloped_line<Xor>(x0, y0, x1, y1, color);
}

void line_in_write_mode(coord x0, coord y0, coord x1, coord y1) {
    ++framebuffer_generation;
    if (state.write_mode == XOR_PUT)
        draw_line<true>(x0, y0, x1, y1, state.color);
    else
        draw_line<false>(x0, y0, x1, y1, state.color);
}

// The outline of the box, every pixel once, so that drawing it twice in
// exclusive-or mode restores the screen; a box one pixel wide or high is a
// single line.
template <bool Xor>
void outline(coord left, coord top, coord right, coord bottom, uint8_t color) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    horizontal_span<Xor>(left, right, top, color);
    if (bottom == top) return;
    horizontal_span<Xor>(left, right, bottom, color);
    if (bottom - top < 2) return;
    vertical_span<Xor>(left, top + 1, bottom - 1, color);
    if (right != left) vertical_span<Xor>(right, top + 1, bottom - 1, color);
}

void fill_box(coord left, coord top, coord right, coord bottom, uint8_t color) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, state.clip.left);
    right = std::min(right, state.clip.right);
    top = std::max(top, state.clip.top);
    bottom = std::min(bottom, state.clip.bottom);
    if (left > right) return;
    for (coord y = top; y <= bottom; ++y)
        std::memset(screen + offset(left, y), color, static_cast<size_t>(right - left + 1));
}

void fill_screen(uint8_t color) { std::memset(screen, color, sizeof screen); }

// Capped so that textwidth stays an int at any size; no line comes near it.
int text_length(const char* text) { return static_cast<int>(std::min<size_t>(std::strlen(text), 1 << 20)); }

// Draws the set pixels of the text's glyphs with its top-left corner at
// (x, y), each font pixel a square of the text size.
void draw_text(coord x, coord y, const char* text) {
    const coord cell = static_cast<coord>(FONT_SIZE) * state.text_size;
    if (y > state.clip.bottom || y + cell <= state.clip.top) return;
    for (const char* c = text; *c != '\0'; ++c, x += cell) {
        if (x > state.clip.right) break;
        if (x + cell <= state.clip.left) continue;
        const uint8_t* glyph = font8x8[static_cast<uint8_t>(*c)];
        for (int row = 0; row < FONT_SIZE; ++row) {
            const uint8_t bits = glyph[row];
            if (bits == 0) continue;
            const coord top = y + row * static_cast<coord>(state.text_size);
            for (int column = 0; column < FONT_SIZE; ++column) {
                if (!(bits & (0x80 >> column))) continue;
                const coord left = x + column * static_cast<coord>(state.text_size);
                if (state.text_size == 1) {
                    if (in_clip(left, top)) screen[offset(left, top)] = state.color;
                } else {
                    fill_box(left, top, left + state.text_size - 1, top + state.text_size - 1, state.color);
                }
            }
        }
    }
}

// The text placed as justified against (x, y) of the viewport, drawn, and
// traced with the absolute corner it was drawn at.
void text_at(int x, int y, const char* text) {
    ++framebuffer_generation;
    const coord width = textwidth(text);
    const coord height = textheight(text);
    // LEFT/TOP put the corner on the point, RIGHT/BOTTOM put the far edge
    // there, and CENTER centres the text's box on it.
    coord left = abs_x(x);
    if (state.justify_horiz == CENTER_TEXT) left -= width / 2;
    if (state.justify_horiz == RIGHT_TEXT) left -= width;
    coord top = abs_y(y);
    if (state.justify_vert == CENTER_TEXT) top -= height / 2;
    if (state.justify_vert == BOTTOM_TEXT) top -= height;
    draw_text(left, top, text);
    if (text_observer) text_observer(text);
    if (trace_enabled())
        trace_line("text %lld %lld %d %s", static_cast<long long>(left), static_cast<long long>(top), state.color,
                   text);
}

// The saved-image format: width and height as 16-bit little-endian numbers,
// then each row with two pixels a byte, the left one in the high nibble.
// Never larger than imagesize gives for the same rectangle.
constexpr size_t IMAGE_HEADER = 4;
constexpr coord MAX_IMAGE_SIDE = 0xFFFF;

coord image_side(int from, int to) {
    return std::min<coord>(std::abs(static_cast<coord>(to) - from) + 1, MAX_IMAGE_SIDE);
}

template <int Op>
void put_image_pixel(ptrdiff_t at, uint8_t value) {
    if constexpr (Op == XOR_PUT)
        screen[at] ^= value;
    else if constexpr (Op == OR_PUT)
        screen[at] |= value;
    else if constexpr (Op == AND_PUT)
        screen[at] &= value;
    else if constexpr (Op == NOT_PUT)
        screen[at] = value ^ 15;
    else
        screen[at] = value;
}

template <int Op>
void put_image(coord left, coord top, const uint8_t* image) {
    const coord width = image[0] | image[1] << 8;
    const coord height = image[2] | image[3] << 8;
    const size_t row_bytes = static_cast<size_t>(width + 1) / 2;
    const coord first_row = std::max<coord>(0, state.clip.top - top);
    const coord last_row = std::min<coord>(height - 1, state.clip.bottom - top);
    const coord first_column = std::max<coord>(0, state.clip.left - left);
    const coord last_column = std::min<coord>(width - 1, state.clip.right - left);
    for (coord row = first_row; row <= last_row; ++row) {
        const uint8_t* source = image + IMAGE_HEADER + row * row_bytes;
        for (coord column = first_column; column <= last_column; ++column) {
            const uint8_t pair = source[column / 2];
            const uint8_t value = column % 2 == 0 ? pair >> 4 : pair & 15;
            put_image_pixel<Op>(offset(left + column, top + row), value);
        }
    }
}

}  // namespace

int registerbgidriver(const void*) { return 0; }
int registerbgifont(const void*) { return 0; }

void initgraph(int* graphdriver, int* graphmode, const char*) {
    const int requested = graphdriver != nullptr ? *graphdriver : DETECT;
    int failure = grOk;
    if (requested == DETECT) {
        if (graphdriver != nullptr) *graphdriver = EGA;
        if (graphmode != nullptr) *graphmode = EGAHI;
    } else if (requested != EGA) {
        failure = grInvalidDriver;
    } else if (graphmode == nullptr || *graphmode != EGAHI) {
        failure = grInvalidMode;  // only the 640 x 350, 16-colour mode exists
    }
    if (failure == grOk && !active) {
        not_detected_reason.clear();
        if (!display_open(&not_detected_reason)) failure = grNotDetected;
    }
    if (failure != grOk) {
        last_result = failure;
        if (graphdriver != nullptr) *graphdriver = failure;
        return;
    }
    active = true;
    last_result = grOk;
    state = drawing_state{};
    fill_screen(0);
    ++framebuffer_generation;
}

int graphresult() {
    const int result = last_result;
    last_result = grOk;
    return result;
}

const char* grapherrormsg(int errorcode) {
    switch (errorcode) {
        case grOk: return "No error";
        case grNoInitGraph: return "Graphics not initialized (use initgraph)";
        case grNotDetected:
            return not_detected_reason.empty() ? "Graphics hardware not detected" : not_detected_reason.c_str();
        case grInvalidDriver: return "Invalid device driver";
        case grInvalidMode: return "Invalid graphics mode for selected driver";
        case grError: return "Graphics error";
        default: return "Unknown graphics error";
    }
}

void closegraph() {
    if (!active) return;
    display_close();
    active = false;
    if (trace_enabled()) trace_line("closegraph");
}

bool graphics_active() { return active; }

int getmaxx() { return MAX_X; }
int getmaxy() { return MAX_Y; }

void setviewport(int left, int top, int right, int bottom, int clip_on) {
    if (left < 0 || top < 0 || right > MAX_X || bottom > MAX_Y || left > right || top > bottom) {
        last_result = grError;
        return;
    }
    state.view = {left, top, right, bottom, clip_on};
    state.clip = clip_on ? rect{left, top, right, bottom} : rect{0, 0, MAX_X, MAX_Y};
    state.cp_x = state.cp_y = 0;
}

void getviewsettings(viewporttype* viewport) { *viewport = state.view; }

void cleardevice() {
    ++framebuffer_generation;
    fill_screen(state.background);
    state.cp_x = state.cp_y = 0;
    if (trace_enabled()) trace_line("clear");
}

void clearviewport() {
    ++framebuffer_generation;
    const rect saved = state.clip;
    state.clip = {state.view.left, state.view.top, state.view.right, state.view.bottom};
    fill_box(state.view.left, state.view.top, state.view.right, state.view.bottom, state.background);
    state.clip = saved;
    state.cp_x = state.cp_y = 0;
}

void setcolor(int color) { state.color = color_number(color); }
int getcolor() { return state.color; }
void setbkcolor(int color) { state.background = color_number(color); }
int getbkcolor() { return state.background; }

void setfillstyle(int pattern, int color) {
    state.fill_pattern = pattern;
    state.fill_color = color_number(color);
}

int getwritemode() { return state.write_mode; }

void setwritemode(int mode) {
    if (mode == COPY_PUT || mode == XOR_PUT) state.write_mode = mode;
}

void putpixel(int x, int y, int color) {
    ++framebuffer_generation;
    const coord ax = abs_x(x), ay = abs_y(y);
    if (in_clip(ax, ay)) screen[offset(ax, ay)] = color_number(color);
}

int getpixel(int x, int y) {
    const coord ax = abs_x(x), ay = abs_y(y);
    if (ax < 0 || ax > MAX_X || ay < 0 || ay > MAX_Y) return 0;
    return screen[offset(ax, ay)];
}

void moveto(int x, int y) {
    state.cp_x = x;
    state.cp_y = y;
}

void moverel(int dx, int dy) {
    state.cp_x = saturate(static_cast<coord>(state.cp_x) + dx);
    state.cp_y = saturate(static_cast<coord>(state.cp_y) + dy);
}

int getx() { return state.cp_x; }
int gety() { return state.cp_y; }

void line(int x1, int y1, int x2, int y2) { line_in_write_mode(abs_x(x1), abs_y(y1), abs_x(x2), abs_y(y2)); }

void lineto(int x, int y) {
    line_in_write_mode(abs_x(state.cp_x), abs_y(state.cp_y), abs_x(x), abs_y(y));
    state.cp_x = x;
    state.cp_y = y;
}

void linerel(int dx, int dy) {
    const int x = saturate(static_cast<coord>(state.cp_x) + dx);
    const int y = saturate(static_cast<coord>(state.cp_y) + dy);
    lineto(x, y);
}

void rectangle(int left, int top, int right, int bottom) {
    ++framebuffer_generation;
    if (state.write_mode == XOR_PUT)
        outline<true>(abs_x(left), abs_y(top), abs_x(right), abs_y(bottom), state.color);
    else
        outline<false>(abs_x(left), abs_y(top), abs_x(right), abs_y(bottom), state.color);
}

void bar(int left, int top, int right, int bottom) {
    ++framebuffer_generation;
    fill_box(abs_x(left), abs_y(top), abs_x(right), abs_y(bottom), fill_value());
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    ++framebuffer_generation;
    coord l = abs_x(left), t = abs_y(top), r = abs_x(right), b = abs_y(bottom);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    fill_box(l, t, r, b, fill_value());
    // The outline is always drawn over what is there, whatever the write mode.
    outline<false>(l, t, r, b, state.color);
    if (depth == 0) return;
    // The right side face, and the top face if asked for, receding up and
    // to the right by depth.
    const coord d = depth;
    draw_line<false>(r, b, r + d, b - d, state.color);
    draw_line<false>(r + d, b - d, r + d, t - d, state.color);
    draw_line<false>(r, t, r + d, t - d, state.color);
    if (topflag) {
        draw_line<false>(l, t, l + d, t - d, state.color);
        draw_line<false>(l + d, t - d, r + d, t - d, state.color);
    }
}

// Every font and direction is drawn as the default font, left to right.
void settextstyle(int, int, int charsize) { state.text_size = std::clamp(charsize, 1, 10); }

void settextjustify(int horiz, int vert) {
    if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
        last_result = grError;
        return;
    }
    state.justify_horiz = horiz;
    state.justify_vert = vert;
}

void outtext(const char* text) {
    text_at(state.cp_x, state.cp_y, text);
    if (state.justify_horiz == LEFT_TEXT) state.cp_x = saturate(static_cast<coord>(state.cp_x) + textwidth(text));
}

void outtextxy(int x, int y, const char* text) { text_at(x, y, text); }

void graphics_set_text_observer(void (*observer)(const char* text)) { text_observer = observer; }

int textwidth(const char* text) { return FONT_SIZE * state.text_size * text_length(text); }
int textheight(const char*) { return FONT_SIZE * state.text_size; }

unsigned imagesize(int left, int top, int right, int bottom) {
    // What the 4-plane EGA layout needs: a 6-byte header, then every row as
    // four planes of one bit a pixel.
    const coord width = image_side(left, right);
    const coord height = image_side(top, bottom);
    return static_cast<unsigned>(6 + (width + 7) / 8 * 4 * height);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    const coord x0 = abs_x(std::min(left, right));
    const coord y0 = abs_y(std::min(top, bottom));
    const coord width = image_side(left, right);
    const coord height = image_side(top, bottom);
    uint8_t* image = static_cast<uint8_t*>(bitmap);
    image[0] = static_cast<uint8_t>(width);
    image[1] = static_cast<uint8_t>(width >> 8);
    image[2] = static_cast<uint8_t>(height);
    image[3] = static_cast<uint8_t>(height >> 8);
    const size_t row_bytes = static_cast<size_t>(width + 1) / 2;
    uint8_t* out = image + IMAGE_HEADER;
    std::memset(out, 0, row_bytes * static_cast<size_t>(height));
    for (coord row = 0; row < height; ++row, out += row_bytes) {
        const coord y = y0 + row;
        if (y < 0 || y > MAX_Y) continue;  // off the screen reads as colour 0
        const coord first = std::max<coord>(0, -x0);
        const coord last = std::min<coord>(width - 1, MAX_X - x0);
        for (coord column = first; column <= last; ++column) {
            const uint8_t value = screen[offset(x0 + column, y)];
            out[column / 2] |= column % 2 == 0 ? value << 4 : value;
        }
    }
}

void putimage(int left, int top, const void* bitmap, int op) {
    ++framebuffer_generation;
    const uint8_t* image = static_cast<const uint8_t*>(bitmap);
    const coord x = abs_x(left), y = abs_y(top);
    switch (op) {
        case XOR_PUT: put_image<XOR_PUT>(x, y, image); break;
        case OR_PUT: put_image<OR_PUT>(x, y, image); break;
        case AND_PUT: put_image<AND_PUT>(x, y, image); break;
        case NOT_PUT: put_image<NOT_PUT>(x, y, image); break;
        default: put_image<COPY_PUT>(x, y, image); break;
    }
}
