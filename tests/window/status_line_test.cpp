// The one-key waits of the status line, fed from a key script on the
// in-memory screen: a function or cursor key is taken whole, and nothing of
// it is left for whoever reads the next key.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "support/screen.h"
#include "window/status_line.h"

namespace {

class StatusLine : public headless_screen_test {};

struct whole_key_case {
    const char* what;
    const char* keys;  // the key read, then x pressed with it
    int first_code;
};

// Up's second code is H, Down's P, Right's M, F1's ';' and Insert's R:
// each would be a command of its own if it were left behind.
const whole_key_case whole_key_cases[] = {
    {"a letter", "y{~}x", 'y'},
    {"a capital", "N{~}x", 'N'},
    {"Enter", "{ENTER}{~}x", 13},
    {"up arrow", "{UP}{~}x", 0},
    {"down arrow", "{DOWN}{~}x", 0},
    {"right arrow", "{RIGHT}{~}x", 0},
    {"F1", "{F1}{~}x", 0},
    {"F12", "{F12}{~}x", 0},
    {"Insert", "{INS}{~}x", 0},
};

TEST_F(StatusLine, AWholeKeyIsReadAndItsFirstCodeReturned) {
    for (const auto& c : whole_key_cases) {
        press(c.keys);
        EXPECT_EQ(read_whole_key(), c.first_code) << c.what;
        EXPECT_TRUE(kbhit()) << c.what;
        EXPECT_EQ(getch(), 'x') << c.what;
        EXPECT_FALSE(kbhit()) << c.what;
    }
}

TEST_F(StatusLine, WaitingForAKeyLeavesNothingOfIt) {
    for (const auto& c : whole_key_cases) {
        press(c.keys);
        wait_for_whole_key();
        EXPECT_EQ(getch(), 'x') << c.what;
        EXPECT_FALSE(kbhit()) << c.what;
    }
}

}  // namespace
