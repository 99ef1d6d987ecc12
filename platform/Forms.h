#pragma once

// The class library's forms unit: top-level windows (TCustomForm / TForm), the screen and the
// GUI half of the application object.
//
// A form class loads its design in its constructor; the design's components are made, its
// handlers bound by name, the form's fields bound to the components of the same name, then
// Loaded runs on each component and OnCreate fires:
//
//   class TForm1 : public TForm {
//   public:
//       explicit TForm1(TComponent* AOwner) : TForm(AOwner) { LoadDesign("Main.form"); }
//       TLabel* Label21 = nullptr;           // bound by name while the design loads
//       void FormCreate(TObject* Sender);
//       void ExitClick(TObject* Sender);
//   };
//   // Main.cpp: what the design may name.
//   static const bool Form1Registered = RegisterClass<TForm1, TForm>([](TProperties<TForm1>& P) {
//       P.Handler("FormCreate", &TForm1::FormCreate);
//       P.Handler("ExitClick", &TForm1::ExitClick);
//   }) && RegisterDesignFields<TForm1>([](TDesignFields<TForm1>& F) {
//       F.Add("Label21", &TForm1::Label21);
//   });
//
// Forms are freed with delete (or by the application at the end of Run); OnDestroy runs
// first, while the whole form still exists.

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/FormDesign.h"
#include "platform/TypInfo.h"

#include <functional>
#include <type_traits>
#include <typeinfo>
#include <vector>

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
typedef Set<TBorderIcon, biSystemMenu, biHelp> TBorderIcons;

enum TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
typedef Set<TFormStateItem, fsCreating, fsActivated> TFormState;

typedef int TModalResult;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// ---- Forms ----------------------------------------------------------------------------------

class TCustomForm : public TWinControl
{
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    // Fires OnDestroy (the form and its components are still whole).
    void BeforeDestruction() override;

    // ---- Design
    // Applies the design built into the program under ResourceName (e.g. "Main.form"), then
    // runs Loaded on every component, clears the loading flags and fires OnCreate.
    // EFormDesignError "<file>:<line>: <what>" on a fault in the design.
    void LoadDesign(const AnsiString& ResourceName);
    // The same from a text (tests, tools); FileName names it in errors.
    void LoadDesignText(const AnsiString& Text, const AnsiString& FileName);

    // ---- Window
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(const TBorderIcons& Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    // The bounds of the normal state: while maximised or minimised, those the window goes
    // back to. Setting them on such a window keeps its state.
    TRect NormalBounds() const;
    void SetNormalBounds(const TRect& Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value) { FAutoScroll = Value; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    int PixelsPerInch() const { return 96; }
    void SetPixelsPerInch(int) {}
    TFormState FormState() const { return FFormState; }
    // True while the form's window is the active one.
    bool Active() const;
    TCanvas* Canvas() { return ControlCanvas(); }

    // ---- Keys and focus
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    // Null, or a focusable control of this form (while loading: any of its controls);
    // otherwise EInvalidOperation "Cannot focus a disabled or invisible window".
    void SetActiveControl(TWinControl* Control);
    // Tells the active control that Sender takes the mouse (CM_CANCELMODE, LParam = Sender),
    // so that it closes what it has dropped down.
    void SendCancelMode(TControl* Sender);
    // Focuses Control (which must be able to take focus).
    void FocusControl(TWinControl* Control);
    // The control that has (or last had) the keyboard focus in this form.
    TWinControl* FocusedControl() const { return FFocusedControl; }
    // Records that Control took the focus: CM_EXIT / CM_ENTER along the parents and
    // CM_FOCUSCHANGED (LParam = Control) to every control of the form.
    void SetFocusedControl(TWinControl* Control);
    void ControlRemoved(TControl* Control);
    void ControlDisabled(TWinControl* Control);

    // ---- Showing and closing
    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form modally: the other windows take no input, a nested loop runs (timers,
    // serial hand-overs and posted closures go on) until ModalResult is non-zero, then the form
    // hides and the result is returned. EInvalidOperation "Cannot make a visible window modal".
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value);
    // Modal: ModalResult = mrCancel. Otherwise OnCloseQuery, OnClose, then hide (the main form
    // ends the application; caFree frees the form later).
    void Close();
    // Asks OnCloseQuery.
    virtual bool CloseQuery();
    // Frees the form once the current event is handled.
    void Release();
    void BringToFront();
    // Multiplies positions, sizes and font sizes of the form's controls by M / D.
    void ScaleBy(int M, int D);
    // Asks WM_GETMINMAXINFO (hooks on WindowProc may answer) and limits the user's resizing of
    // the window to its tracking sizes. The maximised size and place are the window manager's.
    void UpdateSizeLimits();

    // ---- Events
    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;

    // ---- For the layer
    bool DoKeyDown(TMessage& Message) { return TWinControl::DoKeyDown(Message); }
    bool DoKeyUp(TMessage& Message) { return TWinControl::DoKeyUp(Message); }
    bool DoKeyPress(TMessage& Message) { return TWinControl::DoKeyPress(Message); }
    void DoCreate();
    bool Showing() const override;

protected:
    TControlPeer* CreatePeer() override;
    void ApplyPeerState() override;
    void ApplyPeerBounds() override;
    bool PeerShouldShow() const override;
    void ApplyPeerVisibility() override;
    void PaintControl() override;
    void Dispatch(TMessage& Message) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);

private:
    void ApplyWindowFlags();
    void PlaceOnShow();
    void CloseModal();
    void CMDialogKeyForm(TMessage& Message);
    void FocusFirstControl();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    TFormState FFormState;
    bool FAutoScroll = false;
    bool FScaled = true;
    bool FKeyPreview = false;
    bool FWindowShown = false;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    TModalResult FModalResult = mrNone;
};

class TForm : public TCustomForm
{
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
    // CreateNew: a form built wholly in code, with no design (Dummy only tells the constructors
    // apart, as in the class library). A form class with a design loads it in its constructor.
    TForm(TComponent* AOwner, int /*Dummy*/) : TCustomForm(AOwner) {}
    static TForm* CreateNew(TComponent* AOwner) { return new TForm(AOwner, 0); }
};

// ---- Form fields bound by name --------------------------------------------------------------

// The fields a form class wants bound to its design's components: F.Add("Label21",
// &TForm1::Label21). A field whose component is missing from the design, or is of another
// class, is a design error.
template <class T>
class TDesignFields
{
public:
    template <class C, class V>
        requires std::is_base_of_v<C, T> && std::is_base_of_v<TComponent, V>
    void Add(const char* Name, V* C::*Field)
    {
        AddDesignField(typeid(T), Name, [Field](TObject* Form, TComponent* Component) {
            V* const Typed = dynamic_cast<V*>(Component);
            if (Component && !Typed)
                return false;
            static_cast<T*>(static_cast<TCustomForm*>(Form))->*Field = Typed;
            return true;
        });
    }

private:
    static void AddDesignField(const std::type_info& FormClass, const char* Name,
                               std::function<bool(TObject*, TComponent*)> Bind)
    {
        RegisterDesignField(FormClass, Name, std::move(Bind));
    }
};

template <class T, class F>
bool RegisterDesignFields(F Build)
{
    static_assert(std::is_base_of_v<TCustomForm, T>, "fields belong to a form class");
    TDesignFields<T> Fields;
    Build(Fields);
    return true;
}

// ---- Screen ---------------------------------------------------------------------------------

class TScreen : public TComponent
{
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    // The primary screen's size, or the size tests set.
    int Width() const;
    int Height() const;
    // Tests: pretend the screen is Width x Height (0, 0 returns to the real size).
    void SetSizeOverride(int AWidth, int AHeight);
    int PixelsPerInch() const { return 96; }
    // The work area (without panels).
    TRect WorkAreaRect() const;
    // Vertical to horizontal pixel density of the primary screen, from its physical size;
    // 1 when the screen does not tell or tells something implausible.
    double PixelDensityRatio() const;
    int WorkAreaWidth() const { return WorkAreaRect().Width(); }
    int WorkAreaHeight() const { return WorkAreaRect().Height(); }
    int DesktopWidth() const { return Width(); }
    int DesktopHeight() const { return Height(); }

    // crDefault lets each control show its own cursor; any other overrides them all.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    HCURSOR Cursors(int Index) const;
    void SetCursors(int Index, HCURSOR Handle);

    TCustomForm* ActiveForm() const;
    TWinControl* ActiveControl() const;
    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int Index) const;

    // For the forms: creation order, and which was shown last.
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void FormShown(TCustomForm* Form);

private:
    std::vector<TCustomForm*> FForms;
    std::vector<TCustomForm*> FShownOrder;
    TCursor FCursor = crDefault;
    bool FOverrideCursorSet = false;
    int FWidthOverride = 0;
    int FHeightOverride = 0;
};

// Created when the program starts; never null.
extern TScreen* Screen;

// DpiY / DpiX when both densities are plausible for a screen (40..1000 pixels per inch, the
// ratio within 1/2..2), else 1.
double PlausibleDensityRatio(double DpiX, double DpiY);

// The form that holds Control; EInvalidOperation "Control '%s' has no parent window" when none.
TCustomForm* ValidParentForm(TControl* Control);
