/*
 * Keeps one running copy per marker. The first process to take an exclusive flock on a lock file
 * in a private runtime folder serves a Unix socket from the Qt main loop. A later copy gets
 * icSecond from Claim and calls HandOver, which sends its command line as a length-prefixed frame
 * and waits for a one-byte answer; if the first copy ends instead, the later copy takes the lock.
 * When no guard can be set up (no private folder, a name too long, a lock file that cannot be
 * opened), Claim reports it once and returns icFirst, so the program starts unguarded.
 */
#include "platform/InstanceLock.h"

#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// ---- Frames ----------------------------------------------------------------------------------

std::size_t TCommandLineFrameReader::Feed(const char* Bytes, std::size_t Count)
{
    // Feed stops at a complete or bad frame and returns how many bytes it used, so anything past
    // the frame is left to the caller. The header may arrive one byte per call.
    std::size_t Used = 0;
    while (FState == frNeedMore && Used < Count) {
        if (FHeaderRead < sizeof FHeader) {
            FHeader[FHeaderRead++] = static_cast<unsigned char>(Bytes[Used++]);
            if (FHeaderRead < sizeof FHeader)
                continue;
            // The length is little-endian: header bytes 2C 01 00 00 give 0x12C = 300.
            FLength = std::uint32_t(FHeader[0]) | std::uint32_t(FHeader[1]) << 8 |
                      std::uint32_t(FHeader[2]) << 16 | std::uint32_t(FHeader[3]) << 24;
            // An oversized length is marked bad before anything is reserved, so a huge claimed
            // length allocates nothing. A zero length completes at once with empty text.
            if (FLength > MaxLength)
                FState = frBad;
            else if (FLength == 0)
                FState = frComplete;
            else
                FText.reserve(FLength);
            continue;
        }
        // Take is capped both by the input left and by what the frame still needs. For example,
        // with FLength 10, 6 bytes held and 8 offered, it takes 4 and leaves 4 unused.
        const std::size_t Take = std::min<std::size_t>(Count - Used, FLength - FText.size());
        FText.append(Bytes + Used, Take);
        Used += Take;
        if (FText.size() == FLength)
            FState = frComplete;
    }
    return Used;
}

std::string FrameCommandLine(const std::string& Text)
{
    // The size is cut to 32 bits. SendCommandLine and HandOver refuse text over MaxLength before
    // it gets here.
    const auto Length = static_cast<std::uint32_t>(Text.size());
    std::string Frame;
    // The low byte comes first, the order Feed decodes: 300 becomes 2C 01 00 00.
    for (int Shift = 0; Shift < 32; Shift += 8)
        Frame += static_cast<char>((Length >> Shift) & 0xFF);
    return Frame + Text;
}

std::string JoinCommandLine(const std::vector<std::string>& Arguments)
{
    std::string Line;
    for (std::size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& Argument = Arguments[i];
        if (i > 0)
            Line += ' ';
        // The program name goes in as it is. Any other argument containing a space, tab or quote
        // is wrapped in quotes with inner quotes doubled, so a"b c becomes "a""b c".
        if (i == 0 || Argument.find_first_of(" \t\"") == std::string::npos) {
            Line += Argument;
            continue;
        }
        Line += '"';
        for (const char C : Argument) {
            if (C == '"')
                Line += '"';
            Line += C;
        }
        Line += '"';
    }
    return Line;
}

std::string ProcessCommandLine()
{
    std::vector<std::string> Arguments;
    // The loop starts at 0, so the program's own name is the first argument.
    for (int i = 0; i <= ParamCount(); ++i)
        Arguments.push_back(ParamStr(i).c_str());
    return JoinCommandLine(Arguments);
}

// ---- The runtime folder ----------------------------------------------------------------------

namespace {

// Said once per process: a guard that cannot guard must not flood the log.
void ReportUnguarded(const std::string& What)
{
    static std::atomic<bool> Reported{false};
    // exchange returns the old value, so only the first call prints, even across threads.
    if (Reported.exchange(true))
        return;
    std::fprintf(stderr,
                 "vonterax: cannot check for another running copy (%s); starting anyway\n",
                 What.c_str());
}

// A folder others could plant a socket or lock in would let them stop or fool the program.
bool IsPrivateFolder(const std::string& Path, std::string& Problem)
{
    struct stat Info {};
    // lstat does not follow a link, so a symbolic link to a folder fails the S_ISDIR test.
    if (lstat(Path.c_str(), &Info) != 0) {
        Problem = Path + ": " + std::strerror(errno);
        return false;
    }
    // The folder must belong to this user and grant nothing to group or others (mode bits 077
    // clear).
    if (!S_ISDIR(Info.st_mode) || Info.st_uid != getuid() || (Info.st_mode & 077) != 0) {
        Problem = Path + " is not a private folder of this user";
        return false;
    }
    return true;
}

std::string RuntimeFolder(std::string& Problem)
{
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string Folder = Runtime && *Runtime ? Runtime
                                             : "/tmp/vonterax-" + std::to_string(getuid());
    // The /tmp folder is created with mode 0700. EEXIST is accepted because IsPrivateFolder then
    // checks who owns the folder and its mode.
    if (!(Runtime && *Runtime) && mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Problem = Folder + ": " + std::strerror(errno);
        return std::string();
    }
    return IsPrivateFolder(Folder, Problem) ? Folder : std::string();
}

bool FitsSocketAddress(const std::string& Path)
{
    // The comparison is strict so a terminating NUL still fits; FillAddress zeroes the rest.
    return Path.size() < sizeof(sockaddr_un::sun_path);
}

bool FillAddress(const std::string& Path, sockaddr_un& Address)
{
    // Zeroing first leaves sun_path NUL-terminated after the copy.
    std::memset(&Address, 0, sizeof Address);
    Address.sun_family = AF_UNIX;
    if (!FitsSocketAddress(Path))
        return false;
    std::memcpy(Address.sun_path, Path.c_str(), Path.size());
    return true;
}

bool WriteAll(int Fd, const std::string& Bytes, std::chrono::steady_clock::time_point Deadline)
{
    std::size_t Done = 0;
    while (Done < Bytes.size()) {
        // MSG_NOSIGNAL makes a vanished peer give an error instead of SIGPIPE.
        const ssize_t Sent = send(Fd, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
        if (Sent > 0) {
            Done += static_cast<std::size_t>(Sent);
            continue;
        }
        if (Sent < 0 && errno == EINTR)
            continue;
        if (Sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // A zero-byte send or EAGAIN waits for room until Deadline, then gives up.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0)
            return false;
        pollfd Poll{Fd, POLLOUT, 0};
        // The poll result is ignored; the next send reports any real error.
        poll(&Poll, 1, static_cast<int>(Left.count()));
    }
    return true;
}

} // namespace

std::string InstanceRuntimeFolder()
{
    std::string Problem;
    return RuntimeFolder(Problem);
}

std::string InstanceFileStem(const std::string& Marker)
{
    // FNV-1a: stable across runs and builds, unlike std::hash.
    std::uint64_t Hash = 14695981039346656037ull;
    for (const char C : Marker) {
        Hash ^= static_cast<unsigned char>(C);
        Hash *= 1099511628211ull;
    }
    char Text[17];
    // The hash is printed as exactly 16 zero-padded lowercase hex digits; 17 leaves room for the
    // NUL.
    std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Hash));
    return Text;
}

// ---- Serving the socket ----------------------------------------------------------------------

// The first instance's end: accepts clients without blocking the main loop, drops one that sends
// a bad length or stays silent for 2 s.
class TInstanceServer
{
public:
    // The server takes ownership of ListenFd and closes it in StopListening.
    TInstanceServer(int ListenFd, std::string Path, TInstanceLock* Owner)
        : FListenFd(ListenFd), FPath(std::move(Path)), FOwner(Owner),
          FNotifier(ListenFd, QSocketNotifier::Read)
    {
        QObject::connect(&FNotifier, &QSocketNotifier::activated, [this] { Accept(); });
        // Once the main loop has ended nobody answers: a later start must learn it at once
        // (its connection refused) and wait for the lock, not for a reply.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         &FNotifier, [this] { StopListening(); });
    }

    ~TInstanceServer() { StopListening(); }

private:
    // StopListening can run twice (aboutToQuit and then the destructor); FListenFd of -1 makes the
    // second call only clear clients.
    void StopListening()
    {
        FClients.clear();
        if (FListenFd < 0)
            return;
        FNotifier.setEnabled(false);
        close(FListenFd);
        FListenFd = -1;
        // Removing the name makes a later connect fail at once instead of waiting for a reply.
        unlink(FPath.c_str());
    }

public:

private:
    struct TClient
    {
        explicit TClient(int AFd) : Fd(AFd), Notifier(AFd, QSocketNotifier::Read)
        {
            // The 2 s single-shot timer is restarted after each partial frame, so a client is
            // dropped after 2 s without new bytes, not after 2 s in total.
            Silence.setSingleShot(true);
            Silence.setInterval(2000);
        }
        ~TClient()
        {
            // The notifier is disabled before the close so it never watches a descriptor number
            // that could be reused.
            Notifier.setEnabled(false);
            close(Fd);
        }
        int Fd;
        QSocketNotifier Notifier;
        QTimer Silence;
        TCommandLineFrameReader Reader;
    };

    void Accept()
    {
        for (;;) {
            // One activation may stand for several pending connections, so accepting repeats until
            // the non-blocking accept fails.
            const int Fd = accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (Fd < 0)
                return;
            auto Client = std::make_unique<TClient>(Fd);
            // The lambdas capture the descriptor and look it up, so a signal for a client already
            // erased does nothing.
            QObject::connect(&Client->Notifier, &QSocketNotifier::activated,
                             [this, Fd] { Read(Fd); });
            // Erasing destroys the TClient, which closes its socket.
            QObject::connect(&Client->Silence, &QTimer::timeout, [this, Fd] { FClients.erase(Fd); });
            Client->Silence.start();
            FClients[Fd] = std::move(Client);
        }
    }

    void Read(int Fd)
    {
        const auto Found = FClients.find(Fd);
        if (Found == FClients.end())
            return;
        TClient& Client = *Found->second;
        char Buffer[4096];
        // Each activation reads at most 4096 bytes; the notifier fires again while more is
        // waiting.
        const ssize_t Got = recv(Fd, Buffer, sizeof Buffer, 0);
        if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        // Got of 0 means the peer closed.
        if (Got <= 0) {
            FClients.erase(Found); // gone before its frame was whole
            return;
        }
        // Bytes after a complete frame are discarded with the client.
        Client.Reader.Feed(Buffer, static_cast<std::size_t>(Got));
        if (Client.Reader.State() == TCommandLineFrameReader::frBad) {
            FClients.erase(Found);
            return;
        }
        if (Client.Reader.State() == TCommandLineFrameReader::frNeedMore) {
            Client.Silence.start();
            return;
        }
        // Out of the table before the handler runs: it may pump the loop or free us.
        const std::unique_ptr<TClient> Taken = std::move(Found->second);
        FClients.erase(Found);
        Taken->Notifier.setEnabled(false);
        Taken->Silence.stop();
        // Reply sends the byte 1 at most once. The handler may call it early; the call after the
        // handler makes sure every complete frame gets exactly one answer while Taken still keeps
        // Fd open.
        bool Replied = false;
        const std::function<void()> Reply = [&Replied, Fd] {
            if (Replied)
                return;
            Replied = true;
            const char Answer = 1;
            send(Fd, &Answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        };
        // The handler is copied, so the call does not depend on OnCommandLine staying unchanged
        // while it runs.
        const auto Handler = FOwner->OnCommandLine;
        if (Handler)
            Handler(Taken->Reader.Text(), Reply);
        Reply();
    }

    int FListenFd;
    std::string FPath;
    TInstanceLock* FOwner;
    QSocketNotifier FNotifier;
    std::map<int, std::unique_ptr<TClient>> FClients;
};

// ---- The lock --------------------------------------------------------------------------------

TInstanceLock::TInstanceLock() = default;

TInstanceLock::~TInstanceLock()
{
    Release();
}

TInstanceLock::TClaim TInstanceLock::Claim(const std::string& Marker)
{
    // Release first, so a repeated Claim (as HandOver makes) starts from nothing held.
    Release();
    std::string Problem;
    FMarker = Marker;
    FFolder = RuntimeFolder(Problem);
    FStem = InstanceFileStem(Marker);
    if (FFolder.empty()) {
        ReportUnguarded(Problem);
        return icFirst;
    }
    // Checked before the lock: a claim no later copy could reach would make each of them end
    // unheard.
    const std::string SocketPath = FFolder + "/" + FStem + ".sock";
    if (!FitsSocketAddress(SocketPath)) {
        ReportUnguarded(SocketPath + ": name too long");
        return icFirst;
    }
    const std::string LockPath = FFolder + "/" + FStem + ".lock";
    // O_NOFOLLOW refuses a link at the lock name; mode 0600 keeps a new lock file to this user.
    const int Fd = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) {
        ReportUnguarded(LockPath + ": " + std::strerror(errno));
        return icFirst;
    }
    // EWOULDBLOCK means another process holds the lock. The lock lasts while FLockFd stays open,
    // and ends with the process.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        const int Error = errno;
        close(Fd);
        if (Error == EWOULDBLOCK)
            return icSecond;
        ReportUnguarded(LockPath + ": " + std::strerror(Error));
        return icFirst;
    }
    FLockFd = Fd;
    if (!Serve(SocketPath))
        Release(); // held without a socket, it would turn every later copy away unheard
    return icFirst;
}

bool TInstanceLock::Serve(const std::string& SocketPath)
{
    sockaddr_un Address;
    // The result is ignored because Claim already checked that the name fits.
    FillAddress(SocketPath, Address);
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0) {
        ReportUnguarded(std::string("socket: ") + std::strerror(errno));
        return false;
    }
    // We hold the lock, so a socket left there is a dead instance's.
    unlink(SocketPath.c_str());
    if (bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(Fd, 16) != 0) {
        ReportUnguarded(SocketPath + ": " + std::strerror(errno));
        close(Fd);
        return false;
    }
    // From here FServer owns Fd.
    FServer = std::make_unique<TInstanceServer>(Fd, SocketPath, this);
    return true;
}

void TInstanceLock::Release()
{
    // The server goes first: it unlinks the socket name before the lock is freed. The other order
    // would let a new owner bind that name and then lose it to this unlink.
    FServer.reset();
    if (FLockFd >= 0)
        close(FLockFd); // the lock file stays: unlinking it would race a starting instance
    FLockFd = -1;
}

bool TInstanceLock::SendCommandLine(const std::string& Text) const
{
    using Clock = std::chrono::steady_clock;
    const std::string SocketPath = FFolder + "/" + FStem + ".sock";
    sockaddr_un Address;
    if (FFolder.empty() || !FillAddress(SocketPath, Address))
        return false;
    if (Text.size() > TCommandLineFrameReader::MaxLength)
        return false;
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return false;
    // Connecting to a missing or unserved socket fails at once, and the function returns false.
    bool Connected =
        connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    // A full listen backlog can make a non-blocking Unix connect report EAGAIN; it then gets up to
    // 2 s.
    if (!Connected && (errno == EINPROGRESS || errno == EAGAIN)) {
        pollfd Poll{Fd, POLLOUT, 0};
        Connected = poll(&Poll, 1, 2000) == 1 && (Poll.revents & POLLOUT);
    }
    if (!Connected) {
        close(Fd);
        return false;
    }
    // The 5 s limit covers both writing the frame and waiting for the answer.
    const auto ReplyDeadline = Clock::now() + std::chrono::seconds(5);
    bool Answered = WriteAll(Fd, FrameCommandLine(Text), ReplyDeadline);
    if (Answered) {
        Answered = false;
        for (;;) {
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                ReplyDeadline - Clock::now());
            if (Left.count() <= 0)
                break;
            pollfd Poll{Fd, POLLIN, 0};
            if (poll(&Poll, 1, static_cast<int>(Left.count())) < 0 && errno == EINTR)
                continue;
            char Answer = 0;
            const ssize_t Got = recv(Fd, &Answer, 1, 0);
            // A recv of 0 (closed without a reply) leaves Answered false.
            if (Got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            Answered = Got == 1;
            break;
        }
    }
    close(Fd);
    return Answered;
}

TInstanceLock::TClaim TInstanceLock::HandOver(const std::string& Text)
{
    using Clock = std::chrono::steady_clock;
    // Oversized text could never be framed, so it ends here instead of retrying.
    if (Text.size() > TCommandLineFrameReader::MaxLength) {
        std::fprintf(stderr, "vonterax: the command line is too long to pass on; ending\n");
        return icSecond;
    }
    // The first may hold the lock but not serve yet, or have stopped serving while it ends.
    const auto Deadline = Clock::now() + std::chrono::seconds(10);
    bool Said = false;
    for (;;) {
        // HandOver relies on FMarker, FFolder and FStem from an earlier Claim.
        if (SendCommandLine(Text))
            return icSecond;
        // Claim wins once the first copy has ended and its lock is gone.
        if (Claim(FMarker) == icFirst)
            return icFirst;
        if (Clock::now() >= Deadline)
            break;
        if (!Said)
            std::fprintf(stderr, "vonterax: waiting for the running copy to answer or end\n");
        Said = true;
        // Tries alternate every 50 ms until the 10 s deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "vonterax: the running copy did not take the command line; ending\n");
    return icSecond;
}
