#pragma once

// Keeps a program to one running instance per program path: a later start hands its command
// line to the first and, unless its handler says otherwise, ends.

#include "platform/Classes.h"
#include "platform/SyncObjs.h"
#include "platform/System.h"

#include <functional>
#include <memory>
#include <string>

class TInstanceLock;

typedef TMethodPtr<void(TObject* Sender, const char* CommandLine)> TReceiveCommandLineEvent;
typedef TMethodPtr<void(TObject* Sender, bool& ShutDown)> TSecondInstanceEvent;

class TSingleAppInstance : public TComponent
{
public:
    // Enabled only when made by a loading owner: a guard in a form design acts, one made in
    // code waits to be enabled.
    explicit TSingleAppInstance(TComponent* AOwner);
    ~TSingleAppInstance() override;

    void Loaded() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Names the instance; empty means the program's own path.
    AnsiString Marker() const { return FMarker; }
    void SetMarker(const AnsiString& Value);
    bool PassCommandLine() const { return FPassCommandLine; }
    void SetPassCommandLine(bool Value) { FPassCommandLine = Value; }

    static bool IsValidMarkerText(const AnsiString& Text);
    static void AssertValidMarkerText(const AnsiString& Text);
    static AnsiString TranslateSlashes(const AnsiString& Text);

    TReceiveCommandLineEvent OnReceiveCommandLine;
    TSecondInstanceEvent OnSecondInstance;

protected:
    virtual void DoOnSecondInstance(bool& ShutDown);
    virtual void DoReceiveCommandLine(const char* CommandLine);

private:
    void PerformSingletonCode();
    bool CreateInternalMapFile();
    void ReleaseInternalMapFile();
    // False when the first instance ended meanwhile and this one holds the claim now.
    bool PassThisInstanceCommandLine();
    void TakeSecondInstanceAction();
    void Receive(const std::string& Text, const std::function<void()>& Reply);

    std::unique_ptr<TInstanceLock> FLock;
    TCriticalSection FTextLock;
    bool FEnabled = false;
    AnsiString FMarker;
    bool FPassCommandLine = true;
    std::string FReceived;
};
