#pragma once

// One running instance per marker: an exclusive lock on <hash>.lock in the user's runtime folder
// (the kernel drops it with the process, so a crash leaves no stale claim) and a local socket
// <hash>.sock through which a later instance hands its command line to the first.

#include "platform/System.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reads one command-line frame: a 4-byte little-endian length, then that many UTF-8 bytes.
class TCommandLineFrameReader
{
public:
    static constexpr std::uint32_t MaxLength = 64 * 1024;
    enum TState { frNeedMore, frComplete, frBad };

    // Takes bytes until the frame is complete or bad; returns how many it used.
    std::size_t Feed(const char* Bytes, std::size_t Count);
    TState State() const { return FState; }
    // The frame's text once complete.
    const std::string& Text() const { return FText; }

private:
    TState FState = frNeedMore;
    unsigned char FHeader[4] = {};
    std::size_t FHeaderRead = 0;
    std::uint32_t FLength = 0;
    std::string FText;
};

// The length header and the text, as the reader takes them.
std::string FrameCommandLine(const std::string& Text);

// The program path, then each argument after a blank; an argument holding a blank, tab or
// double quote is quoted, its inner quotes doubled.
std::string JoinCommandLine(const std::vector<std::string>& Arguments);
// The running program's command line joined so, its path resolved.
std::string ProcessCommandLine();

// The runtime folder ($XDG_RUNTIME_DIR, else /tmp/vonterax-<uid>, made 0700) and the stable
// name of a marker in it.
std::string InstanceRuntimeFolder();
std::string InstanceFileStem(const std::string& Marker);

class TInstanceServer;

class TInstanceLock
{
public:
    enum TClaim { icFirst, icSecond };

    TInstanceLock();
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // First: the lock is held and the socket served from the main loop. Second: another process
    // holds it. A folder, lock or socket that cannot be set up is reported once on stderr and
    // counts as first: a start never fails for it.
    TClaim Claim(const std::string& Marker);
    // Gives up the lock and the socket.
    void Release();
    bool Held() const { return FLockFd >= 0; }

    // Second instance: hands the text to the first (waiting up to 5 s for its reply). While
    // the first does not take it, because it is still starting or already ending, this one
    // waits up to 10 s for it to take it or to end: icSecond once it took it, or when it
    // neither answered nor ended (said on stderr); icFirst when it ended and this one holds
    // the claim now.
    TClaim HandOver(const std::string& Text);

    // First instance, main thread: one complete command line. Reply answers the sender; it is
    // called after the handler when the handler did not.
    std::function<void(const std::string& Text, const std::function<void()>& Reply)> OnCommandLine;

private:
    bool Serve(const std::string& SocketPath);
    // One try: connect, send, wait up to 5 s for the reply.
    bool SendCommandLine(const std::string& Text) const;

    int FLockFd = -1;
    std::string FMarker;
    std::string FFolder;
    std::string FStem;
    std::unique_ptr<TInstanceServer> FServer;
};
