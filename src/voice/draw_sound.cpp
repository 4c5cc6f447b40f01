#include "voice/draw_sound.h"

#include <cstdio>

#include "command/globals.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/numeric.h"

// The row of a sample value. Worked in double, as the 8087 did in its wider
// registers: a product such as -10 x 0.1f then stays just short of -1 and
// truncates a row lower than float arithmetic would put it.
static int sample_row(int centre_row, double value) {
    return trunc_saturate<int>(centre_row + value * height_scale);
}

void draw_sound() {
    char number[80];

    numread = static_cast<int32_t>(std::fread(sound_header, 1, 32, main_fptr));
    setwritemode(COPY_PUT);
    x_loc = 0.0f;

    setcolor(3);
    setfillstyle(SOLID_FILL, 1);
    bar3d(0, 0, 639, 349, 0, 0);

    setcolor(15);
    setfillstyle(SOLID_FILL, 3);
    bar3d(5, 5, 634, 21, 0, 0);
    setfillstyle(SOLID_FILL, 1);

    setcolor(14);
    outtextxy(10, 10, "         KELDAR V1.53");

    setcolor(2);
    outtextxy(10, 25, "File displayed:");
    setcolor(14);
    strupr(filename.data());
    outtextxy(150, 25, filename.c_str());

    moveto(250, 25);
    setcolor(2);
    outtext("Scale Factor: ");
    setcolor(14);
    outtext(dos::gcvt(height_scale, 5, number));
    setcolor(2);
    outtext("      Accuracy: ");
    setcolor(14);
    outtext(dos::gcvt(accuracy, 5, number));

    moveto(10, 40);
    setcolor(2);
    outtext("Sampling Rate : ");
    sampling_rate = sound_header[30];
    setcolor(14);
    outtext(itoa(sampling_rate, number, 10));

    moveto(10, 55);
    setcolor(3);
    outtext("COMMANDS: ");
    setcolor(14);
    outtext("    F1");
    setcolor(3);
    outtext(" - Help Menu   ");
    setcolor(14);
    outtext("Q");
    setcolor(3);
    outtext(" - Quit   ");

    dos::stat("KDSUB.VOC", &info);
    filesize = info.st_size;
    // Worked in double like the sample rows, kept as a float. A working copy
    // emptied behind our back has no width per sample and nothing to draw.
    if (filesize > 0)
        time_scale = static_cast<float>(static_cast<double>(getmaxx()) / filesize * accuracy);
    else
        time_scale = 0.0f;

    const int right_edge = getmaxx();
    const int centre_row = getmaxy() / 2;
    const int baseline_row = sample_row(centre_row, 1.0);

    setcolor(7);
    moveto(1, sample_row(centre_row, byte));
    std::fseek(main_fptr, 32, SEEK_SET);
    if (filesize <= 0) return;

    // Start-up refuses an accuracy below 1, which would never move the read
    // position on.
    numread = 1000;
    while (numread == 1000) {
        numread = static_cast<int32_t>(fread_unlocked(sound_buffer, 1, 1000, main_fptr));
        buffer_pos = 0;
        while (buffer_pos < numread) {
            x_loc = x_loc + time_scale;

            int sample = sound_buffer[buffer_pos];
            if (sample == 0) sample = 127;
            byte = static_cast<int16_t>(sample - 127);

            const int column = trunc_saturate<int>(x_loc);
            if (right_edge > x_loc) lineto(column, sample_row(centre_row, byte));

            // Esc ends the drawing after this step; any other key is spent.
            if (kbhit() && getch() == 27) numread = 1;

            // Lines leave the current position alone, so the waveform goes on
            // from its last segment.
            setcolor(15);
            line(trunc_saturate<int>(x_loc - 2.0), baseline_row, column, baseline_row);
            setcolor(7);

            buffer_pos = trunc_saturate<int32_t>(buffer_pos + static_cast<double>(accuracy));
        }
    }
}
