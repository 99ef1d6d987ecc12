/*
 * Lets TKxWindowHook components see a windowed control's messages before and after the control
 * handles them, by replacing the control's WindowProc. Each control gets one TControlHook, found
 * or created through a process-wide THookList that exists from the first hook on; several window
 * hooks on one control share it. Messages pass from the installed thunk to TControlHook::WndProc,
 * which runs the before-handlers newest first, then the previous procedure, then the
 * after-handlers. The list's hidden window receives posted messages that chain a hook in again
 * after its window is destroyed and that free a control hook once its last window hook has left.
 */
#include "kx/KxHook.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"
#include "platform/Windows.h"

#include <algorithm>

namespace {

// A function-local static: EnsureHookList creates the list on first use. Until then GetHookList
// returns null and GetHookHandle returns HWND(-1).
std::unique_ptr<THookList>& HookListHolder()
{
    static std::unique_ptr<THookList> List;
    return List;
}

THookList* EnsureHookList()
{
    std::unique_ptr<THookList>& List = HookListHolder();
    if (!List)
        List = std::make_unique<THookList>();
    return List.get();
}

} // namespace

HWND GetHookHandle()
{
    const THookList* List = HookListHolder().get();
    return List ? List->Handle() : HWND(-1);
}

THookList* GetHookList()
{
    return HookListHolder().get();
}

// ---- TControlHook -------------------------------------------------------------------------------

// What the control's WindowProc calls. When the chain cannot be taken out because something
// chained in after it, the thunk stays in place and passes messages on to what came before.
struct TControlHook::TThunk
{
    // Set to null when its TControlHook leaves, so a copy still installed in a WindowProc never
    // calls into a freed object.
    TControlHook* Hook = nullptr;
    // What a left-behind thunk forwards to instead.
    TWndMethod Passthrough;
};

// The thunk is shared so that a WindowProc holding a copy keeps it alive after this object is
// gone.
TControlHook::TControlHook(TWinControl* AControl)
    : FControl(AControl), FThunk(std::make_shared<TThunk>())
{
    FThunk->Hook = this;
}

TControlHook::~TControlHook()
{
    // FDestroying is set first. It stops HookWindow from chaining again and keeps UnhookControl
    // from posting CM_DESTROYHOOK for an object already being freed. The list entry is released
    // rather than deleted, since this destructor is already running.
    FDestroying = true;
    if (THookList* List = GetHookList())
        List->Remove(this);
    while (!FList.empty())
        UnhookControl(FList.back());
    FThunk->Hook = nullptr;
}

void TControlHook::HookControl(TKxWindowHook* Hook)
{
    // A hook already in the list is ignored. A hook aimed at a different control moves this object
    // to that control, unchaining from the old one first. HookWindow then chains in unless the
    // chain is already in place.
    if (std::find(FList.begin(), FList.end(), Hook) != FList.end())
        return;
    FList.push_back(Hook);
    Hook->FControlHook = this;
    if (Hook->FControl != FControl) {
        if (FControl)
            UnhookWindow();
        FControl = Hook->FControl;
    }
    HookWindow();
}

void TControlHook::UnhookControl(TKxWindowHook* Hook)
{
    const auto Found = std::find(FList.begin(), FList.end(), Hook);
    if (Found == FList.end())
        return;
    Hook->FControlHook = nullptr;
    FList.erase(Found);
    if (FList.empty()) {
        UnhookWindow();
        // Nothing watches the control any more, so nothing tells when it goes.
        FControl = nullptr;
        // Freed later, outside the message that may be running through it now, unless a
        // hook attaches again first. Every way of losing the last hook passes here.
        if (!FDestroying && GetHookList())
            PostMessage(GetHookHandle(), CM_DESTROYHOOK, 0, LPARAM(this));
    }
}

void TControlHook::HookWindow()
{
    // No chaining happens for a missing or dying control, while designing, or while this object is
    // being destroyed. HandleNeeded creates the window if there is none, and a set FPrevWndProc
    // means the chain is already in place. The previous procedure is saved, falling back to the
    // control's own WndProc when WindowProc is empty.
    if (!FControl || FDestroying || FControl->ComponentState().Contains(csDesigning) ||
        FControl->Destroying())
        return;
    FControl->HandleNeeded();
    if (FPrevWndProc)
        return; // already chained in
    FPrevWndProc = FControl->WindowProc ? FControl->WindowProc
                                        : TWndMethod([C = FControl](TMessage& M) {
                                              C->WndProc(M);
                                          });
    const std::shared_ptr<TThunk> Thunk = FThunk;
    // The installed procedure holds its own reference to the thunk, which is what use_count counts
    // in UnhookWindow.
    FControl->WindowProc = [Thunk](TMessage& Msg) {
        if (Thunk->Hook)
            Thunk->Hook->WndProc(Msg);
        else if (Thunk->Passthrough)
            Thunk->Passthrough(Msg);
    };
}

void TControlHook::UnhookWindow()
{
    if (!FPrevWndProc)
        return;
    if (FControl) {
        // Only the control's WindowProc and this object hold the thunk while it is the current
        // procedure; a third holder is something that chained in after it.
        const long Owners = FThunk.use_count();
        if (Owners == 2) {
            // This object and the WindowProc are the only holders, so the saved procedure can
            // simply be put back.
            FControl->WindowProc = FPrevWndProc;
        } else {
            // Something saved our procedure. The old thunk stays in that chain and forwards to
            // what came before us, and this object takes a fresh thunk for any later chaining. For
            // example, the thunk is installed (count 2) and another subclasser copies WindowProc
            // (count 3), so unchaining leaves a passthrough.
            FThunk->Passthrough = FPrevWndProc;
            FThunk->Hook = nullptr;
            FThunk = std::make_shared<TThunk>();
            FThunk->Hook = this;
        }
    }
    // Cleared in both cases, so HookWindow can chain in again later.
    FPrevWndProc = nullptr;
}

void TControlHook::WndProc(TMessage& Msg)
{
    bool Handled = false;
    if (!FControl)
        return;
    // Kept locally because FControl becomes null if a handler detaches the last hook.
    TWinControl* Control = FControl;
    // Taken now: a hook that detaches the last hook in its before-pass unchains us.
    const TWndMethod Previous = FPrevWndProc;
    const auto Walk = [&](bool Before) {
        // By index from the end: a handler may detach hooks while the walk runs.
        for (int Index = static_cast<int>(FList.size()) - 1; Index >= 0; --Index) {
            if (Index >= static_cast<int>(FList.size()))
                continue;
            TKxWindowHook* Hook = FList[std::size_t(Index)];
            if (Before)
                Hook->DoBeforeMessage(Msg, Handled);
            else
                Hook->DoAfterMessage(Msg, Handled);
            // A before-handler that sets Handled stops the walk and keeps the message from the
            // control.
            if (Handled)
                break;
        }
    };
    if (Msg.Msg != WM_QUIT && !FList.empty() && !FDestroying && !Control->Destroying())
        Walk(true);
    // WM_DESTROY always reaches the control, even when handled. The after-walk runs only when the
    // message went through.
    if (!Handled || Msg.Msg == WM_DESTROY) {
        if (Previous)
            Previous(Msg);
        else
            Control->WndProc(Msg);
        Walk(false);
    }
    // After destruction the chain is taken down, and a posted CM_RECREATEWINDOW chains in again
    // once the destroy has finished. HookWindow's HandleNeeded then gives the control a window if
    // it lacks one.
    if (Msg.Msg == WM_DESTROY) {
        UnhookWindow();
        if (GetHookList() && !FDestroying && !Control->Destroying())
            PostMessage(GetHookHandle(), CM_RECREATEWINDOW, 0, LPARAM(this));
    }
}

// ---- THookList ----------------------------------------------------------------------------------

THookList::THookList()
{
    // A hidden window whose messages go to WndProc; the control hooks post to it.
    FHandle = AllocateHWnd([this](TMessage& Msg) { WndProc(Msg); });
}

THookList::~THookList()
{
    while (!FItems.empty()) {
        // Each entry leaves the vector before it is destroyed at the end of the loop body, so its
        // destructor's Remove finds nothing left to release.
        std::unique_ptr<TControlHook> Hook = std::move(FItems.back());
        FItems.pop_back();
    }
    DeallocateHWnd(FHandle);
}

bool THookList::Contains(TControlHook* Hook) const
{
    // Posted messages carry a raw pointer, so it is checked against the list before use, since the
    // object may have been freed since the post.
    return std::any_of(FItems.begin(), FItems.end(),
                       [Hook](const std::unique_ptr<TControlHook>& Item) {
                           return Item.get() == Hook;
                       });
}

TControlHook* THookList::ControlHook(TWinControl* Control)
{
    // One control hook per control: an existing one is reused, otherwise a new one is appended.
    for (const std::unique_ptr<TControlHook>& Item : FItems) {
        if (Item->Control() == Control)
            return Item.get();
    }
    FItems.push_back(std::make_unique<TControlHook>(Control));
    return FItems.back().get();
}

void THookList::Remove(TControlHook* Hook)
{
    for (auto Item = FItems.begin(); Item != FItems.end(); ++Item) {
        if (Item->get() == Hook) {
            Item->release(); // the caller is its destructor
            FItems.erase(Item);
            return;
        }
    }
}

void THookList::WndProc(TMessage& Msg)
{
    auto* Hook = reinterpret_cast<TControlHook*>(Msg.LParam);
    switch (Msg.Msg) {
    case CM_RECREATEWINDOW:
        if (Contains(Hook))
            Hook->HookWindow();
        break;
    case CM_DESTROYHOOK:
        // Freed only if it is still listed and has gained no hook since the post.
        if (Contains(Hook) && Hook->HookCount() == 0)
            delete Hook; // its destructor takes it out of the list
        break;
    default:
        Msg.Result = DefWindowProc(FHandle, Msg.Msg, Msg.WParam, Msg.LParam);
    }
}

// ---- TKxWindowHook ------------------------------------------------------------------------------

TKxWindowHook::TKxWindowHook(TComponent* AOwner) : TComponent(AOwner)
{
}

TKxWindowHook::~TKxWindowHook()
{
    // Marks the component as destroying, which HookControl checks before attaching. The hook then
    // leaves its control and drops the free notification.
    Destroying();
    SetActive(false);
    SetWinControl(nullptr);
}

void TKxWindowHook::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    if (Value)
        HookControl();
    else
        UnhookControl();
}

TWinControl* TKxWindowHook::WinControl() const
{
    // While attached, the control hook's control is the one actually watched.
    return FControlHook ? FControlHook->Control() : FControl;
}

void TKxWindowHook::SetWinControl(TWinControl* Value)
{
    if (Value == WinControl())
        return;
    // The active state survives the change: the hook leaves the old control and, if it was active,
    // attaches to the new one. The free notification moves with it.
    const bool WasActive = FActive;
    UnhookControl(); // the subclassing object left without hooks is freed later
    if (FControl)
        RemoveFreeNotification(FControl);
    FControl = Value;
    if (Value)
        FreeNotification(Value);
    if (WasActive)
        HookControl();
}

bool TKxWindowHook::IsForm() const
{
    // True only when the target is the owner and the owner is a form.
    return WinControl() && WinControl() == Owner() && dynamic_cast<TCustomForm*>(Owner());
}

void TKxWindowHook::SetIsForm(bool Value)
{
    // Setting true targets the owning form, if the owner is one; setting false changes nothing.
    if (Value)
        if (auto* Form = dynamic_cast<TCustomForm*>(Owner()))
            SetWinControl(Form);
}

void TKxWindowHook::HookControl()
{
    // FActive is set even with no control to attach to, so a control assigned later through
    // SetWinControl is hooked at once.
    if (FControl && !ComponentState().Contains(csDestroying))
        EnsureHookList()->ControlHook(FControl)->HookControl(this);
    FActive = true;
}

void TKxWindowHook::UnhookControl()
{
    if (FControlHook)
        FControlHook->UnhookControl(this);
    FActive = false;
}

void TKxWindowHook::DoBeforeMessage(TMessage& Msg, bool& Handled)
{
    if (BeforeMessage)
        BeforeMessage(this, Msg, Handled);
}

void TKxWindowHook::DoAfterMessage(TMessage& Msg, bool& Handled)
{
    if (AfterMessage)
        AfterMessage(this, Msg, Handled);
}

void TKxWindowHook::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // A freed target is dropped, which also detaches the hook from it.
    if (Operation == opRemove && AComponent && AComponent == FControl)
        SetWinControl(nullptr);
}

namespace {

// Publishes the properties by name during static initialisation.
const bool WindowHookRegistered =
    RegisterClass<TKxWindowHook, TComponent>([](TProperties<TKxWindowHook>& P) {
        P.Add("Active", &TKxWindowHook::Active, &TKxWindowHook::SetActive);
        P.Add("WinControl", &TKxWindowHook::WinControl, &TKxWindowHook::SetWinControl);
        P.Add("BeforeMessage", &TKxWindowHook::BeforeMessage);
        P.Add("AfterMessage", &TKxWindowHook::AfterMessage);
        P.Add("IsForm", &TKxWindowHook::IsForm, &TKxWindowHook::SetIsForm);
    });

} // namespace
