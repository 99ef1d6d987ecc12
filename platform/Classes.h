#pragma once

// The class library's component model: objects, method pointers (events), persistent objects,
// components with owners, string lists, pointer lists and threads with a cancellable hand-over
// to the main thread.
//
//   class TForm1 : public TForm {
//       void ExitClick(TObject* Sender);
//       ...
//       Button1->OnClick = TNotifyEvent(this, &TForm1::ExitClick);   // bind a member
//       if (Button1->OnClick) Button1->OnClick(Button1);              // assigned test and call
//       Timer1->OnTimer = TNotifyEvent([this](TObject*) { Tick(); }); // or any callable
//   };
//
//   auto* Label = new TLabel(Form1);           // Form1 owns it and frees it
//   Form1->FindComponent("label1");            // case-insensitive, owned components only

#include "platform/SysUtils.h"
#include "platform/System.h"
#include "platform/Types.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class TClassInfo;                       // TypInfo.h: registered class (name, parent, properties)
typedef const TClassInfo* TClass;
class TComponent;
class TWinControl;                      // Controls.h

// A component name that is not an identifier or is taken: "A component named %s already exists",
// "'%s' is not a valid component name".
class EComponentError : public Exception
{
public:
    using Exception::Exception;
};

// ---- Objects ------------------------------------------------------------------------------

// Root of the class hierarchy. Objects are not copied; persistent ones use Assign.
class TObject
{
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // The name of the object's own class ("TForm1"), also when it is not registered.
    AnsiString ClassName() const;
    // The object's class in the registry of TypInfo.h: its own class when registered, else the
    // nearest registered ancestor (null when none is registered).
    TClass ClassType() const;
    // True when the object is an instance of AClass or of a class derived from it.
    bool InheritsFrom(TClass AClass) const;
};

// ---- Method pointers ----------------------------------------------------------------------

// A method pointer with its type erased: what the type information reads and writes and what
// the form loader binds by handler name. Two are equal when they call the same member of the
// same object (or are copies of one bound callable).
struct TMethod
{
    void* Data = nullptr;                        // the object (or the bound callable)
    void (*Invoke)() = nullptr;                  // trampoline, cast back by TMethodPtr
    alignas(void*) unsigned char Code[2 * sizeof(void*)] = {}; // the member function pointer
    const std::type_info* Signature = nullptr;   // typeid of the call signature
    std::shared_ptr<void> Keep;                  // keeps a bound callable alive

    bool Assigned() const { return Invoke != nullptr; }

    friend bool operator==(const TMethod& A, const TMethod& B)
    {
        return A.Data == B.Data && A.Invoke == B.Invoke &&
               std::memcmp(A.Code, B.Code, sizeof A.Code) == 0;
    }
};

// Raised when a type-erased method is given to an event of another signature.
[[noreturn]] void RaiseMethodSignatureError();

template <class Sig>
class TMethodPtr;

// An event: an object and one of its member functions, or a bound callable. Empty when
// default-constructed or assigned nullptr. Calling an empty one does nothing (returns R()).
template <class R, class... Args>
class TMethodPtr<R(Args...)>
{
public:
    TMethodPtr() = default;
    TMethodPtr(std::nullptr_t) {}

    template <class C, class D>
        requires std::is_base_of_v<C, D>
    TMethodPtr(D* Object, R (C::*Member)(Args...))
    {
        BindMember<C>(static_cast<C*>(Object), Member);
    }

    template <class C, class D>
        requires std::is_base_of_v<C, D>
    TMethodPtr(const D* Object, R (C::*Member)(Args...) const)
    {
        BindMember<const C>(static_cast<const C*>(Object), Member);
    }

    // Any callable (lambda, std::function); copies of the event compare equal to each other.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TMethodPtr> &&
                 !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    explicit TMethodPtr(F&& Callable)
    {
        using TCallable = std::decay_t<F>;
        auto Held = std::make_shared<TCallable>(std::forward<F>(Callable));
        FMethod.Data = Held.get();
        FMethod.Keep = std::move(Held);
        FMethod.Invoke = reinterpret_cast<void (*)()>(&CallCallable<TCallable>);
        FMethod.Signature = &typeid(R(Args...));
    }

    // From the type-erased form; raises when the signatures differ.
    static TMethodPtr FromMethod(const TMethod& Method)
    {
        TMethodPtr Result;
        if (!Method.Assigned())
            return Result;
        if (!Method.Signature || *Method.Signature != typeid(R(Args...)))
            RaiseMethodSignatureError();
        Result.FMethod = Method;
        return Result;
    }

    const TMethod& Method() const { return FMethod; }
    void* Data() const { return FMethod.Data; }
    bool Assigned() const { return FMethod.Assigned(); }
    explicit operator bool() const { return FMethod.Assigned(); }

    R operator()(Args... A) const
    {
        if (!FMethod.Invoke) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        const auto Call = reinterpret_cast<R (*)(const TMethod&, Args...)>(FMethod.Invoke);
        return Call(FMethod, std::forward<Args>(A)...);
    }

    friend bool operator==(const TMethodPtr& A, const TMethodPtr& B)
    {
        return A.FMethod == B.FMethod;
    }
    friend bool operator==(const TMethodPtr& A, std::nullptr_t) { return !A.Assigned(); }

private:
    template <class C, class M>
    void BindMember(C* Object, M Member)
    {
        static_assert(sizeof(M) <= sizeof(TMethod::Code), "member pointer too large");
        if (!Object || !Member)
            return;
        FMethod.Data = const_cast<void*>(static_cast<const void*>(Object));
        std::memcpy(FMethod.Code, &Member, sizeof(M));
        FMethod.Invoke = reinterpret_cast<void (*)()>(&CallMember<C, M>);
        FMethod.Signature = &typeid(R(Args...));
    }

    template <class C, class M>
    static R CallMember(const TMethod& Method, Args... A)
    {
        M Member;
        std::memcpy(&Member, Method.Code, sizeof(M));
        return (static_cast<C*>(Method.Data)->*Member)(std::forward<Args>(A)...);
    }

    template <class TCallable>
    static R CallCallable(const TMethod& Method, Args... A)
    {
        return (*static_cast<TCallable*>(Method.Data))(std::forward<Args>(A)...);
    }

    TMethod FMethod;
};

template <class Sig>
bool Assigned(const TMethodPtr<Sig>& Method)
{
    return Method.Assigned();
}

// ---- Event types --------------------------------------------------------------------------

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
typedef Set<TShiftStateItem, ssShift, ssDouble> TShiftState;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

enum TOwnerDrawStateItem {
    odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive,
    odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
typedef Set<TOwnerDrawStateItem, odSelected, odComboBoxEdit> TOwnerDrawState;

typedef TMethodPtr<void(TObject* Sender)> TNotifyEvent;
typedef TMethodPtr<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>
    TMouseEvent;
typedef TMethodPtr<void(TObject* Sender, TShiftState Shift, int X, int Y)> TMouseMoveEvent;
typedef TMethodPtr<void(TObject* Sender, Word& Key, TShiftState Shift)> TKeyEvent;
// The key is one Windows-1250 byte, as the handlers compare and replace it.
typedef TMethodPtr<void(TObject* Sender, char& Key)> TKeyPressEvent;
typedef TMethodPtr<void(TObject* Sender, TCloseAction& Action)> TCloseEvent;
typedef TMethodPtr<void(TObject* Sender, bool& CanClose)> TCloseQueryEvent;
typedef TMethodPtr<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>
    TDrawItemEvent;
typedef TMethodPtr<void(TWinControl* Control, int Index, int& Height)> TMeasureItemEvent;
typedef TMethodPtr<void()> TThreadMethod;

// ---- Persistent objects -------------------------------------------------------------------

// An object that can copy another's state with Assign.
class TPersistent : public TObject
{
public:
    // Copies Source; when neither side knows the other, raises EConvertError
    // "Cannot assign a %s to a %s".
    virtual void Assign(TPersistent* Source);

protected:
    // Copies this object into Dest; the default raises the assign error.
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

// ---- Components ---------------------------------------------------------------------------

enum TComponentStateItem {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
    csFixups, csFreeNotification, csInline, csDesignInstance
};
typedef Set<TComponentStateItem, csLoading, csDesignInstance> TComponentState;

enum TOperation { opInsert, opRemove };

// A named object with an owner. The owner frees what it owns, the last created first; a
// component that is freed leaves its owner's list. Names are unique among one owner's
// components (case-insensitive); components without an owner are not checked.
class TComponent : public TPersistent
{
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // Raises EListError "List index out of bounds (%d)" for a bad index.
    TComponent* Components(int Index) const;
    // Position in the owner's list, -1 without owner.
    int ComponentIndex() const;

    const AnsiString& Name() const { return FName; }
    // Raises EComponentError for a name that is not an identifier or is taken in the owner.
    virtual void SetName(const AnsiString& NewName);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    // For the form loader (csLoading, csReading) and for Updating/Updated.
    void IncludeState(TComponentStateItem Item) { FComponentState.Include(Item); }
    void ExcludeState(TComponentStateItem Item) { FComponentState.Exclude(Item); }

    // The owned component with that name (case-insensitive), null when none.
    TComponent* FindComponent(const AnsiString& AName) const;
    // Makes this the owner of AComponent (taking it from its old owner).
    void InsertComponent(TComponent* AComponent);
    // Gives AComponent up; it then has no owner and is not freed by this one.
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component now, the last created first. A derived destructor calls it
    // first when owned components need the derived part of their owner while they go.
    void DestroyComponents();
    // Marks this and the owned components as being destroyed (csDestroying).
    void Destroying();

    // AComponent (of another owner) is told through Notification(opRemove) when this is freed,
    // and this when AComponent is freed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Called after the form loader has applied a design; clears csLoading.
    virtual void Loaded();
    void Updating() { FComponentState.Include(csUpdating); }
    void Updated() { FComponentState.Exclude(csUpdating); }

protected:
    // AComponent was inserted into or removed from this owner, or a component this one asked
    // to be told about is being freed. The default passes it on to the owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const AnsiString& CurName,
                                const AnsiString& NewName);

private:
    struct TNameIndex;

    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void IndexName(TComponent* AComponent);
    void UnindexName(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    // The named owned components by TextKey of their names, so that a form of a few hundred
    // components finds (and checks) each name without walking them all; made on first use.
    std::unique_ptr<TNameIndex> FNameIndex;
    std::vector<TComponent*> FFreeNotifies;
    AnsiString FName;
    int FTag = 0;
    TComponentState FComponentState;
};

// ---- Pointer lists ------------------------------------------------------------------------

// A list of untyped pointers; a bad index raises EListError "List index out of bounds (%d)".
class TList : public TObject
{
public:
    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Removes the first occurrence; returns its former index or -1.
    int Remove(void* Item);
    int IndexOf(void* Item) const;
    void Clear() { FItems.clear(); }
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }

    int Count() const { return static_cast<int>(FItems.size()); }
    void* Items(int Index) const;
    void SetItems(int Index, void* Item);
    int Capacity() const { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int Value);

private:
    void CheckIndex(int Index) const;

    std::vector<void*> FItems;
};

// A growable row of bits. Setting a bit past the end grows the row; reading past it or using
// a negative index raises EBitsError.
class TBits : public TObject
{
public:
    int Size() const { return static_cast<int>(FBits.size()); }
    void SetSize(int Value);
    bool Bits(int Index) const;
    void SetBits(int Index, bool Value);
    // The first clear bit, or Size when every bit is set.
    int OpenBit() const;

private:
    std::vector<bool> FBits;
};

// ---- Collections ---------------------------------------------------------------------------

class TCollection;

// An item of a collection, which owns it: made by the collection's Add, freed with it or by
// delete (which takes it out of the collection).
class TCollectionItem : public TPersistent
{
public:
    explicit TCollectionItem(TCollection* ACollection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    // Moves the item to another collection (null: none; the caller then owns it).
    void SetCollection(TCollection* Value);
    // The position in the collection, -1 without one.
    int Index() const;
    void SetIndex(int Value);
    // A number unique in the collection, kept when items move.
    int ID() const { return FID; }

protected:
    // Tells the collection that this item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;

    TCollection* FCollection = nullptr;
    int FID = 0;
};

// A list of items of one class that it owns. Bad indexes raise EListError.
class TCollection : public TPersistent
{
public:
    typedef TCollectionItem* (*TItemFactory)(TCollection* Collection);

    // MakeItem creates an item of the collection's item class inside the collection:
    // TCollection(Owner, CollectionItemFactory<TStoredValue>).
    TCollection(TPersistent* AOwner, TItemFactory MakeItem);
    ~TCollection() override;

    TPersistent* Owner() const { return FOwner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int Index) const;
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    // Changes between these two reach Update once, at the end.
    void BeginUpdate();
    void EndUpdate();
    // Copies the items of another collection, each by Assign.
    void Assign(TPersistent* Source) override;

protected:
    // An item changed (null: the collection as a whole).
    virtual void Update(TCollectionItem* Item);
    void Changed();

private:
    friend class TCollectionItem;

    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    void MoveItem(int CurIndex, int NewIndex);

    TPersistent* FOwner;
    TItemFactory FMakeItem;
    std::vector<TCollectionItem*> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
};

template <class T>
TCollectionItem* CollectionItemFactory(TCollection* Collection)
{
    return new T(Collection);
}

// ---- String lists -------------------------------------------------------------------------

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The abstract list of strings with attached objects. Descendants (list boxes, memos, the
// string list) override Get, GetCount, Put, Insert, Delete, Clear and may override the rest.
class TStrings : public TPersistent
{
public:
    virtual int Add(const AnsiString& S);
    virtual int AddObject(const AnsiString& S, TObject* AObject);
    void Append(const AnsiString& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    // Copies the items and objects of another TStrings.
    void Assign(TPersistent* Source) override;
    void BeginUpdate();
    void EndUpdate();
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2);
    // Case-insensitive (Polish letters folded); -1 when absent.
    virtual int IndexOf(const AnsiString& S) const;
    int IndexOfName(const AnsiString& Name) const;
    int IndexOfObject(TObject* AObject) const;
    virtual void Insert(int Index, const AnsiString& S) = 0;
    void InsertObject(int Index, const AnsiString& S, TObject* AObject);
    virtual void Move(int CurIndex, int NewIndex);
    bool Equals(TStrings* Strings) const;

    // Text files are Windows-1250; a file that is UTF-8 (byte-order mark, or valid UTF-8 with
    // non-ASCII text) is read as UTF-8 and written back as UTF-8. A text Windows-1250 cannot
    // hold is written as UTF-8 rather than losing characters. Lines end in CR LF. A save
    // that fails leaves the old file as it was (TSaveFileStream).
    // Errors: EFOpenError "Cannot open file %s", EFCreateError "Cannot create file %s",
    // EWriteError "Stream write error".
    virtual void LoadFromFile(const AnsiString& FileName);
    virtual void SaveToFile(const AnsiString& FileName);

    int Count() const { return GetCount(); }
    AnsiString Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const AnsiString& S) { Put(Index, S); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
    int Capacity() const { return GetCapacity(); }
    virtual void SetCapacity(int NewCapacity);

    // Every line followed by CR LF.
    AnsiString Text() const { return GetTextStr(); }
    // Splits at CR LF, LF and CR; a last line without a line break counts.
    void SetText(const AnsiString& Value) { SetTextStr(Value); }
    // Items joined by ','; an item with a character <= blank, '"' or ',' is quoted with '"'
    // (inner quotes doubled); one empty item gives "".
    AnsiString CommaText() const;
    // Items separated by ',' or blanks; quoted items may hold both; "a,,b" has three items,
    // a trailing ',' adds none.
    void SetCommaText(const AnsiString& Value);
    // Name=Value lines.
    AnsiString Names(int Index) const;
    AnsiString Values(const AnsiString& Name) const;
    // An empty value deletes the line.
    void SetValues(const AnsiString& Name, const AnsiString& Value);

protected:
    virtual AnsiString Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;
    virtual void Put(int Index, const AnsiString& S);
    virtual void PutObject(int Index, TObject* AObject);
    virtual int GetCapacity() const { return GetCount(); }
    virtual AnsiString GetTextStr() const;
    virtual void SetTextStr(const AnsiString& Value);
    // Called with true when BeginUpdate starts an update and false when EndUpdate ends it.
    virtual void SetUpdateState(bool Updating);
    int UpdateCount() const { return FUpdateCount; }
    [[noreturn]] void Error(const char* Message, int Data) const;
    // Value cut into lines as SetText cuts it.
    static std::vector<AnsiString> SplitText(const AnsiString& Value);

private:
    int FUpdateCount = 0;
    bool FFileIsUtf8 = false;   // the last file read was UTF-8
    bool FFileHasBom = false;
};

// Strings in memory, unsorted or kept sorted in the order of AnsiCompareText.
class TStringList : public TStrings
{
public:
    int Add(const AnsiString& S) override;
    int AddObject(const AnsiString& S, TObject* AObject) override;
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    // Binary search of a sorted list: true when found; Index is the match or the place where
    // S would go (with dupAccept the first of equal items).
    virtual bool Find(const AnsiString& S, int& Index) const;
    int IndexOf(const AnsiString& S) const override;
    // Raises "Operation not allowed on sorted string list" on a sorted list.
    void Insert(int Index, const AnsiString& S) override;
    virtual void Sort();
    void SetCapacity(int NewCapacity) override;

    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    // The order of sorted lists: AnsiCompareText (case-insensitive, Polish order).
    virtual int CompareStrings(const AnsiString& S1, const AnsiString& S2) const;
    AnsiString Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    TObject* GetObject(int Index) const override;
    void Put(int Index, const AnsiString& S) override;
    void PutObject(int Index, TObject* AObject) override;
    int GetCapacity() const override { return static_cast<int>(FList.capacity()); }
    void SetUpdateState(bool Updating) override;
    void InsertItem(int Index, const AnsiString& S, TObject* AObject);

private:
    struct TStringItem
    {
        AnsiString String;
        TObject* Object = nullptr;
    };

    void CheckIndex(int Index) const;

    std::vector<TStringItem> FList;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
};

// ---- Threads ------------------------------------------------------------------------------

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

extern const std::thread::id MainThreadID;
bool IsMainThread();

// Runs the closures that worker threads handed to the main thread and that are still
// waiting. The application's message loop, ProcessMessages and WaitFor call it; code that
// waits on the main thread without them may call it too. Only on the main thread.
void CheckSynchronize();

// A worker thread with cooperative control: nothing kills or suspends it from outside.
// Terminate sets a flag, wakes SleepUnlessTerminated and cancels a pending Synchronize;
// Suspend/Resume keep a count and the thread parks at the next parking point
// (ParkWhileSuspended, SleepUnlessTerminated, Synchronize). Priority is stored only.
//
// A C++ base cannot start a thread that calls a virtual of a half-built object, so a thread
// created with CreateSuspended false starts when control returns to the main loop, or at the
// first Resume/Start/WaitFor, whichever comes first. Derived classes whose Execute uses their
// own members call Terminate() and WaitFor() first in their destructor; the base destructor
// does the same, but then the derived part is already gone.
class TThread : public TObject
{
public:
    explicit TThread(bool CreateSuspended);
    // Terminates, cancels a pending hand-over, wakes and joins the thread.
    ~TThread() override;

    // Lowers the suspend count; at zero the thread starts or leaves its parking point.
    void Resume();
    // Raises the suspend count; called on the thread itself it parks at once.
    void Suspend();
    void Start() { Resume(); }
    bool Suspended() const;
    void Terminate();
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    // Waits until Execute has returned and gives ReturnValue. On the main thread it keeps
    // running the closures that workers hand over meanwhile. A thread never started returns
    // at once.
    int WaitFor();

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    // The object frees itself after Execute returns (on its own thread).
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    TThreadPriority Priority() const { return FPriority; }
    void SetPriority(TThreadPriority Value) { FPriority = Value; }
    int ReturnValue() const { return FReturnValue; }
    std::thread::id ThreadID() const { return FThreadID; }

    // Runs Method on the main thread and waits until it ran (inline on the main thread).
    // Returns false when the hand-over was cancelled (Terminate or CancelSynchronize) before
    // or while it ran; a cancelled wait ends at once, even while the main thread still runs
    // the method. An exception escaping Method goes to Application->HandleException on the
    // main thread; the worker only sees the return value.
    bool Synchronize(const std::function<void()>& Method);
    // The same for a thread that has no TThread object (AThread null: never cancelled).
    static bool Synchronize(TThread* AThread, const std::function<void()>& Method);
    // Runs Method on the main thread later; nobody waits for it (any thread). An exception of
    // Method goes to Application->HandleException.
    static void Queue(std::function<void()> Method);
    // Releases the worker from a pending Synchronize without terminating the thread.
    void CancelSynchronize();

    struct TSyncRequest; // one hand-over to the main thread (Classes.cpp)

protected:
    virtual void Execute() = 0;
    void SetReturnValue(int Value) { FReturnValue = Value; }
    // Parks while the suspend count is above zero (and the thread is not terminated).
    void ParkWhileSuspended();
    // Waits Milliseconds; false when woken early by Terminate.
    bool SleepUnlessTerminated(unsigned Milliseconds);

private:

    void Launch();
    void ThreadMain();
    void JoinOrDetach();

    mutable std::mutex FLock;
    std::condition_variable FWake;      // suspend count, terminate, finished
    std::thread FThread;
    std::thread::id FThreadID;
    std::shared_ptr<TSyncRequest> FPendingSync;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    bool FLaunched = false;
    int FSuspendCount = 0;
    bool FFreeOnTerminate = false;
    TThreadPriority FPriority = tpNormal;
    int FReturnValue = 0;
    std::shared_ptr<bool> FAlive;       // guards the deferred start against a freed object
};

// ---- Streams ------------------------------------------------------------------------------

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes read and written at Position. Read and Write return the bytes moved;
// the Buffer forms raise EReadError "Stream read error" / EWriteError "Stream write error"
// when fewer moved.
class TStream : public TObject
{
public:
    virtual int Read(void* Buffer, int Count) = 0;
    virtual int Write(const void* Buffer, int Count) = 0;
    virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;
    void ReadBuffer(void* Buffer, int Count);
    void WriteBuffer(const void* Buffer, int Count);
    // Copies Count bytes from Source's position (the whole of Source from its start when 0).
    Int64 CopyFrom(TStream* Source, Int64 Count);

    Int64 Position() { return Seek(0, soCurrent); }
    void SetPosition(Int64 Value) { Seek(Value, soBeginning); }
    virtual Int64 Size();
    virtual void SetSize(Int64 NewSize) = 0;
};

// Bytes in memory as a stream; writing past the end grows it.
class TMemoryStream : public TStream
{
public:
    int Read(void* Buffer, int Count) override;
    int Write(const void* Buffer, int Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    void SetSize(Int64 NewSize) override;
    void Clear();
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const AnsiString& FileName);
    void SaveToFile(const AnsiString& FileName);

    const char* Memory() const { return FData.data(); }
    const std::string& Bytes() const { return FData; }

private:
    std::string FData;
    Int64 FPosition = 0;
};

// Open modes of TFileStream; the share flags exist for callers and have no effect (POSIX
// knows no share modes).
inline constexpr Word fmCreate = 0xFFFF;
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;

// A file as a stream. fmCreate creates or empties the file (EFCreateError "Cannot create file
// %s"); the open modes raise EFOpenError "Cannot open file %s".
class TFileStream : public TStream
{
public:
    TFileStream(const AnsiString& FileName, Word Mode);
    ~TFileStream() override;

    int Read(void* Buffer, int Count) override;    // -1 on a read error
    int Write(const void* Buffer, int Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    void SetSize(Int64 NewSize) override;

    int Handle() const { return FHandle; }
    const AnsiString& FileName() const { return FFileName; }

protected:
    // Takes Handle, already open, as the stream of FileName.
    TFileStream(int Handle, const AnsiString& FileName) : FFileName(FileName), FHandle(Handle) {}
    // Closes the handle; false when the system reports that written bytes were lost.
    bool CloseHandle();

private:
    AnsiString FFileName;
    int FHandle = -1;
};

// A file saved whole or not at all. The bytes go to a new file beside FileName; Commit puts it
// in FileName's place, keeping the old file's permissions. Without Commit (an error on the
// way) the new file is removed and the old one stays as it was. Where the folder takes no new
// file, the file itself is emptied and written, as fmCreate does.
// Errors: EFCreateError "Cannot create file %s"; Commit raises EWriteError "Stream write error"
// when the bytes did not reach the disk, or EFCreateError when the new file cannot replace
// the old one.
class TSaveFileStream : public TFileStream
{
public:
    explicit TSaveFileStream(const AnsiString& FileName);
    ~TSaveFileStream() override;

    void Commit();

private:
    struct TOpened
    {
        int Handle;
        std::string Target;
        std::string Temporary;
    };
    static TOpened Open(const AnsiString& FileName);
    TSaveFileStream(const AnsiString& FileName, TOpened Opened);

    std::string FTarget;    // the file replaced: FileName, or where its link points
    std::string FTemporary; // the new file; empty when writing FileName in place
    bool FDone = false;
};
