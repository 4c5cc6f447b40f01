/*
 * Replaces the open working copy on request and closes it before screen teardown.
 */
#include "support/drawing.h"

#include "voice/replace.h"

void drawing_test::TearDown() {
    close_working_copy();
    headless_screen_test::TearDown();
}

void drawing_test::open_working_copy(const bytes& content) {
    close_working_copy();
    write_bytes(dir / "KDSUB.VOC", content);
    // The :: reaches the global function; the bare name would find this member.
    ASSERT_TRUE(::open_working_copy());
}
