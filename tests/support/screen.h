// The screen as tests see it: the framebuffer of a run in this process, or
// the PNG a scripted run wrote with {SHOT}.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using screen = std::vector<uint8_t>;

// A copy of the framebuffer, colour numbers row by row.
screen snapshot();

// The screen written by {SHOT}, as colour numbers row by row (-1 for a
// colour that is not one of the 16); empty when the file cannot be read.
std::vector<int> read_shot(const std::filesystem::path& file);

// A test with graphics on in this process, headless, on the defaults
// initgraph sets; afterwards no key script or waiting key is left for the
// next test, and graphics is off again.
class headless_screen_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Installs `script` as the keyboard, throwing away whatever was waiting.
void press(const std::string& script);
