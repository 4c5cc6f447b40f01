// Drawing in this process: a headless screen and a working copy in a folder
// of their own.
#pragma once

#include <gtest/gtest.h>

#include "support/run.h"
#include "support/screen.h"

class drawing_test : public headless_screen_test {
protected:
    // The working copy closed, then as any headless screen test.
    void TearDown() override;

    // Writes KDSUB.VOC and opens it as main_fptr, at offset 0.
    void open_working_copy(const bytes& content);

    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};
