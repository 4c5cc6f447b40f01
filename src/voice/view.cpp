#include "voice/view.h"

#include "platform/graphics.h"
#include "platform/numeric.h"

sound_view shown_view;

sound_view whole_view(int64_t file_size, float samples_per_step) {
    sound_view view{.first_sample = 0, .columns_per_step = 0.0f, .samples_per_step = samples_per_step};
    if (file_size > 0)
        view.columns_per_step =
            static_cast<float>(static_cast<double>(getmaxx()) / static_cast<double>(file_size) * samples_per_step);
    return view;
}

int32_t column_position(const sound_view& view, int column) {
    return trunc_saturate<int32_t>(static_cast<double>(view.first_sample) +
                                   static_cast<double>(column) / static_cast<double>(view.columns_per_step) *
                                       static_cast<double>(view.samples_per_step));
}

double position_column(const sound_view& view, int64_t position) {
    return static_cast<double>(position - view.first_sample) * static_cast<double>(view.columns_per_step) /
           static_cast<double>(view.samples_per_step);
}
