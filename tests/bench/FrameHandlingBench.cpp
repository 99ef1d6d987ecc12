// Frame handling of the console, offscreen, with a treatment being recorded:
// - FrameHandler: frames per second through the main form's whole handler, one delivery per
//   frame (the line at 9600 baud carries at most 160 frames a second: 960 bytes / 6);
// - FramesFromPort: the same through the serial port (a pseudo-terminal written as fast as it
//   takes bytes), the event thread and the hand-over to the main thread included;
// - TenFramesASecond: the process's CPU time while the device sends 10 frames a second and
//   the program's timers run, as a share of one core; NoDevice: the same without frames (the
//   watchdog and the other timers only); TenFramesASecondFastestPulse: 10 frames a second of
//   the waveform whose pulse view steps fastest, the trend graph running too.
//
//   build/<kind>/tests/bench/FrameHandlingBench

#include "components/Comm.h"
#include "console/Main.h"
#include "platform/Application.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "platform/Timer.h"
#include "tests/bench/DashboardBench.h"
#include "tools/devsim/DeviceFrame.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr double LineLimit = 960.0 / 6; // frames per second at 9600 baud, 8N1

double CpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec +
           (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// A frame of a running treatment in the 60 mA range; Step varies the current and the tick as
// a device does, so that every frame changes something on the dashboard.
std::string TreatmentFrame(int Step, int Minutes = 20, int Mode = 3)
{
    Devsim::TDeviceState State;
    State.Mode = Mode;
    State.HighRange = true;
    State.CurrentCode = static_cast<uint8_t>(14 + Step % 3);
    State.Tick = (Step / 10) % 2 != 0;
    State.SetMinutes = static_cast<uint8_t>(Minutes);
    const auto Frame = Devsim::EncodeFrame(State);
    return std::string(Frame.begin(), Frame.end());
}

void FrameHandler(benchmark::State& State)
{
    int Step = 0;
    for (auto _ : State) {
        const std::string Frame = TreatmentFrame(Step++);
        Form1->HandleDeviceBytes(Frame.data(), static_cast<int>(Frame.size()));
    }
    State.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["line_limit"] = LineLimit;
}

// A pseudo-terminal listed as the form's port; the master side plays the device.
class TLine
{
public:
    TLine()
    {
        int Slave = -1;
        char Name[128] = {};
        if (openpty(&FMaster, &Slave, Name, nullptr, nullptr) != 0)
            std::abort();
        close(Slave);
        Form1->PortComboBox->Items()->Add(Name);
        Form1->PortComboBox->SetItemIndex(Form1->PortComboBox->Items()->Count() - 1);
        Form1->PortComboBoxChange(Form1->PortComboBox);
        if (!Form1->Comm1->Enabled())
            std::abort();
    }
    ~TLine()
    {
        Form1->Comm1->Close();
        close(FMaster);
    }
    void Write(const std::string& Bytes)
    {
        size_t Done = 0;
        while (Done < Bytes.size()) {
            const ssize_t Written = write(FMaster, Bytes.data() + Done, Bytes.size() - Done);
            if (Written > 0)
                Done += static_cast<size_t>(Written);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

private:
    int FMaster = -1;
};

void FramesFromPort(benchmark::State& State)
{
    TLine Line;
    // Batches of 50 frames (300 bytes, well inside the port's input buffer); the last frame of
    // a batch carries a set time of its own, so the loop sees when the batch is through.
    constexpr int Batch = 50;
    int Step = 0;
    int Marker = 0;
    for (auto _ : State) {
        Marker = Marker >= 201 && Marker < 240 ? Marker + 1 : 201;
        std::string Bytes;
        for (int i = 1; i < Batch; ++i)
            Bytes += TreatmentFrame(Step++);
        Bytes += TreatmentFrame(Step++, Marker);
        Line.Write(Bytes);
        while (SetMinutes != Marker)
            Application->HandleMessage();
    }
    State.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(State.iterations()) * Batch, benchmark::Counter::kIsRate);
    State.counters["line_limit"] = LineLimit;
}

// CPU share of one core while the program runs FramesPerSecond frames a second (0: no device)
// for ten seconds.
// Mode 1 (NF) runs the pulse view's chain at its fastest: five 10 ms phases a period.
void RunWithDevice(benchmark::State& State, int FramesPerSecond, int Mode = 3)
{
    TLine Line;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const double CpuStart = CpuSeconds();
        std::atomic<bool> Stop{false};
        std::thread Device([&] {
            for (int i = 0; !Stop && FramesPerSecond > 0; ++i) {
                Line.Write(TreatmentFrame(i, 20, Mode));
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / FramesPerSecond));
            }
        });
        const auto End = Start + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < End)
            Application->HandleMessage();
        Stop = true;
        Device.join();
        const double Wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        State.SetIterationTime(Wall);
        State.counters["cpu_percent_of_a_core"] = (CpuSeconds() - CpuStart) / Wall * 100;
    }
}

void TenFramesASecond(benchmark::State& State)
{
    RunWithDevice(State, 10);
}

void TenFramesASecondFastestPulse(benchmark::State& State)
{
    RunWithDevice(State, 10, 1);
}

void NoDevice(benchmark::State& State)
{
    RunWithDevice(State, 0);
}

} // namespace

BENCHMARK(FrameHandler)->MinTime(3);
BENCHMARK(FramesFromPort)->MinTime(3);
BENCHMARK(TenFramesASecond)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(TenFramesASecondFastestPulse)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(NoDevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    return DashboardBench::Main(argc, argv);
}
