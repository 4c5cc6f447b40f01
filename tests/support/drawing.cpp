#include "support/drawing.h"

#include <cstdlib>

#include "command/globals.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"

void drawing_test::SetUp() {
    setenv("KELDAR_VIDEO", "headless", 1);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
}

void drawing_test::TearDown() {
    close_working_copy();
    console_flush_keys();
    closegraph();
}

void drawing_test::close_working_copy() {
    if (main_fptr) dos::fclose(main_fptr);
    main_fptr = nullptr;
}

void drawing_test::open_working_copy(const bytes& content) {
    close_working_copy();
    write_bytes(dir / "KDSUB.VOC", content);
    main_fptr = dos::fopen("KDSUB.VOC", "rb+");
    ASSERT_NE(main_fptr, nullptr);
}
