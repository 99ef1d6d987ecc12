#pragma once

// Starts a program as a real child process for the tests: its own working folder, extra
// environment, stderr into a file; waiting keeps this process's event loop running.

#include "tests/support/TestUtil.h"

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestUtil {

class TChildProcess
{
public:
    TChildProcess(const std::string& Program, const std::vector<std::string>& Arguments,
                  const std::string& Dir, const std::vector<std::string>& Environment,
                  const std::string& ErrorFile)
    {
        // Everything is made before the fork: the child only switches folder and executes.
        std::vector<std::string> Settings = Environment;
        for (char** Entry = environ; *Entry; ++Entry) {
            const std::string Setting = *Entry;
            const std::string Name = Setting.substr(0, Setting.find('=') + 1);
            bool Overridden = false;
            for (const std::string& Own : Environment)
                Overridden = Overridden || Own.compare(0, Name.size(), Name) == 0;
            if (!Overridden)
                Settings.push_back(Setting);
        }
        std::vector<char*> Env;
        for (std::string& Setting : Settings)
            Env.push_back(Setting.data());
        Env.push_back(nullptr);
        std::vector<std::string> Args{Program};
        Args.insert(Args.end(), Arguments.begin(), Arguments.end());
        std::vector<char*> Argv;
        for (std::string& Argument : Args)
            Argv.push_back(Argument.data());
        Argv.push_back(nullptr);
        const int Error = open(ErrorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

        FPid = fork();
        if (FPid != 0) {
            if (Error >= 0)
                close(Error);
            return;
        }
        if (chdir(Dir.c_str()) != 0)
            _exit(127);
        if (Error >= 0)
            dup2(Error, 2);
        execve(Program.c_str(), Argv.data(), Env.data());
        _exit(127);
    }

    ~TChildProcess()
    {
        if (Running()) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &FStatus, 0);
        }
    }

    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    bool Running()
    {
        if (FExited || FPid <= 0)
            return false;
        FExited = waitpid(FPid, &FStatus, WNOHANG) == FPid;
        return !FExited;
    }
    // Waits (pumping events) until the child ended; false when it still runs.
    bool WaitForExit(std::chrono::milliseconds Timeout = std::chrono::milliseconds(20000))
    {
        return WaitFor([this] { return !Running(); }, Timeout);
    }
    // -1 unless it exited by itself.
    int ExitCode() const { return FExited && WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1; }
    void Kill()
    {
        if (Running()) {
            kill(FPid, SIGKILL);
            FExited = waitpid(FPid, &FStatus, 0) == FPid;
        }
    }

private:
    pid_t FPid = -1;
    int FStatus = 0;
    bool FExited = false;
};

} // namespace TestUtil
