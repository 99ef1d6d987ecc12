// fuzz-links: platform
// Any bytes as a form design: the parser either gives a tree or raises EFormDesignError
// naming the file and a line inside the text; it never crashes or raises anything else.

#include "platform/FormDesign.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int CountLines(const std::string& Text)
{
    int Lines = 1;
    for (const char C : Text)
        Lines += C == '\n';
    return Lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    try {
        const TDesignObject Root = ParseDesign(AnsiString(Text), "Fuzz.form");
        if (Root.Line < 1 || Root.Line > CountLines(Text))
            std::abort();
    } catch (const EFormDesignError& E) {
        const std::string Message = E.Message().StdString();
        if (Message.rfind("Fuzz.form:", 0) != 0) {
            std::fprintf(stderr, "error without file name: %s\n", Message.c_str());
            std::abort();
        }
        const int Line = std::atoi(Message.c_str() + 10);
        if (Line < 1 || Line > CountLines(Text)) {
            std::fprintf(stderr, "line outside the text: %s\n", Message.c_str());
            std::abort();
        }
    }
    return 0;
}
