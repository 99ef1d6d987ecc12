/*
 * Maps shell services onto Qt: the trash through QFile, special folders through QStandardPaths,
 * and desktop file drops. For drops, DragAcceptFiles records the window in a set and switches on
 * drops on its widget. A Qt drop on a control's peer passes through AcceptDrag and ForwardDrop,
 * which gather the local paths and hand them to DropFiles. DropFiles builds a TDropFiles handle,
 * marks it live, sends WM_DROPFILES synchronously and then frees it with DragFinish. A handle
 * counts only while it is in the live set, so queries on a finished handle return 0 or "".
 */
#include "platform/ShellApi.h"

#include "platform/ControlPeer.h"
#include "platform/Controls.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QStandardPaths>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <set>

bool MoveToTrash(const AnsiString& Path)
{
    return QFile::moveToTrash(QString::fromStdString(Path.StdString()));
}

AnsiString SpecialFolderPath(int FolderId)
{
    QString Path;
    switch (FolderId) {
    case 0x0000:
        Path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case 0x0002:
        Path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case 0x0007:
        Path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Appended only when the config folder is known, so an unknown location gives "" rather
        // than "/autostart".
        if (!Path.isEmpty())
            Path += "/autostart";
        break;
    default:
        break;
    }
    return AnsiString(Path.toStdString());
}

// ---- Files dropped from the desktop -------------------------------------------------------------

struct TDropFiles
{
    std::vector<AnsiString> Files;
};

namespace {

// The drops a handler has not finished yet: DragFinish of anything else does nothing.
std::set<HDROP>& LiveDrops()
{
    static std::set<HDROP> Drops;
    return Drops;
}

std::set<HWND>& AcceptingWindows()
{
    static std::set<HWND> Windows;
    return Windows;
}

bool IsLive(HDROP Drop)
{
    // Every query and DragFinish checks membership first, so a handle that was already finished,
    // or never made here, is never dereferenced.
    return Drop && LiveDrops().count(Drop) != 0;
}

} // namespace

void DragAcceptFiles(HWND Wnd, bool Accept)
{
    if (Accept)
        AcceptingWindows().insert(Wnd);
    else
        AcceptingWindows().erase(Wnd);
    TWinControl* const Control = TWinControl::FindControl(Wnd);
    // The set changes even when the control or its peer is missing, and DragAcceptsFiles answers
    // from the set alone.
    if (Control && Control->Peer())
        Control->Peer()->Widget()->setAcceptDrops(Accept);
}

bool DragAcceptsFiles(HWND Wnd)
{
    return Wnd != 0 && AcceptingWindows().count(Wnd) != 0;
}

unsigned DragQueryFile(HDROP Drop, unsigned Index, char* Buffer, unsigned Size)
{
    if (!IsLive(Drop))
        return 0;
    if (Index == 0xFFFFFFFFu)
        return static_cast<unsigned>(Drop->Files.size());
    if (Index >= Drop->Files.size())
        return 0;
    const std::string& Name = Drop->Files[Index].StdString();
    if (!Buffer)
        return static_cast<unsigned>(Name.size());
    if (Size == 0)
        return 0;
    // Size - 1 leaves room for the zero: a 10-character name with Size 5 copies 4 characters, ends
    // them with a zero and returns 4.
    const std::size_t Count = std::min<std::size_t>(Name.size(), Size - 1);
    std::memcpy(Buffer, Name.data(), Count);
    Buffer[Count] = '\0';
    return static_cast<unsigned>(Count);
}

AnsiString DragQueryFileName(HDROP Drop, unsigned Index)
{
    if (!IsLive(Drop) || Index >= Drop->Files.size())
        return AnsiString();
    return Drop->Files[Index];
}

void DragFinish(HDROP Drop)
{
    // A handler that calls DragFinish itself, followed by the call in DropFiles, frees the drop
    // once: the second call finds the handle gone from the set.
    if (IsLive(Drop)) {
        LiveDrops().erase(Drop);
        delete Drop;
    }
}

bool DropFiles(TWinControl* Target, const std::vector<AnsiString>& Files)
{
    if (!Target || Files.empty() || !Target->HandleAllocated() ||
        !DragAcceptsFiles(Target->Handle()))
        return false;
    // The drop holds its own copy of Files, built from the const reference.
    const HDROP Drop = new TDropFiles{Files};
    LiveDrops().insert(Drop);
    try {
        Target->Perform(WM_DROPFILES, reinterpret_cast<WPARAM>(Drop), 0);
    } catch (...) {
        // An exception from the handler still frees the drop before it propagates.
        DragFinish(Drop);
        throw;
    }
    DragFinish(Drop);
    return true;
}

namespace {

// The local paths a drag carries; none when any of its items is not a local file.
std::vector<AnsiString> LocalFiles(const QMimeData* Data)
{
    std::vector<AnsiString> Files;
    if (!Data || !Data->hasUrls())
        return Files;
    for (const QUrl& Url : Data->urls()) {
        // A single non-local item empties the whole result, so the drag is refused as a whole
        // rather than partly delivered.
        if (!Url.isLocalFile())
            return {};
        Files.emplace_back(Url.toLocalFile().toStdString());
    }
    return Files;
}

TWinControl* DropTarget(TControlPeer* Peer)
{
    auto* const Control = dynamic_cast<TWinControl*>(Peer->Control());
    return Control && Control->HandleAllocated() && DragAcceptsFiles(Control->Handle())
               ? Control
               : nullptr;
}

} // namespace

bool TControlPeer::AcceptDrag(QDropEvent* Event)
{
    // The proposed action is accepted only for a control that takes drops and a drag of local
    // files only.
    if (!DropTarget(this) || LocalFiles(Event->mimeData()).empty())
        return false;
    Event->acceptProposedAction();
    return true;
}

bool TControlPeer::ForwardDrop(QDropEvent* Event)
{
    TWinControl* const Target = DropTarget(this);
    const std::vector<AnsiString> Files = LocalFiles(Event->mimeData());
    if (!Target || Files.empty())
        return false;
    // The event is accepted before the handler runs, so the drop counts as taken even if the
    // handler fails inside Guard.
    Event->acceptProposedAction();
    Guard([&] { DropFiles(Target, Files); });
    return true;
}
