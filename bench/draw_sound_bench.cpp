// The main screen drawn from a working copy of 16 M samples, the largest
// one block holds, as after every edit.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/draw_sound.h"

namespace {

constexpr uint32_t SAMPLES = 16000000;

// Pink-ish noise, as a recording has: a sum of random walks at octave rates.
std::vector<uint8_t> noise_recording() {
    static const char ident[] = "Creative Voice File\x1a";
    std::vector<uint8_t> file(ident, ident + 20);
    file.reserve(32 + SAMPLES + 1);
    const uint32_t length = SAMPLES + 2;
    for (uint32_t header_byte : {26u, 0u, 0x0au, 0x01u, 0x29u, 0x11u, 1u, length & 0xff, (length >> 8) & 0xff,
                                 (length >> 16) & 0xff, 165u, 0u})
        file.push_back(static_cast<uint8_t>(header_byte));
    std::mt19937 random(1);
    std::uniform_int_distribution<int> offset(-8, 8);
    int octave[8] = {};
    for (uint32_t i = 0; i < SAMPLES; ++i) {
        int sum = 0;
        for (int o = 0; o < 8; ++o) {
            if (i % (1u << o) == 0) octave[o] = offset(random);
            sum += octave[o];
        }
        file.push_back(static_cast<uint8_t>(std::clamp(128 + sum, 1, 255)));
    }
    file.push_back(0);
    return file;
}

// A folder holding KDSUB.VOC as the program's current folder, headless
// graphics, and the working copy open as main_fptr.
class working_copy {
public:
    working_copy() {
        char pattern[] = "/tmp/keldar-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::filesystem::current_path(folder_);
        const std::vector<uint8_t> file = noise_recording();
        FILE* out = std::fopen("KDSUB.VOC", "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        setenv("KELDAR_VIDEO", "headless", 1);
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        main_fptr = dos::fopen("KDSUB.VOC", "rb+");
        filename = "BIG.VOC";
    }
    ~working_copy() {
        dos::fclose(main_fptr);
        closegraph();
        std::filesystem::remove_all(folder_);
    }

private:
    std::string folder_;
};

void draw_at_accuracy(benchmark::State& state, float samples_per_step) {
    static working_copy copy;
    accuracy = samples_per_step;
    for (auto _ : state) {
        std::fseek(main_fptr, 0, SEEK_SET);
        draw_sound();
    }
    state.SetItemsProcessed(state.iterations() * SAMPLES);
}

void BM_DrawSoundEverySample(benchmark::State& state) { draw_at_accuracy(state, 1.0f); }
void BM_DrawSoundDefaultAccuracy(benchmark::State& state) { draw_at_accuracy(state, 10.0f); }

}  // namespace

BENCHMARK(BM_DrawSoundEverySample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSoundDefaultAccuracy)->Unit(benchmark::kMillisecond);
