#include "support/drawing.h"

#include "platform/dos.h"
#include "state/globals.h"

void drawing_test::TearDown() {
    close_working_copy();
    headless_screen_test::TearDown();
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
