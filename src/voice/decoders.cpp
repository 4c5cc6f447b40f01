#include "voice/decoders.h"

#include "voice/sound_file.h"

namespace {

// The readers a file may need, asked in this order; the first that knows
// its kind decides: voice files keep the editor's own reader.
constexpr sound_decoder DECODERS[] = {
    {voice_layout_of, convert_voice_stream},
    {sound_file_layout, convert_sound_stream},
};

// The decoder that knows the file's kind and what it makes of it; nullptr
// when none knows it.
const sound_decoder* deciding_decoder(FILE* file, uint64_t size, file_layout* layout) {
    for (const sound_decoder& decoder : DECODERS) {
        *layout = decoder.layout_of(file, size);
        if (*layout != file_layout::other_kind) return &decoder;
    }
    return nullptr;
}

}  // namespace

decoded_file decode_file(FILE* file, uint64_t size, const std::string& shown_name, double paste_rate_hz) {
    file_layout layout;
    const sound_decoder* decoder = deciding_decoder(file, size, &layout);
    if (!decoder || layout == file_layout::as_it_is) return {};
    return {.converted = true, .conversion = decoder->convert(file, size, shown_name, paste_rate_hz)};
}

bool taken_byte_for_byte(FILE* file, uint64_t size) {
    file_layout layout;
    return !deciding_decoder(file, size, &layout) || layout == file_layout::as_it_is;
}
