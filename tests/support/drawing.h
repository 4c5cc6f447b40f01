// Drawing in this process: a headless screen and a working copy in a folder
// of their own.
#pragma once

#include <gtest/gtest.h>

#include "support/run.h"

class drawing_test : public ::testing::Test {
protected:
    // Graphics on, headless.
    void SetUp() override;
    // The working copy closed, waiting keys thrown away, graphics off.
    void TearDown() override;

    void close_working_copy();
    // Writes KDSUB.VOC and opens it as main_fptr, at offset 0.
    void open_working_copy(const bytes& content);

    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};
