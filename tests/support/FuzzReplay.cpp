// Replays a fuzz target's corpus: every file of the folders given on the command line is fed
// to LLVMFuzzerTestOneInput once. A crash or sanitizer report fails the test.

#include "platform/TestHost.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    std::vector<std::filesystem::path> Inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path Folder(argv[i]);
        if (!std::filesystem::is_directory(Folder)) {
            std::fprintf(stderr, "no corpus folder %s\n", argv[i]);
            return 1;
        }
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
            if (Entry.is_regular_file())
                Inputs.push_back(Entry.path());
    }
    for (const auto& Input : Inputs) {
        std::ifstream In(Input, std::ios::binary);
        const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    }
    std::printf("%zu passed, 0 failed\n", Inputs.size());
    return Inputs.empty() ? 1 : 0;
}
