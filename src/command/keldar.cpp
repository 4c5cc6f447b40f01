// Start-up, the command loop and shutdown.
#include "command/keldar.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/batch.h"
#include "command/desktop.h"
#include "command/help.h"
#include "command/named_file.h"
#include "edit/clip_pass.h"
#include "edit/cut.h"
#include "edit/effects.h"
#include "edit/filter.h"
#include "edit/hear.h"
#include "edit/info.h"
#include "edit/marker.h"
#include "edit/paste.h"
#include "edit/resample.h"
#include "edit/reverse.h"
#include "edit/sampling.h"
#include "edit/selection.h"
#include "edit/zoom.h"
#include "files/directory.h"
#include "files/load_save.h"
#include "files/play.h"
#include "names/letter_case.h"
#include "platform/base/numeric.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/console/keys.h"
#include "platform/display/display.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/script/batch_report.h"
#include "platform/script/keyscript.h"
#include "state/globals.h"
#include "voc/voc_format.h"
#include "voc/voice_reader.h"
#include "voice/admission.h"
#include "voice/draw_sound.h"
#include "voice/history.h"
#include "voice/kept_work.h"
#include "voice/recording_rate.h"
#include "voice/recording_structure.h"
#include "voice/replace.h"
#include "voice/run_ends.h"
#include "voice/view.h"
#include "voice/voice_file.h"
#include "window/grwindow.h"
#include "window/status_line.h"

namespace {

void print_usage() {
    cprintf("+++ KELDAR +++\n\n\r");
    cprintf("Supports VPLAY.EXE V1.5\n\n\r");
    cprintf("Enter filename and scale factor and/or accuracy.\n\r");
    cprintf("EXAMPLE:\n\r");
    cprintf("         KELDAR FROGS\n\n\r");
    cprintf("             or\n\n\r");
    cprintf("         KELDAR TV4 /s.5 /a4.00\n\n\r");
    cprintf("Notes: Default scale is 1.00      (.0001 - 10)\n\r");
    cprintf("       Default accuracy is 10.00  (1     - 100)\n\r");
    cprintf("       1 is the most accurate.\n\r");
    cprintf("       10 is the fastest but least accurate.\n\r");
    cprintf("       Default extension is .VOC\n\r");
    cprintf("\n\r");
}

// KELDAR's own help, for --help and -h: the DOS usage text above is what a
// missing file name shows. The keys and switches F1 does not list come from
// F2's table, between the two parts.
const char* const help_intro =
    "Usage: keldar FILE [/Sn] [/An] [/D]\n"
    "       keldar --batch [-j N] [--dry-run] SCRIPT FILE...\n"
    "       keldar --help | -h | --version\n"
    "\n"
    "Shows the Creative Voice recording FILE as a waveform and edits it with\n"
    "one-key commands (F1 lists them, F2 the rest, as below). A WAV, AIFF,\n"
    "FLAC, Ogg Vorbis, Opus or MP3 file (any file libsndfile reads) is\n"
    "converted to 8-bit mono at the nearest voice-file rate. FILE gets .VOC\n"
    "when it holds no dot and is looked up as typed, then in any case; the\n"
    "screen shows it upper-cased. It changes only when you save over it:\n"
    "KELDAR works on a copy, KDSUB.VOC, in the current directory. No end\n"
    "loses unsaved work: Q keeps it outside the folder, in\n"
    "$XDG_STATE_HOME/keldar/KDQUIT.$$$ (the newest 8), any other end in\n"
    "KDUNDO.$$$, and Ctrl+R at the next start brings it back. Started from\n"
    "the desktop without FILE, it asks for one (see the README).\n"
    "\n";
const char* const help_end =
    "\n"
    "Scripted runs: KELDAR_VIDEO=headless|sdl, KELDAR_KEYS=script,\n"
    "KELDAR_TRACE=path (see the README).\n"
    "\n"
    "Many files at once: --batch runs the key script SCRIPT (@PATH reads it\n"
    "from a file) on each FILE as keldar FILE headless, in a scratch folder\n"
    "of its own, N at once (-j N; default one a core), the names it types\n"
    "taken from the file's folder. {NAME} types the file's name as shown,\n"
    "{STEM} the same without its extension. A fix pack:\n"
    "  keldar --batch 'N11025{ENTER}EN95{ENTER}S{STEM}.VOC{ENTER}Q' *.wav\n"
    "A run fails at a status-line error, an unanswered question, the\n"
    "script's end or a fatal error; unsaved work is not kept. --dry-run says\n"
    "how each file would be taken in and writes nothing. Status 0 when every\n"
    "run was done, 1 when one was not, 2 for a wrong command line.\n";

void show_title() { display_set_title(recording_title()); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number a switch's text begins with, read as DOS's atof read it:
// decimal only, so "0x10" is 0 and text without a number ("inf", "nan")
// is 0. A number too large for a double comes out infinite.
double switch_value(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const char* end = text;
    if (*end == '+' || *end == '-') ++end;
    int digits = 0;
    for (; is_digit(*end); ++end) ++digits;
    if (*end == '.')
        for (++end; is_digit(*end); ++end) ++digits;
    if (digits == 0) return 0.0;
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (is_digit(*exponent)) {
            end = exponent;
            while (is_digit(*end)) ++end;
        }
    }
    return std::strtod(std::string(text, end).c_str(), nullptr);
}

// One switch argument: its second character names it, whatever the first
// is; S and A take the number that follows, D asks for dither, other letters
// are ignored. A `third` switch, which the DOS program ignored, can only be D.
void parse_switch(const char* argument, bool third = false) {
    if (argument[0] == '\0' || argument[1] == '\0') return;
    int letter = std::toupper(static_cast<unsigned char>(argument[1]));
    if (letter == 'D') dither_conversions = true;
    if (third) return;
    if (letter == 'S') height_scale = static_cast<float>(switch_value(argument + 2));
    if (letter == 'A') accuracy = static_cast<float>(switch_value(argument + 2));
}

// The drawing needs an accuracy of at least 1 to move forward, and neither
// value may be one that overflowed.
void refuse_unusable_switches() {
    if (!std::isfinite(height_scale)) keldar_fatal(1, "the scale (/S) must be a finite number, such as .0001 to 10");
    if (!std::isfinite(accuracy) || accuracy < 1.0f)
        keldar_fatal(1, "the accuracy (/A) must be a finite number of at least 1, such as 1 to 100");
}

// The end of every run that is not a fatal error: Q, which keeps what is
// unsaved outside the folder, or a closed window or a signal, which keep it
// in the folder. Returns the exit status: whether the working copy could be
// deleted.
int shut_down(bool discarding) {
    closegraph();
    close_working_copy();
    normvideo();
    clrscr();
    if (discarding)
        discard_history();
    else
        keep_history();
    dos::unlink(SCRATCH_FILE);
    remove_structure_file();
    // After a save the working copy is the saved file: nothing is left to
    // delete, and that is a normal end too.
    if (dos::unlink(WORKING_COPY) == 0 || errno == ENOENT) return 0;
    return 255;
}

// After a save the working copy is made again before any command that needs it.
void on_working_copy(void (*command)()) {
    if (ensure_working_copy()) command();
}

// What an editor that died left is kept before the new working copy is
// made over its own.
void start_folder_history() {
    std::string refusal;
    if (!start_history(&refusal)) keldar_fatal(1, "%s", refusal.c_str());
    // A fatal error, the key script running out among them, keeps the work.
    set_fatal_end_handler(keep_history);
}

// Once the recording is taken, or none is named: what earlier runs left can go.
void tidy_folder() {
    dos::remove_own_leftovers();
    tidy_history();
}

// Where the editor works when it could not work where it was started; it
// stays on the status line until something else is written there.
void show_folder_note(const std::string& note) {
    if (note.empty()) return;
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, note.c_str());
}

// The keys that move a zoomed view do nothing at all while the whole
// recording is shown, as in the DOS program.
void on_zoomed_view(void (*command)()) {
    if (shown_span.zoomed) on_working_copy(command);
}

// The mouse on the main screen. A click there means nothing: only marking
// places things where it clicks.
void mouse_command(const mouse_action& action) {
    switch (action.kind) {
        case mouse_action::wheel:
            if ((action.notches > 0 || shown_span.zoomed) && ensure_working_copy())
                zoom_view_at(action.notches, action.x);
            break;
        case mouse_action::right_drag:
            if (shown_span.zoomed && ensure_working_copy()) drag_view(action.x, action.to_x);
            break;
        case mouse_action::drag:
            if (on_waveform(action) && ensure_working_copy()) cut_dragged(action.x, action.to_x);
            break;
        case mouse_action::click: break;
    }
}

void quit_from_outside() {
    // A reverse or filter cut short here would leave a clip file whose
    // header does not match it.
    discard_unfinished_pass();
    std::exit(shut_down(false));
}

// One key, one command, until Q; returns the exit status.
int command_loop() {
    done = 0;
    while (done == 0) {
        show_title();
        int extended = 0;
        mouse_action mouse;
        const int read = getch_or_mouse(&mouse);
        if (read == MOUSE_INPUT) {
            mouse_command(mouse);
            continue;
        }
        int key = std::toupper(read) & 0xff;
        switch (key) {
            case KEY_EXTENDED: extended = getch(); break;
            case 'H': on_working_copy([] { play(WORKING_COPY); }); break;
            case ' ': on_working_copy([] { hear(hearing::from_marker, marked_position(mark::start)); }); break;
            case 'V': on_working_copy([] { hear(hearing::view, marked_position(mark::start)); }); break;
            case 'R': on_working_copy(reversefile); break;
            case 'F': on_working_copy(filter); break;
            case 'E': on_working_copy(effects); break;
            case 'I': on_working_copy(show_info); break;
            case 'O': on_working_copy(hear_loop); break;
            case 'M': on_working_copy(change_sampling); break;
            case 'N': on_working_copy(resample_recording); break;
            case 'C': on_working_copy(cut); break;
            case 'P': on_working_copy(paste); break;
            case 'S': on_working_copy(savefile); break;
            case 'L': loadfile(); break;
            case KEY_CTRL_Z: on_working_copy(undo_change); break;
            case KEY_CTRL_Y: on_working_copy(redo_change); break;
            case KEY_CTRL_R: on_working_copy(recover_kept); break;
            case 'D': directory(); break;
            case 'Q': done = 1; break;
            case '+': on_working_copy([] { zoom_view(true); }); break;
            case '-': on_zoomed_view([] { zoom_view(false); }); break;
            case '=': on_zoomed_view(show_whole_recording); break;
            default: break;
        }
        if (extended == KEY_F1) show_menu();
        if (extended == KEY_F2) show_more_keys();
        switch (extended) {
            case KEY_LEFT: on_zoomed_view([] { scroll_view(scroll_step::eighth_back); }); break;
            case KEY_RIGHT: on_zoomed_view([] { scroll_view(scroll_step::eighth_on); }); break;
            case KEY_PGUP: on_zoomed_view([] { scroll_view(scroll_step::view_back); }); break;
            case KEY_PGDN: on_zoomed_view([] { scroll_view(scroll_step::view_on); }); break;
            case KEY_HOME: on_zoomed_view([] { scroll_view(scroll_step::to_start); }); break;
            case KEY_END: on_zoomed_view([] { scroll_view(scroll_step::to_end); }); break;
            default: break;
        }
    }
    batch_report_quit();
    return shut_down(true);
}

// What start-up works from: the command line, then the folder it settles in.
struct start_up {
    bool names_file = false;  // a file was named, even by an empty argument
    bool desktop = false;     // started from the desktop, where no terminal shows a message
    // From the desktop without a file it asks for one; from a terminal a
    // missing name gets the usage text.
    bool asks_for_file = false;
    // The file's name as typed; once the folder is settled, one that still
    // reaches that file from there.
    std::string typed_name;
    std::string folder_note;  // why the editor works where it does; "" where it was started
};

// Reads the command line into `start`, setting the switches' values. Returns
// an exit status where the command line is answered at once: --help,
// --version, or a missing name with no screen to ask for one.
std::optional<int> read_command_line(int argc, char** argv, start_up* start) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(help_intro, stdout);
        std::fputs(more_keys_text().c_str(), stdout);
        std::fputs(help_end, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("keldar %s\n", KELDAR_VERSION);
        return 0;
    }
    // Without a screen the usage text is still the answer to a missing name.
    std::string no_screen;
    if (argc < 2 && !display_open(&no_screen)) {
        print_usage();
        return 1;
    }
    start->names_file = argc > 1;
    start->desktop = display_desktop_session();
    start->asks_for_file = !start->names_file && start->desktop;
    start->typed_name = first;
    if (argc > 2) parse_switch(argv[2]);
    if (argc > 3) parse_switch(argv[3]);
    if (argc > 4) parse_switch(argv[4], true);
    return std::nullopt;
}

// Settles where the editor works and holds that folder against a second
// editor, or ends the run. From the desktop it works in the home folder
// when no file is named, and in a folder of its own for one it cannot write.
void hold_folder(start_up* start) {
    if (start->asks_for_file) change_to_home_folder();
    if (start->desktop) start->folder_note = leave_unwritable_folder(&start->typed_name);

    // Before anything is drawn or made, so that a run that cannot be
    // replayed leaves nothing behind.
    keyscript_check_environment();
    // Editors in one folder would share its working copy: the first one
    // holds the folder, and any other leaves before it touches a file.
    std::string holder;
    switch (dos::lock_current_folder(&holder)) {
        case dos::folder_lock::held: break;
        case dos::folder_lock::held_elsewhere:
            keldar_fatal(1, "another editor is working in this folder%s",
                         holder.empty() ? "" : (" (" + holder + ")").c_str());
        case dos::folder_lock::impossible:
            keldar_fatal(1,
                         "cannot lock this folder or make a lock file in it (%s): a second editor could not be "
                         "kept out",
                         std::strerror(errno));
    }
    // From a terminal, a folder that cannot be written would end the run
    // later with the DOS program's misleading "Memory full?".
    if (start->names_file && !start->desktop)
        if (const std::string reason = unwritable_folder_reason(); !reason.empty())
            keldar_fatal(1,
                         "cannot work in %s (the editor keeps its working copy beside the recording; start it in a "
                         "folder you can write, or from the desktop)",
                         reason.c_str());
}

// The screen, with the signals the editor answers. False when there is
// nothing to edit: the usage text is shown then.
bool open_screen(const start_up& start) {
    // A quit asked for before the command loop is carried out at its first key.
    console_install_signal_handlers();
    // A file-size limit shows as a write that falls short, as a full disk did.
    std::signal(SIGXFSZ, SIG_IGN);
    init_windows(EGA, EGAHI);
    stdscr.text_color = YELLOW;
    stdscr.fill_color = BLUE;
    stdscr.fill_style = SOLID_FILL;

    if (!start.names_file && !start.asks_for_file) {
        closegraph();
        print_usage();
        return false;
    }
    if (!keys_can_arrive())
        keldar_fatal(3, "no key can arrive: a headless run (KELDAR_VIDEO=headless) takes its keys from KELDAR_KEYS");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    return true;
}

// A desktop start without a file: the main screen without a recording, and
// Load asks for one.
void start_without_file(const std::string& folder_note) {
    start_folder_history();
    tidy_folder();
    console_set_quit_handler(quit_from_outside);
    draw_screen_without_recording();
    show_folder_note(folder_note);
    loadfile();
}

// Makes the named file the one being edited and admits it as the recording,
// or ends the run saying why not.
admitted_file admit_named_file(const file_names& names) {
    filename = names.dos;
    admitted_file admitted = admit_file(names.opened, names.shown, taken_as::recording);
    admit_at_fitting_rate(&admitted, names.opened, names.shown);
    switch (admitted.verdict) {
        case admission::unopened:
            fatal(1, "\n\rCould not find %s\n\rEnter the correct full name again.\n\r",
                  upper_case_utf8(names.typed).c_str());
        case admission::not_voice_file:
            keldar_fatal(1, "%s is not a voice file: it holds %d bytes, fewer than the %d of a header",
                         upper_case_utf8(names.looked_up).c_str(), static_cast<int>(admitted.size), HEADER_SIZE);
        case admission::editor_file:
            keldar_fatal(1, "%s is a file the editor writes and deletes: copy the recording to another name first",
                         admitted.own_file);
        case admission::refused: keldar_fatal(1, "%s", dos::linux_name(admitted.message).c_str());
        case admission::unreadable:
        case admission::as_it_is:
        case admission::converted: break;
    }
    return admitted;
}

// The working copy made from the admitted file `source` and opened, with
// what earlier runs left kept or tidied away; ends the run when it cannot.
void make_working_copy(admitted_file& admitted, const std::string& source) {
    start_folder_history();
    // A copy that fails shows as a working copy that cannot be opened, even
    // when a KDSUB.VOC left from an earlier run is still there to open.
    if (make_editable_copy(admitted, source.c_str(), WORKING_COPY)) open_working_copy();
    if (!main_fptr) fatal(1, "\n\rCould not find KDSUB.VOC\n\rMemory full?\n\r");
    tidy_folder();
    console_set_quit_handler(quit_from_outside);
}

// The main screen of the recording, its notes, and the offer of a recording
// an earlier run kept.
void draw_first_screen(admitted_file& admitted, const std::string& folder_note) {
    set_recording_structure(std::move(admitted.structure));
    draw_sound();
    remember_opened_rate(admitted.rate_hz);
    remember_opened_file(admitted.format, admitted.verdict == admission::converted ? admitted.message : "");
    // Keys typed during the first drawing go, as they always did; one that
    // ends the note is acted on.
    while (kbhit()) getch();
    if (admitted.verdict == admission::converted) show_conversion_note(admitted.message);
    show_folder_note(folder_note);
    offer_kept_recording();
}

// What a batch's --dry-run says of the admitted file: how it is taken in.
std::string admission_note(const admitted_file& admitted, const file_names& names) {
    if (admitted.verdict == admission::converted) {
        const std::string named = names.shown + ": ";
        return admitted.message.starts_with(named) ? admitted.message.substr(named.size()) : admitted.message;
    }
    char head[voc::identification.size()];
    const bool voice = admitted.stream && fseeko(admitted.stream, 0, SEEK_SET) == 0 &&
                       std::fread(head, 1, sizeof head, admitted.stream) == sizeof head &&
                       voc::identification == std::string_view(head, sizeof head);
    return voice ? "a voice file of one block, taken as it is" : "no sound file the editor knows, taken byte for byte";
}

// The session, once the command line is read: to the exit status of its end.
int edit(start_up& start) {
    hold_folder(&start);
    if (!open_screen(start)) return 1;
    if (start.asks_for_file) {
        start_without_file(start.folder_note);
        return command_loop();
    }
    refuse_unusable_switches();
    const file_names names = names_of(start.typed_name);
    admitted_file admitted = admit_named_file(names);
    const std::string note = batch_admission_only() ? admission_note(admitted, names) : "";
    make_working_copy(admitted, names.opened);
    // A batch's dry run stops once its file is taken in as a run takes it.
    if (batch_admission_only()) batch_report_admitted(note);
    batch_report_start(has_unsaved_work);
    draw_first_screen(admitted, start.folder_note);
    return command_loop();
}

// A batch's run: `keldar FILE` for one of its files, without switches.
int edit_file(const std::string& name) {
    // The user's files are only read: what a run leaves unsaved goes with it.
    keep_unsaved_work_at_ends(false);
    start_up start;
    start.names_file = true;
    start.typed_name = name;
    return edit(start);
}

}  // namespace

int keldar_main(int argc, char** argv) {
    console_connect_display();
    if (argc > 1 && std::string(argv[1]) == BATCH_OPTION)
        return batch_main(std::vector<std::string>(argv + 2, argv + argc), edit_file);
    start_up start;
    if (const std::optional<int> answered = read_command_line(argc, argv, &start)) return *answered;
    return edit(start);
}
