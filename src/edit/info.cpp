/*
 * Gathers what is known of the recording into labelled lines and shows them in a window, a page at
 * a time. `show_info` fills an `info_facts`, `info_lines` turns it into text wrapped to the
 * window's width without touching the screen, and `show_page` draws the part that `page` selects.
 * `read_info_key` moves `page` itself and tells `show_info` whether to go on, close, or take the
 * loop or the markers away. A removal goes through `change_structure`, after which the window does
 * not come back.
 */
#include "edit/info.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "edit/loop.h"
#include "platform/base/numeric.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/draw_sound.h"
#include "voice/recording_rate.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"
#include "window/popup.h"
#include "window/status_line.h"

namespace {

using paged_window::FIRST_LINE_Y;
using paged_window::LINE_HEIGHT;
using paged_window::LINES_PER_PAGE;
using paged_window::PROMPT_Y;
constexpr int LABEL_X = 10;
constexpr std::size_t LABEL_COLUMNS = 11;
// 11 characters of 8 pixels, from 10 on, put the text at 98.
constexpr int TEXT_X = LABEL_X + static_cast<int>(LABEL_COLUMNS) * 8;
// A text block longer than this many lines is cut short.
constexpr std::size_t MOST_TEXT_LINES = 10;

std::string samples_text(uint64_t count) { return with_thousands(count) + (count == 1 ? " sample" : " samples"); }

// `count` is the number of repeats after the first playing, so 2 reads "plays 3 times".
std::string plays_text(uint16_t count) {
    if (count == voc::endless_repeat) return "plays until stopped";
    if (count == 0) return "plays once";
    return "plays " + with_thousands(uint64_t{count} + 1) + " times";
}

// Control codes shown as dots: the font would draw them as pictures.
std::string printable(std::string text) {
    // The cast keeps bytes from 128 up as they are: where `char` is signed they would compare as
    // negative and turn into dots.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = '.';
    return text;
}

// `text` under `label`, over as many lines as it needs; at most `most`, the
// last then ending in "...".
void add_wrapped(std::vector<info_line>& lines, const std::string& label, const std::string& text, std::size_t columns,
                 std::size_t most = SIZE_MAX) {
    // The loop's body runs before its test, so an empty text still gets one line for its label.
    // `columns` must be above 0, or `at` would not move on.
    std::size_t at = 0, added = 0;
    do {
        std::string piece = text.substr(at, columns);
        // Broken after the last blank that fits, when there is one.
        const std::size_t blank = piece.find_last_of(' ');
        // Only a piece with text after it is broken, and a blank in first place does not count,
        // since it would leave an empty line. "one two three" at 9 columns is cut to "one two" and
        // goes on at "three".
        const bool broken = at + piece.size() < text.size() && blank != std::string::npos && blank > 0;
        if (broken) piece.resize(blank);
        at += piece.size() + (broken ? 1 : 0);
        // `added` counts this line already. With 10 columns the last line allowed keeps at most 7
        // characters before the dots, and moving `at` to the end stops the loop.
        if (++added == most && at < text.size()) {
            piece = piece.substr(0, columns > 3 ? columns - 3 : 0) + "...";
            at = text.size();
        }
        lines.push_back({added == 1 ? label : "", piece});
    } while (at < text.size());
}

template <typename Entry, typename Describe>
void add_list(std::vector<info_line>& lines, const std::string& label, const std::vector<Entry>& entries,
              Describe describe) {
    lines.push_back({label, entries.empty() ? "none" : with_thousands(entries.size())});
    for (const Entry& entry : entries) describe(entry);
}

}  // namespace

std::vector<info_line> info_lines(const info_facts& facts, std::size_t columns) {
    std::vector<info_line> lines;
    add_wrapped(lines, "Name", facts.name, columns);
    add_wrapped(lines, "Opened as", facts.format.empty() ? "one block, 8-bit mono" : facts.format, columns);
    // The rate in whole hundredths, so that the parts before and after the point come from one
    // rounding: 21,739.13 Hz is 2,173,913, split into 21,739 and 13.
    const uint64_t byte_cents = static_cast<uint64_t>(std::llround(byte_rate_hz(facts.time_constant) * 100));
    char cents[3];
    std::snprintf(cents, sizeof cents, "%02u", static_cast<unsigned>(byte_cents % 100));
    add_wrapped(lines, "Rate",
                with_thousands(static_cast<uint64_t>(std::max(0L, std::lround(facts.rate_hz)))) +
                    " Hz; the time-constant byte " + std::to_string(facts.time_constant) + " gives " +
                    with_thousands(byte_cents / 100) + "." + cents + " Hz",
                columns);
    // Held at 0 before the cast, which would turn a negative length into a huge one; the rate
    // above is treated alike.
    const uint64_t samples = static_cast<uint64_t>(std::max<int64_t>(facts.samples, 0));
    add_wrapped(lines, "Length",
                samples_text(samples) + ", " + seconds_text(facts.samples, facts.time_constant) + " at the byte's rate",
                columns);

    static const voc::voice_structure none;
    // Without a structure an empty one stands in, and the loop and the lists below read "none".
    const voc::voice_structure& structure = facts.structure ? *facts.structure : none;
    if (structure.loop) {
        const voc::voice_loop& loop = *structure.loop;
        // `loop.end` is the first sample after the loop, so a start of 100 and an end of 200 are
        // shown as samples 100 to 199, 100 samples.
        add_wrapped(lines, "Loop",
                    "samples " + with_thousands(loop.start) + " to " + with_thousands(loop.end - 1) + " (" +
                        samples_text(loop.end - loop.start) + "), " + plays_text(loop.count),
                    columns);
    } else {
        lines.push_back({"Loop", "none"});
    }
    add_list(lines, "Markers", structure.markers, [&](const voc::voice_marker& marker) {
        add_wrapped(lines, "", "at sample " + with_thousands(marker.position) + ": " + std::to_string(marker.value),
                    columns);
    });
    add_list(lines, "Texts", structure.texts, [&](const voc::voice_text& text) {
        add_wrapped(lines, "", "at sample " + with_thousands(text.position) + ": " + printable(text.text), columns,
                    MOST_TEXT_LINES);
    });
    add_list(lines, "Silences", structure.silences, [&](const voc::voice_silence& silence) {
        add_wrapped(lines, "", "at sample " + with_thousands(silence.position) + ": " + samples_text(silence.length),
                    columns);
    });
    if (!facts.note.empty()) add_wrapped(lines, "Note", facts.note, columns);
    return lines;
}

namespace {

constexpr const char* ONE_PAGE_PROMPT = "X takes the loop away, M the markers; any other key returns";

std::string prompt_of(std::size_t page, std::size_t pages) {
    if (pages == 1) return ONE_PAGE_PROMPT;
    return "Page " + with_thousands(page + 1) + "/" + with_thousands(pages) +
           ": PgUp PgDn Home End; X no loop, M no markers";
}

void show_page(const std::vector<info_line>& lines, std::size_t page, std::size_t pages) {
    // The body's fill, left current by the opening, wipes the page before.
    bar(0, 0, getmaxx(), getmaxy());
    const std::size_t first = page * LINES_PER_PAGE;
    for (std::size_t i = first; i < std::min(lines.size(), first + LINES_PER_PAGE); ++i) {
        const int y = FIRST_LINE_Y + static_cast<int>(i - first) * LINE_HEIGHT;
        setcolor(YELLOW);
        outtextxy(LABEL_X, y, lines[i].label.c_str());
        setcolor(BLACK);
        outtextxy(TEXT_X, y, lines[i].text.c_str());
    }
    setcolor(YELLOW);
    outtextxy(LABEL_X, PROMPT_Y, prompt_of(page, pages).c_str());
}

// What a key in the window does.
enum class info_key { turned, loop, markers, leave };

// `page` stays within 0 to `pages` - 1, which needs at least one page; `info_lines` sees to that,
// as it adds the name whatever the facts are. PgUp tests for 0 first because the unsigned index
// would wrap.
info_key read_info_key(std::size_t& page, std::size_t pages) {
    const int first = getch();
    if (first != KEY_EXTENDED) {
        switch (std::toupper(first)) {
            case 'X': return info_key::loop;
            case 'M': return info_key::markers;
            default: return info_key::leave;
        }
    }
    switch (getch()) {
        case KEY_PGDN: page = std::min(page + 1, pages - 1); return info_key::turned;
        case KEY_PGUP: page = page > 0 ? page - 1 : 0; return info_key::turned;
        case KEY_HOME: page = 0; return info_key::turned;
        case KEY_END: page = pages - 1; return info_key::turned;
        default: return info_key::leave;
    }
}

}  // namespace

void show_info() {
    grwindow window =
        create_grwindow(framed_window("INFO", 10, paged_window::TOP, 620, paged_window::BOTTOM, WHITE, LIGHTGRAY));
    if (window_not_opened(window)) return;
    const opened_file* opened = recording_opened_file();
    const voc::voice_structure& structure = recording_structure();
    const info_facts facts{.name = filename,
                           .format = opened ? opened->format : "",
                           .note = opened ? opened->note : "",
                           .rate_hz = recording_rate_hz(),
                           .time_constant = sound_header[TIME_CONSTANT_AT],
                           .samples = samples_in(working_copy_size()),
                           .structure = &structure};
    const std::size_t columns = static_cast<std::size_t>((getmaxx() - TEXT_X) / 8);
    const std::vector<info_line> lines = info_lines(facts, columns);
    // Rounded up, so that one line beyond a full page opens another.
    const std::size_t pages = (lines.size() + LINES_PER_PAGE - 1) / LINES_PER_PAGE;

    // `shown` starts at a value no page has, which makes the first pass draw; later a key that
    // leaves `page` where it was, such as PgUp on the first, draws nothing.
    std::size_t page = 0, shown = SIZE_MAX;
    for (;;) {
        if (page != shown) show_page(lines, page, pages);
        shown = page;
        const info_key key = read_info_key(page, pages);
        if (key == info_key::turned) continue;
        const bool has = key == info_key::loop ? structure.loop.has_value() : !structure.markers.empty();
        if (key != info_key::leave && !has) {
            dos::printf("\a");
            continue;
        }
        // Closed before the change, so that what the change shows, such as an error on the status
        // line, meets the main screen.
        remove_grwindow(window, stdscr);
        if (key == info_key::leave) return;
        voc::voice_structure changed = structure;
        if (key == info_key::loop)
            changed.loop.reset();
        else
            changed.markers.clear();
        change_structure(changed, key == info_key::loop ? "loop removal" : "marker removal");
        return;
    }
}
