// Runs the fuzz target over files and folders of files, the way libFuzzer
// runs a corpus once, for builds without libFuzzer: the seeds and any
// input a fuzzing run found then run under every compiler and sanitizer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

void run_one(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(content.data(), content.size());
}

}  // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path given = argv[i];
        if (fs::is_directory(given)) {
            for (const auto& entry : fs::recursive_directory_iterator(given))
                if (entry.is_regular_file()) run_one(entry.path()), ++inputs;
        } else {
            run_one(given);
            ++inputs;
        }
    }
    std::printf("%d inputs read\n", inputs);
    // No input at all means the corpus was not where it should be.
    return inputs > 0 ? 0 : 1;
}
