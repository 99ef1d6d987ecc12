#pragma once

// Helpers of the device link tests: the main form started as the program starts it, frames
// built with the simulator's encoder, and the treatment file read back key by key.

#include "console/Main.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "tests/support/TestUtil.h"
#include "tools/devsim/DeviceFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace LinkTest {

// The main form in the test's working directory, with an application object of its own so
// that nothing carries over between tests.
class TConsole
{
public:
    TConsole()
    {
        FSaved = Application;
        FOwn = std::make_unique<TApplication>(nullptr);
        FOwn->Hooks() = FSaved->Hooks();
        Application = FOwn.get();
        SetTestScreenSize(1024, 768);
    }

    ~TConsole()
    {
        FOwn.reset(); // frees the form
        Form1 = nullptr;
        Application = FSaved;
        SetTestScreenSize(0, 0);
    }

    TForm1* Start()
    {
        Application->CreateForm(Form1);
        return Form1;
    }

    // No port scan and no watchdog behind the test's back: the test drives them itself.
    TForm1* StartQuiet()
    {
        Start();
        for (TTimer* Timer : {Form1->Timer7, Form1->Timer8, Form1->Timer13, Form1->Timer15})
            Timer->SetEnabled(false);
        return Form1;
    }

private:
    TApplication* FSaved = nullptr;
    std::unique_ptr<TApplication> FOwn;
};

inline std::string FrameBytes(const Devsim::TDeviceState& State)
{
    const auto Frame = Devsim::EncodeFrame(State);
    return std::string(Frame.begin(), Frame.end());
}

inline void Feed(const std::string& Bytes)
{
    Form1->HandleDeviceBytes(Bytes.data(), static_cast<int>(Bytes.size()));
}

inline void Feed(const Devsim::TDeviceState& State)
{
    Feed(FrameBytes(State));
}

// One second of the device's clock.
inline void Tick(Devsim::TDeviceState& State)
{
    State.Tick = !State.Tick;
    Feed(State);
}

// The sections of an INI text in file order, each with its keys and values in file order.
typedef std::vector<std::pair<std::string, std::string>> TKeys;
typedef std::vector<std::pair<std::string, TKeys>> TSections;

inline TSections ReadSections(const std::string& Path)
{
    TSections Sections;
    std::istringstream Text(TestUtil::ReadFile(Path));
    std::string Line;
    while (std::getline(Text, Line)) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line.size() > 1 && Line.front() == '[' && Line.back() == ']')
            Sections.push_back({Line.substr(1, Line.size() - 2), {}});
        else if (const auto Equals = Line.find('=');
                 Equals != std::string::npos && !Sections.empty())
            Sections.back().second.push_back({Line.substr(0, Equals), Line.substr(Equals + 1)});
    }
    return Sections;
}

inline std::vector<std::string> KeyNames(const TKeys& Keys)
{
    std::vector<std::string> Names;
    for (const auto& [Name, Value] : Keys)
        Names.push_back(Name);
    return Names;
}

inline std::string Value(const TKeys& Keys, const std::string& Name)
{
    for (const auto& [Key, Text] : Keys)
        if (Key == Name)
            return Text;
    return "<missing>";
}

inline std::vector<std::string> CommaItems(const std::string& Text)
{
    std::vector<std::string> Items;
    std::istringstream In(Text);
    for (std::string Item; std::getline(In, Item, ',');)
        Items.push_back(Item);
    return Items;
}

inline const char* const TreatmentFile = "data/dane_000.ini";

// The shipped settings and language files in the working directory, with konf.ini choosing
// Language (any name; one not offered leaves the form Polish and untranslated).
inline void InstallLanguages(const std::string& Language)
{
    for (const char* Name : {"setup.ini", "polski.lng", "english.lng"})
        TestUtil::WriteFile(Name, TestUtil::ReadFile(TestUtil::SourceDir() + "/resources/" + Name));
    TestUtil::WriteFile("konf.ini", "[Setup]\r\nLanguage=" + Language + "\r\n");
}

} // namespace LinkTest
