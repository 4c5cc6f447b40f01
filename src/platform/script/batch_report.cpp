#include "platform/script/batch_report.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "names/utf8.h"
#include "platform/base/cp437.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/script/keyscript.h"

namespace {

int report_to = -1;
bool admission_only = false;
bool (*has_unsaved_changes)() = nullptr;
// The question waiting for Y or N; empty when none is.
std::string question;
// What has been drawn since the bells of a status-line error.
std::string error_text;

// The DOS program rang three bells before each error it showed.
constexpr int ERROR_BELLS = 3;

// The screen's codes as text, without the blanks that pad a message.
std::string shown(const std::string& codes) {
    std::string text;
    for (const char code : codes)
        if (const char32_t character = cp437_characters[static_cast<unsigned char>(code)]) append_utf8(text, character);
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Without a whole report the batch counts the run as failed.
void write_report(const char* end, const std::string& text) {
    const bool unsaved = has_unsaved_changes && has_unsaved_changes();
    std::string report = std::string(end) + "\n" + (unsaved ? "unsaved" : "saved") + "\n" + text + "\n";
    for (const std::string& file : dos::deferred_flushes()) report += "flush " + file + "\n";
    for (std::size_t written = 0; written < report.size();) {
        const ssize_t wrote = ::write(report_to, report.data() + written, report.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        written += static_cast<std::size_t>(wrote);
    }
}

// Nothing of the run is kept: its folder goes with the batch's.
[[noreturn]] void end_failed(const std::string& text, int status) {
    write_report("failed", text);
    std::exit(status);
}

void note_text(const char* text) {
    if (console_bells_since_key() >= ERROR_BELLS)
        error_text += text;
    else
        error_text.clear();
}

bool answers(const script_step& step) {
    if (step.kind != script_step::key || step.codes.size() != 1) return false;
    const int key = std::toupper(step.codes[0]);
    return key == 'Y' || key == 'N';
}

void watch(const script_step* next) {
    if (!next) end_failed(question.empty() ? "the key script has run out" : shown(question), 3);
    if (console_bells_since_key() >= ERROR_BELLS) end_failed(shown(error_text), 1);
    if (!question.empty() && !answers(*next)) end_failed(shown(question), 1);
}

}  // namespace

void batch_report_to(int descriptor, bool only_admission) {
    report_to = descriptor;
    admission_only = only_admission;
}

bool batch_reporting() { return report_to >= 0; }

bool batch_admission_only() { return batch_reporting() && admission_only; }

void batch_report_start(bool (*unsaved)()) {
    if (!batch_reporting()) return;
    has_unsaved_changes = unsaved;
    graphics_set_text_observer(note_text);
    keyscript_set_watch(watch);
}

void batch_report_asking(const std::string& asked) {
    if (batch_reporting()) question = asked;
}

void batch_report_quit() {
    if (batch_reporting()) write_report("done", "");
}

void batch_report_admitted(const std::string& note) {
    write_report("admitted", shown(note));
    std::exit(0);
}
