// fuzz-links: kx platform
// Random texts loaded into every property kind through property storage: loading never raises
// and never crashes, and whatever a load leaves behind is stored as a text that loads back to
// the same text.

#include "kx/Kxprops.h"

#include "tests/support/PropertyProbe.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

// Texts keyed by section and item, as the storage's events read and write them.
typedef std::map<std::pair<std::string, std::string>, std::string> TValues;

// Points the storage's read, write and erase events at Values. Each later call points the same
// storage at another map, so every store below writes into a map of its own.
void Connect(TPropsStorage& Storage, TValues& Values)
{
    Storage.OnReadString = TReadStrEvent(
        [&Values](const AnsiString& Section, const AnsiString& Item, const AnsiString& Default) {
            const auto Found = Values.find({Section.StdString(), Item.StdString()});
            // An item the map lacks gives the caller's default, so a property whose line is
            // missing loads as if nothing had been stored for it.
            return Found == Values.end() ? Default : AnsiString(Found->second);
        });
    Storage.OnWriteString = TWriteStrEvent(
        [&Values](const AnsiString& Section, const AnsiString& Item, const AnsiString& Value) {
            Values[{Section.StdString(), Item.StdString()}] = Value.StdString();
        });
    Storage.OnEraseSection = TEraseSectEvent([&Values](const AnsiString& Section) {
        std::erase_if(Values, [&](const auto& Entry) { return Entry.first.first == Section.StdString(); });
    });
}

const char* const Keys[] = {
    "Probe1_Number", "Probe1_Big", "Probe1_Letter", "Probe1_Flag", "Probe1_Side",
    "Probe1_Ratio", "Probe1_Scale", "Probe1_Label", "Probe1_Corners", "Probe1_Value",
    "Probe1_Link", "Probe1_Limited",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TComponent Form(nullptr);
    Form.SetName("Form1");
    auto* Probe = new TPropertyProbe(&Form);
    Probe->SetName("Probe1");
    (new TPropertyProbe(&Form))->SetName("Other");
    TStringList Items;
    for (const char* Item : {"Probe1.Number", "Probe1.Big", "Probe1.Letter", "Probe1.Flag",
                             "Probe1.Side", "Probe1.Ratio", "Probe1.Scale", "Probe1.Label",
                             "Probe1.Corners", "Probe1.Value", "Probe1.Link", "Probe1.Limited",
                             "Probe1.Lines", "Probe1.Font"})
        Items.Add(Item);

    // Lines of the input are the texts: first the plain keys, then the list's and the font's.
    TValues Values;
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    std::size_t Start = 0;
    int Line = 0;
    // The test is <= so that the text after the last line end is still a line. "a\nb" gives "a"
    // and "b", "a\n" gives "a" and "", and an empty input gives one empty line for Probe1_Number.
    while (Start <= Input.size()) {
        const std::size_t End = std::min(Input.find('\n', Start), Input.size());
        const std::string Text = Input.substr(Start, End - Start);
        const int Count = sizeof Keys / sizeof Keys[0];
        if (Line < Count)
            Values[{"Form1", Keys[Line]}] = Text;
        else if (Line == Count)
            Values[{"Form1.Probe1_Lines", "Count"}] = Text;
        else if (Line < Count + 4)
            Values[{"Form1.Probe1_Lines", "Item" + std::to_string(Line - Count - 1)}] = Text;
        else if (Line < Count + 10) {
            static const char* const FontKeys[] = {"Size", "Height", "Name", "Color", "Style", "Pitch"};
            Values[{"Form1.Probe1_Font", FontKeys[Line - Count - 4]}] = Text;
        }
        ++Line;
        Start = End + 1;
    }

    TPropsStorage Storage;
    Storage.SetSection("Form1");
    Connect(Storage, Values);
    Storage.LoadObjectsProps(&Form, &Items);

    TValues First;
    // What the load left is stored into First, then loaded back from First and stored again into
    // Second, so the two stored maps must be equal.
    Connect(Storage, First);
    Storage.StoreObjectsProps(&Form, &Items);
    Storage.LoadObjectsProps(&Form, &Items);
    TValues Second;
    Connect(Storage, Second);
    Storage.StoreObjectsProps(&Form, &Items);
    if (First != Second) {
        // Second[Key] inserts an empty text for a key Second lacks, so a key that was not stored
        // again is printed as ''.
        for (const auto& [Key, Text] : First)
            if (Second[Key] != Text)
                std::fprintf(stderr, "%s/%s: '%s' came back as '%s'\n", Key.first.c_str(),
                             Key.second.c_str(), Text.c_str(), Second[Key].c_str());
        std::abort();
    }
    return 0;
}
