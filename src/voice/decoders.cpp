#include "voice/decoders.h"

#include "voice/sound_file.h"

namespace {

// The readers a file may need, asked in this order; the first that knows
// its kind decides: voice files keep the editor's own reader.
constexpr sound_decoder DECODERS[] = {
    {voice_layout_of, convert_voice_stream},
    {sound_file_layout, convert_sound_stream},
};

}  // namespace

decoded_file decode_file(FILE* file, uint64_t size, const std::string& shown_name, double paste_rate_hz) {
    for (const sound_decoder& decoder : DECODERS) {
        switch (decoder.layout_of(file, size)) {
            case file_layout::other_kind: break;
            case file_layout::as_it_is: return {};
            case file_layout::converted:
                return {.converted = true, .conversion = decoder.convert(file, size, shown_name, paste_rate_hz)};
        }
    }
    return {};
}
