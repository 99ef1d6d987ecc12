#pragma once

// Window hooks: non-visual components that see the messages of a windowed control without
// deriving from it. One TControlHook per control chains itself into the control's WindowProc
// and offers every message to the attached hooks, the last attached first, before and after
// the control's own procedure. Subclassing objects that no hook uses any more are freed later
// through a posted message, never inside the message being handled.
//
// Windows are never re-created here, so the re-subclassing after a new window stays idle;
// patching a class's method table is not provided (no caller needs it).

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Messages.h"

#include <memory>
#include <vector>

class TControlHook;

typedef TMethodPtr<void(TObject* Sender, TMessage& Msg, bool& Handled)> THookMessageEvent;

class TKxWindowHook : public TComponent
{
public:
    explicit TKxWindowHook(TComponent* AOwner);
    ~TKxWindowHook() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TWinControl* WinControl() const;
    void SetWinControl(TWinControl* Value);
    // True when the hooked control is the owner and a form; a design that sets it on a
    // component owned by a form hooks that form.
    bool IsForm() const;
    void SetIsForm(bool Value);

    void HookControl();
    void UnhookControl();

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;

protected:
    virtual void DoBeforeMessage(TMessage& Msg, bool& Handled);
    virtual void DoAfterMessage(TMessage& Msg, bool& Handled);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TControlHook;

    bool FActive = true;
    TWinControl* FControl = nullptr;
    TControlHook* FControlHook = nullptr;
};

// The subclassing object of one control.
class TControlHook : public TObject
{
public:
    explicit TControlHook(TWinControl* AControl);
    ~TControlHook() override;

    TWinControl* Control() const { return FControl; }
    int HookCount() const { return static_cast<int>(FList.size()); }
    void HookControl(TKxWindowHook* Hook);
    void UnhookControl(TKxWindowHook* Hook);
    // Chains into the control's WindowProc (again); Restore takes the chain back out.
    void HookWindow();
    void UnhookWindow();
    void WndProc(TMessage& Msg);

private:
    struct TThunk;

    TWinControl* FControl;
    std::shared_ptr<TThunk> FThunk;
    TWndMethod FPrevWndProc;
    std::vector<TKxWindowHook*> FList;
    bool FDestroying = false;
};

// The global list of subclassing objects and its hidden window, made on first use.
class THookList : public TObject
{
public:
    THookList();
    ~THookList() override;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool Contains(TControlHook* Hook) const;
    // The subclassing object of Control, made when there is none.
    TControlHook* ControlHook(TWinControl* Control);
    void Remove(TControlHook* Hook);
    HWND Handle() const { return FHandle; }

private:
    void WndProc(TMessage& Msg);

    std::vector<std::unique_ptr<TControlHook>> FItems;
    HWND FHandle = 0;
};

// Private messages of the hidden window: re-subclass / free the TControlHook in LParam.
inline constexpr Cardinal CM_RECREATEWINDOW = 0xB052;
inline constexpr Cardinal CM_DESTROYHOOK = 0xB053;

// The hidden window's handle, HWND(-1) when the list does not exist.
HWND GetHookHandle();
// The list, null until a hook was first attached.
THookList* GetHookList();
