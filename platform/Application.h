#pragma once

// The application object: the message loop over the toolkit, termination, exception reports
// and the program's name and title. The GUI half (showing the main form, minimising, the
// exception dialog) is plugged in by the forms layer through TApplicationHooks, so this unit
// stays free of widgets.
//
//   int main()
//   {
//       Application->Initialize();
//       Application->SetTitle("Vonterax-3");
//       Application->CreateForm(Form1);   // Form1 is set before TForm1's constructor runs
//       Application->Run();               // frees the forms when the loop ends
//   }

#include "platform/Classes.h"
#include "platform/Messages.h"
#include "platform/SysUtils.h"

#include <atomic>
#include <exception>
#include <functional>
#include <new>
#include <vector>

class TForm;

typedef TMethodPtr<void(TObject* Sender, Exception* E)> TExceptionEvent;
// Sees the application window's messages first; true marks the message handled.
typedef TMethodPtr<bool(TMessage& Message)> TWindowHook;

// What the GUI layer installs (Forms.cpp). Every member may stay empty: headless defaults.
struct TApplicationHooks
{
    // Shows an error; default: "<title>: <text>" on stderr.
    std::function<void(const AnsiString& Title, const AnsiString& Text)> ShowException;
    // Run calls it before the loop starts (makes the main form visible).
    std::function<void()> ShowMainForm;
    std::function<void()> Minimize;
    std::function<void()> Restore;
    // The title changed (the main window's task entry may show it).
    std::function<void(const AnsiString& Title)> TitleChanged;
    // A message box with Win32 flags; returns IDOK, IDYES ... Default: the text on stderr, IDOK.
    std::function<int(const AnsiString& Text, const AnsiString& Caption, int Flags)> MessageBox;
};

class TApplication : public TComponent
{
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Creates the toolkit's application object unless one exists.
    void Initialize();
    // The executable's file name without extension until set.
    AnsiString Title() const;
    void SetTitle(const AnsiString& Value);
    // The resolved path of the running program (/proc/self/exe).
    AnsiString ExeName() const;

    // Runs the message loop until Terminate; returns at once when Terminate came first. When
    // the loop ends the owned components (the forms) are freed, the last created first.
    void Run();
    // Handles every pending event, timer and hand-over from worker threads, then returns.
    // Safe inside handlers, timers and modal loops.
    void ProcessMessages();
    // Waits for the next event and handles what is pending.
    void HandleMessage();
    // Ends Run (also when called before Run) and leaves nested loops.
    void Terminate();
    // Worker threads read it too (a timer's worker stops ticking when the program ends).
    bool Terminated() const { return FTerminated; }

    // The application's own hidden window: system-wide notices (WM_TIMECHANGE,
    // WM_WININICHANGE) arrive here and pass the main-window hooks, in the order hooked,
    // until one answers true.
    HWND Handle();
    void HookMainWindow(const TWindowHook& Hook);
    void UnhookMainWindow(const TWindowHook& Hook);

    // Reports the exception being handled (call inside a catch block): EAbort is silent;
    // otherwise OnException when assigned, else ShowException. Never throws.
    void HandleException(TObject* Sender);
    void HandleException(TObject* Sender, std::exception_ptr Error);
    // The message with "." added when its last character sorts above ".", titled with Title.
    void ShowException(Exception* E);

    // Creates a form owned by the application; Reference is set before the form's
    // constructor runs, and the first form created becomes the main form.
    template <class TFormClass>
    void CreateForm(TFormClass*& Reference);
    TForm* MainForm() const { return FMainForm; }
    // True while one of the program's windows is the active one.
    bool Active() const;
    void Minimize();
    // Un-minimises the main form, shows it, raises and activates it.
    void Restore();
    // A message box (MB_YESNO, MB_ICONSTOP ...); returns IDYES, IDNO, IDOK ... (Dialogs.h).
    int MessageBox(const AnsiString& Text, const AnsiString& Caption, int Flags = 0);

    TApplicationHooks& Hooks() { return FHooks; }

    TExceptionEvent OnException;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void SetMainForm(TForm* Form, TComponent* Component);

    void WndProc(TMessage& Message);

    std::atomic<bool> FTerminated{false};
    HWND FHandle = 0;
    std::vector<TWindowHook> FWindowHooks;
    bool FRunning = false;
    AnsiString FTitle;
    bool FTitleSet = false;
    TForm* FMainForm = nullptr;
    TComponent* FMainFormComponent = nullptr;
    TApplicationHooks FHooks;
};

// Created when the program starts; never null.
extern TApplication* Application;

// Prints an exception report to stderr (EAbort stays silent): what HandleException does when
// there is no application object or the report itself fails.
void HandleExceptionWithoutApplication(std::exception_ptr Error);

template <class TFormClass>
void TApplication::CreateForm(TFormClass*& Reference)
{
    void* Memory = ::operator new(sizeof(TFormClass));
    // Handlers the constructor runs (FormCreate) already reach the form through Reference.
    Reference = static_cast<TFormClass*>(Memory);
    try {
        new (Memory) TFormClass(this);
    } catch (...) {
        Reference = nullptr;
        ::operator delete(Memory);
        throw;
    }
    if (!FMainForm)
        SetMainForm(Reference, Reference);
}
