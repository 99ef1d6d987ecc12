/*
 * Runs the program over the Qt toolkit. A TApplication is made before main, Initialize creates the
 * QApplication, Run shows the main form through the installed hooks and enters the Qt loop, and
 * Terminate ends it. ProcessMessages and HandleMessage pump Qt events and then run thread
 * hand-overs through CheckSynchronize. HandleException sends exceptions to OnException or
 * ShowException, and falls back to a stderr report. GUI actions (main form, minimise, restore,
 * message boxes) go through FHooks; an empty hook means a stderr report or no action. The hidden
 * window from Handle passes its messages to the main-window hooks before DefWindowProc.
 */
#include "platform/Application.h"

#include "platform/SysUtils.h"
#include "platform/Windows.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

TApplication* Application = nullptr;

namespace {

// Created before main, as the class library's application object is.
const bool ApplicationCreated = [] {
    // Keeps an object that other static initialisation already assigned to Application.
    if (!Application)
        Application = new TApplication(nullptr);
    return true;
}();

void PrintReport(const AnsiString& Title, const AnsiString& Text)
{
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), Text.c_str());
}

} // namespace

void HandleExceptionWithoutApplication(std::exception_ptr Error)
{
    if (!Error)
        return;
    try {
        // Rethrowing is how the exception's type is read from an exception_ptr; EAbort is caught
        // before std::exception, so it prints nothing.
        std::rethrow_exception(Error);
    } catch (const EAbort&) {
    } catch (const std::exception& E) {
        std::fprintf(stderr, "Exception: %s\n", E.what());
    } catch (...) {
        std::fprintf(stderr, "Exception of unknown type\n");
    }
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
}

TApplication::~TApplication()
{
    // Forms first: their widgets need the toolkit's application object, which stays.
    DestroyComponents();
    // FHandle exists only if Handle was called at least once.
    if (FHandle)
        DeallocateHWnd(FHandle);
    // Clears the global only when it points at this object; destroying another instance leaves it
    // set.
    if (Application == this)
        Application = nullptr;
}

HWND TApplication::Handle()
{
    // Made on first call; the lambda captures this, and the destructor deallocates the window.
    if (!FHandle)
        FHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    return FHandle;
}

void TApplication::HookMainWindow(const TWindowHook& Hook)
{
    // A hook already present is not added again, so it runs once per message and one Unhook
    // removes it.
    if (std::find(FWindowHooks.begin(), FWindowHooks.end(), Hook) == FWindowHooks.end())
        FWindowHooks.push_back(Hook);
}

void TApplication::UnhookMainWindow(const TWindowHook& Hook)
{
    const auto Found = std::find(FWindowHooks.begin(), FWindowHooks.end(), Hook);
    if (Found != FWindowHooks.end())
        FWindowHooks.erase(Found);
}

void TApplication::WndProc(TMessage& Message)
{
    // A hook may unhook itself or another one while it runs.
    const std::vector<TWindowHook> Hooks = FWindowHooks;
    for (const TWindowHook& Hook : Hooks) {
        // Skips a hook that an earlier hook removed while handling this same message.
        if (std::find(FWindowHooks.begin(), FWindowHooks.end(), Hook) == FWindowHooks.end())
            continue;
        if (Hook(Message))
            return;
    }
    // Reached only when no hook returned true.
    Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TApplication::Initialize()
{
    // Later calls do nothing once any Qt application object exists.
    if (QCoreApplication::instance())
        return;
    // The toolkit keeps references to argc and argv for its whole life.
    static std::string ProgramName = ExeName().StdString();
    // Only the program name is passed to Qt, never the real command-line arguments.
    static int Argc = 1;
    static char* Argv[] = {ProgramName.data(), nullptr};
    new QApplication(Argc, Argv); // lives until the process ends
    // The class library ends the program when the main form closes, not with the last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

AnsiString TApplication::Title() const
{
    if (FTitleSet)
        return FTitle;
    // Example: ExeName "/opt/kx/kx.bin" gives the title "kx".
    return ChangeFileExt(ExtractFileName(ExeName()), AnsiString());
}

void TApplication::SetTitle(const AnsiString& Value)
{
    // Only a repeated value after an explicit set is skipped; the first SetTitle always fires
    // TitleChanged, even when it equals the default title.
    if (FTitleSet && FTitle == Value)
        return;
    FTitle = Value;
    FTitleSet = true;
    if (FHooks.TitleChanged)
        FHooks.TitleChanged(Value);
}

AnsiString TApplication::ExeName() const
{
    return ParamStr(0);
}

void TApplication::Run()
{
    // A second Run, or a Run after Terminate, skips the loop but still frees the components below.
    if (!FTerminated && !FRunning) {
        Initialize();
        FRunning = true;
        if (FHooks.ShowMainForm)
            FHooks.ShowMainForm();
        // Hand-overs posted before the loop existed run first.
        CheckSynchronize();
        if (!FTerminated)
            QCoreApplication::exec();
        FRunning = false;
        // Set so that any later Run returns without entering the loop.
        FTerminated = true;
    }
    // Runs also when the loop was skipped, so the owned forms are freed in every case.
    DestroyComponents();
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    CheckSynchronize();
}

void TApplication::HandleMessage()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    CheckSynchronize();
}

void TApplication::Terminate()
{
    FTerminated = true;
    // Leaves the main loop and any nested one; ignored by the toolkit before the loop runs,
    // which is why Run checks the flag first.
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

void TApplication::HandleException(TObject* Sender)
{
    // Useful only inside a catch block; elsewhere current_exception is null and the call returns
    // at once.
    HandleException(Sender, std::current_exception());
}

void TApplication::HandleException(TObject* Sender, std::exception_ptr Error)
{
    if (!Error)
        return;
    try {
        try {
            std::rethrow_exception(Error);
        } catch (const EAbort&) {
            return;
        } catch (Exception& E) {
            if (OnException)
                OnException(Sender, &E);
            else
                ShowException(&E);
        } catch (const std::exception& E) {
            // Wraps a foreign std::exception so handlers always receive an Exception*; the wrapper
            // lives only for this call.
            Exception Wrapped{AnsiString(E.what())};
            if (OnException)
                OnException(Sender, &Wrapped);
            else
                ShowException(&Wrapped);
        }
    } catch (...) {
        // The report itself failed (or the error was no std::exception): still say something.
        HandleExceptionWithoutApplication(std::current_exception());
    }
}

void TApplication::ShowException(Exception* E)
{
    if (!E)
        return;
    AnsiString Text = E->Message();
    // Text is 1-based, so this tests the last character. Example: "Disk full" becomes "Disk
    // full."; "Done!" stays as it is because '!' sorts below '.'.
    if (!Text.IsEmpty() && Text[Text.Length()] > U'.')
        Text += ".";
    if (FHooks.ShowException)
        FHooks.ShowException(Title(), Text);
    else
        PrintReport(Title(), Text);
}

bool TApplication::Active() const
{
    // False before Initialize, while qApp is null.
    return qApp && QApplication::activeWindow() != nullptr;
}

void TApplication::Minimize()
{
    if (FHooks.Minimize)
        FHooks.Minimize();
}

void TApplication::Restore()
{
    if (FHooks.Restore)
        FHooks.Restore();
}

int TApplication::MessageBox(const AnsiString& Text, const AnsiString& Caption, int Flags)
{
    if (FHooks.MessageBox)
        return FHooks.MessageBox(Text, Caption, Flags);
    PrintReport(Caption, Text);
    return 1; // IDOK
}

void TApplication::SetMainForm(TForm* Form, TComponent* Component)
{
    FMainForm = Form;
    FMainFormComponent = Component;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Clears both fields when the main form's component is removed, so MainForm stops returning a
    // form that is being destroyed.
    if (Operation == opRemove && AComponent && AComponent == FMainFormComponent) {
        FMainForm = nullptr;
        FMainFormComponent = nullptr;
    }
}
