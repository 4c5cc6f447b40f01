/*
 * Checks that dos::printf writes a text of thousands of characters whole, control characters
 * included, and returns its length in bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"

namespace {

TEST(DosPrintf, WritesTheWholeFormattedTextWhateverItsLength) {
    const std::string long_text(5000, 'x');
    testing::internal::CaptureStdout();
    int length = dos::printf("\a%s|%d|\n\r", long_text.c_str(), -42);
    std::string written = testing::internal::GetCapturedStdout();
    EXPECT_EQ(written, "\a" + long_text + "|-42|\n\r");
    EXPECT_EQ(length, static_cast<int>(written.size()));
}

}  // namespace
