/*
 * Cuts the box off at the recording's last sample and passes the rest through sample_pass
 * unchanged.
 */
#include "edit/crop.h"

#include <algorithm>

#include "edit/clip_pass.h"
#include "platform/dos/dos.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"

void crop(int64_t start, int64_t end) {
    const int64_t last = std::min(end, samples_in(working_copy_size()) - 1);
    if (start > last) {
        dos::printf("\a");
        return;
    }
    // Both ends count: 100 to 199 gives 199 - 100 + 1 = 100 samples.
    sample_pass(start, last - start + 1, nullptr, "crop",
                "Error saving header area on crop...possible disk full condition.\n\n\r");
}
