/*
 * Keeps every named resource in one registry built on first use and guarded by a mutex. The
 * Register functions fill its maps under an upper-cased name, and the lookups read them. Data and
 * Cursor throw EResNotFound for an unknown name, while Exists, BuildBitmap and CursorHotSpot
 * return false. The cursor map starts with a few built-in names, and RegisterCursorImage adds an
 * Image shape together with its hot spot.
 */
#include "platform/Resources.h"

#include "platform/SysUtils.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// Names are upper-cased ASCII, as resource names are case-insensitive.
std::string Key(std::string_view Name)
{
    // Only ASCII letters change, so "kx_HandCur" becomes "KX_HANDCUR" and bytes above 127 stay as
    // they are.
    std::string Result(Name);
    for (char& Ch : Result)
        if (Ch >= 'a' && Ch <= 'z')
            Ch = char(Ch - 'a' + 'A');
    return Result;
}

struct TRegistry
{
    std::mutex Mutex;
    // Holds views into the caller's bytes, not copies of them.
    std::map<std::pair<TResourceKind, std::string>, std::string_view> Data;
    std::map<std::string, std::function<void(TBitmap*)>> Bitmaps;
    // These names resolve before anything is registered, and a registration under the same key
    // replaces them.
    std::map<std::string, TCursorShape> Cursors{
        {"OPENHAND", TCursorShape::OpenHand},
        {"CLOSEDHAND", TCursorShape::ClosedHand},
        {"KX_HANDCUR", TCursorShape::PointingHand},
        {"KX_DRAGCUR", TCursorShape::ClosedHand},
    };
    std::map<std::string, std::pair<int, int>> HotSpots;
};

// Built on first use: registrations run from other libraries' static initialisers.
TRegistry& Registry()
{
    // A function-local static is built once, on the first call, whatever static initialiser makes
    // that call.
    static TRegistry Instance;
    return Instance;
}

[[noreturn]] void NotFound(const AnsiString& Name)
{
    throw EResNotFound(SResNotFound, {Name});
}

} // namespace

namespace Resources {

void Register(TResourceKind Kind, const char* Name, const unsigned char* Bytes, std::size_t Size)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    // A second registration of the same kind and upper-cased name overwrites the first view.
    R.Data[{Kind, Key(Name)}] = std::string_view(reinterpret_cast<const char*>(Bytes), Size);
}

void RegisterBitmap(const char* Name, std::function<void(TBitmap*)> Build)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    R.Bitmaps[Key(Name)] = std::move(Build);
}

void RegisterCursorImage(const char* Name, int HotX, int HotY)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    R.Cursors[Key(Name)] = TCursorShape::Image;
    R.HotSpots[Key(Name)] = {HotX, HotY};
}

bool CursorHotSpot(const AnsiString& Name, int& HotX, int& HotY)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    const auto Found = R.HotSpots.find(Key(Name.StdString()));
    if (Found == R.HotSpots.end())
        return false;
    HotX = Found->second.first;
    HotY = Found->second.second;
    return true;
}

void RegisterCursor(const char* Name, TCursorShape Shape)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    R.Cursors[Key(Name)] = Shape;
}

bool Exists(TResourceKind Kind, const AnsiString& Name)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    const std::string K = Key(Name.StdString());
    // For the Bitmap kind a code-built bitmap counts as well, although Data finds only registered
    // bytes.
    if (Kind == TResourceKind::Bitmap && R.Bitmaps.count(K))
        return true;
    return R.Data.count({Kind, K}) != 0;
}

std::string_view Data(TResourceKind Kind, const AnsiString& Name)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    const auto Found = R.Data.find({Kind, Key(Name.StdString())});
    if (Found == R.Data.end())
        NotFound(Name);
    // The view points at the caller's bytes, so it stays usable after the lock is released.
    return Found->second;
}

bool BuildBitmap(const AnsiString& Name, TBitmap* Bitmap)
{
    std::function<void(TBitmap*)> Build;
    {
        TRegistry& R = Registry();
        const std::lock_guard Lock(R.Mutex);
        const auto Found = R.Bitmaps.find(Key(Name.StdString()));
        if (Found == R.Bitmaps.end())
            return false;
        // A copy of the builder, so that the lock can be dropped before it runs.
        Build = Found->second;
    }
    Build(Bitmap); // outside the lock: a builder may load other resources
    return true;
}

TCursorShape Cursor(const AnsiString& Name)
{
    TRegistry& R = Registry();
    const std::lock_guard Lock(R.Mutex);
    const auto Found = R.Cursors.find(Key(Name.StdString()));
    if (Found == R.Cursors.end())
        NotFound(Name);
    return Found->second;
}

} // namespace Resources
