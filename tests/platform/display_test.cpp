/*
 * Checks which backend the display opens for given environment settings, and what it then passes
 * on to that backend. One test walks a table of settings through display_open; the others register
 * a backend that writes each call into a shared record, open it by name and compare the record.
 * The open display belongs to the whole process, so each test closes it before it sets the
 * environment.
 */
#include "platform/display/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets or removes an environment variable for the life of the object.
class scoped_env {
public:
    // The old value is copied before anything is changed, because setenv and unsetenv may
    // invalidate the string getenv returned. A missing value removes the variable, which is not
    // the same as setting it to an empty one.
    scoped_env(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~scoped_env() {
        // A variable that was not set before is removed again, not left behind empty.
        if (previous_) setenv(name_, previous_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> previous_;
};

struct choice_case {
    std::optional<std::string> video;
    std::optional<std::string> keys;
    bool opens;
    bool headless;
    // A part that the reason must contain, not the whole message.
    const char* reason_part;
};

// With KELDAR_VIDEO unset, KELDAR_KEYS decides: "q" opens headless, while leaving it unset asks
// for a window and fails. A name that asks for a window is not overruled by a key script, so "sdl"
// with "q" fails as well.
const choice_case choices[] = {
    {"headless", std::nullopt, true, true, ""},
    {"headless", "q", true, true, ""},
    {std::nullopt, "q", true, true, ""},
    {std::nullopt, "", true, true, ""},
    {"", "q", true, true, ""},
    {std::nullopt, std::nullopt, false, true, "no window backend in this build"},
    {"sdl", "q", false, true, "no window backend in this build"},
    {"vga", std::nullopt, false, true, "\"vga\""},
};

TEST(DisplayChoice, TheBackendFollowsTheEnvironment) {
    for (const auto& row : choices) {
        display_close();
        scoped_env video("KELDAR_VIDEO", row.video);
        scoped_env keys("KELDAR_KEYS", row.keys);
        // A new string for each row keeps one row's message from satisfying the next.
        std::string reason;
        std::string label = row.video.value_or("(unset)") + " / " + row.keys.value_or("(unset)");
        EXPECT_EQ(display_open(&reason), row.opens) << label;
        EXPECT_EQ(display_is_headless(), row.headless) << label;
        EXPECT_NE(reason.find(row.reason_part), std::string::npos) << label << ": " << reason;
    }
    display_close();
}

// A backend that counts what is asked of it.
struct calls {
    int opens = 0, closes = 0, presents = 0, pumps = 0, waits = 0, bells = 0;
    std::vector<std::string> titles;
    bool refuse = false;
};
// This is global because the backend's functions are lambdas without captures and have no other
// way to reach their counters.
calls seen;

const display_backend counting_backend = {
    "counting",
    [](std::string* reason) {
        ++seen.opens;
        if (seen.refuse) *reason = "the screen is busy";
        return !seen.refuse;
    },
    [] { ++seen.closes; },
    [](const uint8_t*) { ++seen.presents; },
    [] { ++seen.pumps; },
    [](int) { ++seen.waits; },
    [] { ++seen.bells; },
    [](const char* title) { seen.titles.push_back(title); },
    nullptr,
    false,
};

TEST(DisplayChoice, ARegisteredBackendIsUsedByName) {
    display_close();
    display_register(&counting_backend);
    scoped_env video("KELDAR_VIDEO", "counting");
    // The record is cleared after display_close, so closing a backend that was still open is not
    // counted.
    seen = {};
    std::string reason;
    ASSERT_TRUE(display_open(&reason)) << reason;
    EXPECT_FALSE(display_is_headless());
    display_flush();
    display_flush();  // nothing new to show
    EXPECT_EQ(seen.presents, 1);
    display_wait(10);
    EXPECT_EQ(seen.waits, 1);
    EXPECT_EQ(seen.pumps, 1);  // what ended the wait reaches the keyboard at once
    display_bell();
    EXPECT_EQ(seen.bells, 1);
    display_close();
    EXPECT_EQ(seen.closes, 1);
    EXPECT_TRUE(display_is_headless());

    seen = {};
    // When the backend refuses, its own reason must reach the caller and the display must stay
    // headless.
    seen.refuse = true;
    EXPECT_FALSE(display_open(&reason));
    EXPECT_EQ(reason, "the screen is busy");
    EXPECT_TRUE(display_is_headless());
}

TEST(DisplayChoice, ATitleReachesTheWindowWhenItChanges) {
    display_close();
    display_register(&counting_backend);
    scoped_env video("KELDAR_VIDEO", "counting");
    seen = {};
    std::string reason;
    ASSERT_TRUE(display_open(&reason)) << reason;
    display_set_title("KELDAR \u2014 A.VOC");
    display_set_title("KELDAR \u2014 A.VOC");
    display_set_title("KELDAR \u2014 B.VOC");
    EXPECT_EQ(seen.titles, (std::vector<std::string>{"KELDAR \u2014 A.VOC", "KELDAR \u2014 B.VOC"}));
    // A window opened again starts with its own title, so the same one is set again.
    display_close();
    ASSERT_TRUE(display_open(&reason)) << reason;
    display_set_title("KELDAR \u2014 B.VOC");
    // Two titles came from the first window, where the repeated A.VOC was dropped, and one from
    // the second.
    EXPECT_EQ(seen.titles.size(), 3u);
    display_close();
}

}  // namespace
