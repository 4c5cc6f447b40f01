// BGI-style graphics as pure software on a 640 x 350 framebuffer of EGA
// colour numbers 0-15. Coordinates are relative to the current viewport;
// everything the program draws goes through these calls, and the display
// backend only ever sees the finished framebuffer.
#pragma once

#include <cstdint>

#include "platform/base/framebuffer.h"

// The 16 EGA colours by number (their values in ega_palette).
constexpr int BLACK = 0;
constexpr int BLUE = 1;
constexpr int GREEN = 2;
constexpr int CYAN = 3;
constexpr int RED = 4;
constexpr int MAGENTA = 5;
constexpr int BROWN = 6;
constexpr int LIGHTGRAY = 7;
constexpr int DARKGRAY = 8;
constexpr int LIGHTBLUE = 9;
constexpr int LIGHTGREEN = 10;
constexpr int LIGHTCYAN = 11;
constexpr int LIGHTRED = 12;
constexpr int LIGHTMAGENTA = 13;
constexpr int YELLOW = 14;
constexpr int WHITE = 15;

// Driver and mode numbers understood by initgraph.
constexpr int DETECT = 0;
constexpr int EGA = 3;
constexpr int EGAHI = 1;

// graphresult codes.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grInvalidDriver = -4;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;  // a viewport off the screen, an unknown justification

// Write modes (setwritemode) and putimage operations.
constexpr int COPY_PUT = 0;
constexpr int XOR_PUT = 1;
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;
constexpr int NOT_PUT = 4;

// Fill patterns: only the two that paint a uniform colour are distinct.
constexpr int EMPTY_FILL = 0;  // background colour
constexpr int SOLID_FILL = 1;  // fill colour

// Text.
constexpr int DEFAULT_FONT = 0;
constexpr int TRIPLEX_FONT = 1;
constexpr int HORIZ_DIR = 0;
constexpr int LEFT_TEXT = 0;
constexpr int CENTER_TEXT = 1;
constexpr int RIGHT_TEXT = 2;
constexpr int BOTTOM_TEXT = 0;
constexpr int TOP_TEXT = 2;

// Things registerbgidriver/registerbgifont can be handed. The renderer is
// built in, so registering always succeeds; they exist so start-up reads
// as it does on DOS.
extern const char EGAVGA_driver[];
extern const char triplex_font[];
int registerbgidriver(const void* driver);
int registerbgifont(const void* font);

void initgraph(int* graphdriver, int* graphmode, const char* driver_path);
int graphresult();
const char* grapherrormsg(int errorcode);
void closegraph();
bool graphics_active();

int getmaxx();
int getmaxy();

struct viewporttype {
    int left, top, right, bottom;
    int clip;
};
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* viewport);
void cleardevice();
void clearviewport();

void setcolor(int color);
int getcolor();
void setbkcolor(int color);
int getbkcolor();
void setfillstyle(int pattern, int color);
void setwritemode(int mode);
// The write mode in force; BGI had no such call. A drawing laid over the
// screen for a while (the playhead) puts back the mode it found.
int getwritemode();

void putpixel(int x, int y, int color);
int getpixel(int x, int y);
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx();
int gety();
void line(int x1, int y1, int x2, int y2);
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);

void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);
void outtext(const char* text);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);
// Told of every text outtext and outtextxy draw, as it is drawn, for
// whoever must know what the screen says. One observer; nullptr for none.
void graphics_set_text_observer(void (*observer)(const char* text));

unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);
