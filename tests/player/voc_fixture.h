// Small voice files built in code, block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vplay_test {

using bytes = std::vector<uint8_t>;

class voc_file {
public:
    // The 26-byte file header; `first_block` is the offset it records.
    explicit voc_file(uint16_t first_block = 26) {
        const char id[] = "Creative Voice File\x1a";
        data_.assign(id, id + 20);
        put16(first_block);
        put16(0x010a);
        put16(0x1129);
    }

    // Any block: the type, the 24-bit length of `body`, the body.
    voc_file& block(uint8_t type, const bytes& body) { return block_declaring(type, body, body.size()); }
    // A block whose stated length need not be its real one.
    voc_file& block_declaring(uint8_t type, const bytes& body, uint32_t length) {
        data_.push_back(type);
        put24(length);
        data_.insert(data_.end(), body.begin(), body.end());
        return *this;
    }
    voc_file& sound(uint8_t time_constant, const bytes& samples, uint8_t packing = 0) {
        return block(1, join({time_constant, packing}, samples));
    }
    voc_file& continuation(const bytes& samples) { return block(2, samples); }
    voc_file& silence(uint32_t frames, uint8_t time_constant) {
        return block(3, {uint8_t((frames - 1) & 0xff), uint8_t((frames - 1) >> 8), time_constant});
    }
    voc_file& marker(uint16_t value) { return block(4, {uint8_t(value & 0xff), uint8_t(value >> 8)}); }
    voc_file& text(const std::string& text) {
        bytes body(text.begin(), text.end());
        body.push_back(0);
        return block(5, body);
    }
    voc_file& repeat(uint16_t count) { return block(6, {uint8_t(count & 0xff), uint8_t(count >> 8)}); }
    voc_file& repeat_end() { return block(7, {}); }
    voc_file& extended(uint16_t time_constant, uint8_t packing, uint8_t mode) {
        return block(8, {uint8_t(time_constant & 0xff), uint8_t(time_constant >> 8), packing, mode});
    }
    voc_file& typed_sound(uint32_t rate_hz, uint8_t bits, uint8_t channels, uint16_t codec, const bytes& samples) {
        bytes head{uint8_t(rate_hz), uint8_t(rate_hz >> 8), uint8_t(rate_hz >> 16), uint8_t(rate_hz >> 24),
                   bits,         channels,          uint8_t(codec),     uint8_t(codec >> 8),
                   0,            0,                 0,                  0};
        return block(9, join(head, samples));
    }
    // A type 9 block of PCM as sox writes it: its length stated as
    // (samples + 2) x bytes a sample, 12 - 2 x bytes a sample short, and of
    // that only the low 24 bits, which is all a block header holds.
    voc_file& sox_typed_sound(uint32_t rate_hz, uint8_t bits, uint8_t channels, const bytes& samples) {
        const std::size_t sample_bytes = bits / 8;
        const uint16_t codec = bits == 16 ? 4 : 0;
        bytes head{uint8_t(rate_hz), uint8_t(rate_hz >> 8), uint8_t(rate_hz >> 16), uint8_t(rate_hz >> 24),
                   bits,         channels,          uint8_t(codec),     uint8_t(codec >> 8),
                   0,            0,                 0,                  0};
        return block_declaring(9, join(head, samples),
                               static_cast<uint32_t>((samples.size() / sample_bytes + 2) * sample_bytes));
    }
    voc_file& raw(const bytes& tail) {
        data_.insert(data_.end(), tail.begin(), tail.end());
        return *this;
    }
    voc_file& end() { return raw({0}); }

    const bytes& data() const { return data_; }
    operator const bytes&() const { return data_; }

private:
    static bytes join(const bytes& a, const bytes& b) {
        bytes joined = a;
        joined.insert(joined.end(), b.begin(), b.end());
        return joined;
    }
    void put16(uint32_t v) { raw({uint8_t(v), uint8_t(v >> 8)}); }
    void put24(uint32_t v) { raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}); }

    bytes data_;
};

// 16-bit samples as little-endian bytes, the layout of type 9 data.
inline bytes le16_bytes(std::initializer_list<int16_t> samples) {
    bytes out;
    for (int16_t s : samples) {
        out.push_back(uint8_t(uint16_t(s) & 0xff));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

}  // namespace vplay_test
