// replaymain.cpp - main() that replays saved inputs through a fuzz target without libFuzzer, so the seed corpus
// (and every crash input added to it) runs as an ordinary test under the sanitizers of the test build.
//
// Each argument is a file or a folder; a folder's regular files are fed in name order, one call of
// LLVMFuzzerTestOneInput each. Every input gets a buffer of exactly its size, as libFuzzer gives it, so the
// address sanitizer reports a read past the end. The name of each input goes to stderr before it is fed, so a
// crash report follows the name of the input that caused it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The inputs an argument names: the file itself, or a folder's regular files sorted by name. Empty when the
// argument names neither (then the run fails: a misspelt corpus must not pass as an empty one).
std::vector<fs::path> inputsOf(const fs::path& argument) {
    std::error_code error;
    if (fs::is_regular_file(argument, error)) return {argument};
    std::vector<fs::path> files;
    if (!fs::is_directory(argument, error)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Reads a whole file; false when it cannot be read.
bool readFile(const fs::path& file, std::vector<char>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Feeds one input in a buffer of exactly its size.
void feed(const std::vector<char>& bytes) {
    const auto buffer = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    LLVMFuzzerTestOneInput(buffer.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder or input file>...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::vector<fs::path> inputs = inputsOf(argv[i]);
        if (inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[i]);
            return 1;
        }
        std::vector<char> bytes;
        for (const fs::path& input : inputs) {
            if (!readFile(input, bytes)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
                return 1;
            }
            std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
            feed(bytes);
            ++replayed;
        }
    }
    std::fprintf(stderr, "%zu inputs replayed\n", replayed);
    return 0;
}
