/*
 * Runtime support for a component library: object identity through the type registry, assignment
 * between persistent objects, the owner tree of components with a name index and free
 * notifications, bit and pointer lists, owned item collections, string lists with text, comma and
 * file forms, and worker threads that hand calls to the main thread. An owner deletes its
 * components newest first in DestroyComponents, after telling those that asked for free
 * notifications. Collections and string lists batch change notices through an update count, so
 * only the outermost EndUpdate reports. Threads hand closures to the main thread through one
 * global queue guarded by one lock. CheckSynchronize drains that queue on the main thread, woken
 * by a call posted to the Qt event loop, while a waiting worker blocks on the request's condition
 * until it is Done or Cancelled.
 */
#include "platform/Classes.h"

#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>

// ---- Objects ------------------------------------------------------------------------------

AnsiString TObject::ClassName() const
{
    // The registry entry is found from typeid of the object itself, which for a polymorphic type
    // names the most derived class even when called through a base pointer.
    return TypInfoDetail::ClassEntry(typeid(*this))->ClassName();
}

TClass TObject::ClassType() const
{
    return TypInfoDetail::ClassOf(this);
}

bool TObject::InheritsFrom(TClass AClass) const
{
    // A null class is inherited by nothing; otherwise the class itself decides whether this object
    // is one of its instances.
    return AClass && AClass->IsInstance(this);
}

void RaiseMethodSignatureError()
{
    throw EPropertyError("Incompatible handler: its parameters differ from the event's");
}

// ---- Persistent objects -------------------------------------------------------------------

void TPersistent::Assign(TPersistent* Source)
{
    // Assignment is double dispatch: the source is asked to copy itself into this object through
    // AssignTo, and a null source fails at once with "nil" as its class name.
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
    // The base AssignTo knows no target, so it turns back to the destination's AssignError; when
    // neither side's override handles the pair, EConvertError is thrown.
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source)
{
    const AnsiString SourceName = Source ? Source->ClassName() : AnsiString("nil");
    // The message takes the source class name first, then this object's class.
    throw EConvertError(SAssignError, {SourceName, ClassName()});
}

// ---- Components ---------------------------------------------------------------------------

namespace {

// Only ASCII identifiers pass: a letter or underscore first, then letters, digits or underscores,
// so "_a1" passes, "1a" fails at its first byte, and any byte of 0x80 or above fails.
bool IsValidIdent(const AnsiString& Name)
{
    const std::string& Bytes = Name.StdString();
    if (Bytes.empty())
        return false;
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        const unsigned char Ch = static_cast<unsigned char>(Bytes[i]);
        const bool Letter = (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '_';
        const bool Digit = Ch >= '0' && Ch <= '9';
        if (!(Letter || (i > 0 && Digit)))
            return false;
    }
    return true;
}

template <class T>
void EraseValue(std::vector<T*>& List, T* Item)
{
    // Erase-remove drops every occurrence of Item; an absent item leaves the list untouched.
    List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

} // namespace

// Maps the TextKey of each child's name to the children holding it, so FindComponent needs no
// walk; IndexName creates it on the first named child.
struct TComponent::TNameIndex
{
    // Owners refuse duplicate names, but a derived ValidateRename may let one through: every
    // holder of a key is kept and the first in the owner's order wins, as a walk would find.
    std::unordered_map<std::u32string, std::vector<TComponent*>> Holders;
};

TComponent::TComponent(TComponent* AOwner)
{
    // Joining the owner goes through InsertComponent, which also sends opInsert through the
    // owner's tree.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Destroying marks this and every descendant csDestroying before anything is freed, so
    // handlers called during teardown can tell a dying component.
    Destroying();
    // Everyone who asked to be told about this component hears of its end first.
    while (!FFreeNotifies.empty()) {
        // The pair is unlinked on both sides before the notice, so the loop shrinks by one each
        // round even though Notification calls RemoveFreeNotification again.
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        EraseValue(Other->FFreeNotifies, static_cast<TComponent*>(this));
        Other->Notification(this, opRemove);
    }
    // Owned children are freed first; only then does this leave its own owner, whose opRemove goes
    // through the owner's tree.
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const
{
    // An index outside 0 to ComponentCount()-1 throws EListError carrying the index.
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(SListIndexError, {Index});
    return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    const auto& Siblings = FOwner->FComponents;
    const auto It = std::find(Siblings.begin(), Siblings.end(), this);
    // Gives -1 without an owner or when the owner's list does not hold this component.
    return It == Siblings.end() ? -1 : static_cast<int>(It - Siblings.begin());
}

void TComponent::SetName(const AnsiString& NewName)
{
    // Exact comparison: a change of case only is not skipped here and goes through validation,
    // where SameText lets it pass.
    if (FName == NewName)
        return;
    // An empty name is accepted without the identifier test; it also drops the component from its
    // owner's index.
    if (!NewName.IsEmpty() && !IsValidIdent(NewName))
        throw EComponentError("'%s' is not a valid component name", {NewName});
    // Without an owner the component validates itself with a null component, which the base
    // ValidateRename accepts unchecked.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    // The index is keyed by name, so the entry under the old name is removed before the assignment
    // and the new one is added after it; otherwise a stale key would remain.
    if (FOwner)
        FOwner->UnindexName(this);
    FName = NewName;
    if (FOwner)
        FOwner->IndexName(this);
}

void TComponent::ValidateRename(TComponent* AComponent, const AnsiString& CurName,
                                const AnsiString& NewName)
{
    // Only renames of this owner's own children to a non-empty name that differs beyond case are
    // checked, so "Edit1" to "EDIT1" skips the lookup and a component never clashes with itself.
    if (AComponent && !NewName.IsEmpty() && !SameText(CurName, NewName) &&
        AComponent->FOwner == this) {
        const TComponent* Existing = FindComponent(NewName);
        if (Existing && Existing != AComponent)
            throw EComponentError("A component named %s already exists", {NewName});
    }
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const
{
    if (AName.IsEmpty() || !FNameIndex)
        return nullptr;
    // One holder is returned directly; with several, the owner's list order picks the winner.
    const auto Found = FNameIndex->Holders.find(TextKey(AName));
    if (Found == FNameIndex->Holders.end())
        return nullptr;
    const std::vector<TComponent*>& Holders = Found->second;
    if (Holders.size() == 1)
        return Holders.front();
    for (TComponent* Component : FComponents)
        if (std::find(Holders.begin(), Holders.end(), Component) != Holders.end())
            return Component;
    return nullptr;
}

void TComponent::IndexName(TComponent* AComponent)
{
    // Unnamed components are not indexed, which is why FindComponent answers null for an empty
    // name and UnindexName skips them too.
    if (AComponent->FName.IsEmpty())
        return;
    // Owners without named children never allocate the map.
    if (!FNameIndex)
        FNameIndex = std::make_unique<TNameIndex>();
    FNameIndex->Holders[TextKey(AComponent->FName)].push_back(AComponent);
}

void TComponent::UnindexName(TComponent* AComponent)
{
    if (AComponent->FName.IsEmpty() || !FNameIndex)
        return;
    const auto Found = FNameIndex->Holders.find(TextKey(AComponent->FName));
    if (Found == FNameIndex->Holders.end())
        return;
    EraseValue(Found->second, AComponent);
    // An empty bucket is erased so the map holds only names still in use.
    if (Found->second.empty())
        FNameIndex->Holders.erase(Found);
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // A null component or one this already owns is a no-op, so no second opInsert is sent.
    if (!AComponent || AComponent->FOwner == this)
        return;
    // The incoming name is validated before the component leaves its old owner, so a refusal
    // leaves it where it was.
    ValidateRename(AComponent, AnsiString(), AComponent->FName);
    // A component moving between owners is first removed from the old one, which sends opRemove
    // there.
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    // The base Notification forwards opInsert to every child, the newcomer included.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner != this)
        return;
    // Notified before removal, so handlers still see the component in the list with its owner set;
    // the base Notification also breaks free-notification links to it.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
    // Insert and Remove only keep the list, the back-pointer and the name index in step; the
    // notices come from InsertComponent and RemoveComponent.
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    IndexName(AComponent);
}

void TComponent::Remove(TComponent* AComponent)
{
    EraseValue(FComponents, AComponent);
    UnindexName(AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents()
{
    // Takes the back each time, so the newest child goes first; by the time delete runs, the
    // child's owner is null, so its destructor does not call back into this list.
    while (!FComponents.empty()) {
        TComponent* Instance = FComponents.back();
        // Siblings that point at it hear of it only when it asked for free notifications.
        if (Instance->FComponentState.Contains(csFreeNotification))
            RemoveComponent(Instance);
        else
            Remove(Instance);
        delete Instance;
    }
}

void TComponent::Destroying()
{
    // The flag makes later calls return at once, so a child marked by its parent skips the work
    // again when its own destructor calls Destroying.
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (std::size_t i = 0; i < FComponents.size(); ++i)
        FComponents[i]->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Siblings under one owner get no direct link: with the flag set, DestroyComponents frees this
    // through RemoveComponent, whose opRemove already reaches every sibling.
    if (!FOwner || AComponent->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) ==
            FFreeNotifies.end()) {
            FFreeNotifies.push_back(AComponent);
            // The link is two-way: the other side is asked to record this too, and the find test
            // above ends that recursion after one round.
            AComponent->FreeNotification(this);
        }
    }
    // The flag is set even when no link was made.
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent)
        return;
    // Both directions are unlinked, and no notice is sent.
    EraseValue(FFreeNotifies, AComponent);
    EraseValue(AComponent->FFreeNotifies, this);
}

void TComponent::Loaded()
{
    // The base Loaded only clears csLoading.
    FComponentState.Exclude(csLoading);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    // An opRemove for a component drops any free-notification link with it, so neither side keeps
    // the other's pointer.
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // By index: a handler may free components while we walk.
    for (std::size_t i = 0; i < FComponents.size(); ++i)
        FComponents[i]->Notification(AComponent, Operation);
}

// ---- Pointer lists ------------------------------------------------------------------------

// ---- TBits ------------------------------------------------------------------------------------

void TBits::SetSize(int Value)
{
    if (Value < 0)
        throw EBitsError(SBitsIndexError);
    // Growing fills the new bits with false; shrinking drops the top bits.
    FBits.resize(static_cast<std::size_t>(Value), false);
}

bool TBits::Bits(int Index) const
{
    if (Index < 0 || Index >= Size())
        throw EBitsError(SBitsIndexError);
    return FBits[static_cast<std::size_t>(Index)];
}

void TBits::SetBits(int Index, bool Value)
{
    if (Index < 0)
        throw EBitsError(SBitsIndexError);
    // Writing past the end grows the set: SetBits(9, true) on an empty set gives Size 10 with only
    // bit 9 set, while reading past the end throws.
    if (Index >= Size())
        SetSize(Index + 1);
    FBits[static_cast<std::size_t>(Index)] = Value;
}

int TBits::OpenBit() const
{
    // Gives the first clear bit, or Size() when all are set: bits 1,1,0 give 2, and bits 1,1 give
    // 2 as well.
    return static_cast<int>(std::find(FBits.begin(), FBits.end(), false) - FBits.begin());
}

void TList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(SListIndexError, {Index});
}

int TList::Add(void* Item)
{
    FItems.push_back(Item);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item)
{
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count())
        throw EListError(SListIndexError, {Index});
    FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index)
{
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

int TList::Remove(void* Item)
{
    const int Index = IndexOf(Item);
    // Only the first occurrence is removed; the result is its former index, or -1 when absent.
    if (Index >= 0)
        Delete(Index);
    return Index;
}

int TList::IndexOf(void* Item) const
{
    const auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    // NewIndex is checked against the count before removal, so it must name an existing slot:
    // Move(0, 2) on [a, b, c] gives [b, c, a].
    CheckIndex(NewIndex);
    void* Item = Items(CurIndex);
    Delete(CurIndex);
    Insert(NewIndex, Item);
}

void* TList::Items(int Index) const
{
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)];
}

void TList::SetItems(int Index, void* Item)
{
    CheckIndex(Index);
    FItems[static_cast<std::size_t>(Index)] = Item;
}

void TList::SetCapacity(int Value)
{
    // A capacity below the count throws; reserve never shrinks the storage.
    if (Value < Count())
        throw EListError(SListCapacityError, {Value});
    FItems.reserve(static_cast<std::size_t>(Value));
}

// ---- Collections ---------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* ACollection)
{
    // The collection registers the item through InsertItem, which appends it and gives it the next
    // ID.
    SetCollection(ACollection);
}

TCollectionItem::~TCollectionItem()
{
    // Leaving the collection here is what lets Delete and Clear free an item with a plain delete.
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* Value)
{
    // The early return prevents a second insert into the same collection; a move goes through
    // RemoveItem of the old collection, then InsertItem of the new one.
    if (Value == FCollection)
        return;
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this);
}

int TCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    const auto& Items = FCollection->FItems;
    // Position by linear search of the collection's list.
    return static_cast<int>(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

void TCollectionItem::SetIndex(int Value)
{
    const int Current = Index();
    // A detached item ignores the call; MoveItem clamps the target, so SetIndex(99) on three items
    // moves to the last slot.
    if (Current >= 0 && Value != Current)
        FCollection->MoveItem(Current, Value);
}

void TCollectionItem::Changed(bool AllItems)
{
    // A null item tells Update that the whole collection changed; inside BeginUpdate and EndUpdate
    // nothing is reported until EndUpdate sends its own whole-collection notice.
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(TPersistent* AOwner, TItemFactory MakeItem)
    : FOwner(AOwner), FMakeItem(MakeItem)
{
}

TCollection::~TCollection()
{
    // Clear's EndUpdate brings the count back to 1, not 0, so no Update runs during teardown.
    FUpdateCount = 1; // no updates from a collection going away
    Clear();
}

TCollectionItem* TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(SListIndexError, {Index});
    return FItems[std::size_t(Index)];
}

TCollectionItem* TCollection::Add()
{
    // The result is the collection's new last item.
    return FMakeItem(this); // the item's constructor inserts it
}

TCollectionItem* TCollection::Insert(int Index)
{
    if (Index < 0 || Index > Count())
        throw EListError(SListIndexError, {Index});
    BeginUpdate(); // the add and the move are one change
    TCollectionItem* const Item = Add();
    // The new item starts at Count()-1: Insert(0) on [a, b] gives [new, a, b], and only EndUpdate
    // reports it.
    MoveItem(Count() - 1, Index);
    EndUpdate();
    return Item;
}

void TCollection::Delete(int Index)
{
    // Items checks the range; the item's destructor takes it out of the list.
    delete Items(Index);
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    // Each delete removes the back item through its destructor, so the loop shrinks the list.
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // An EndUpdate at zero is ignored; reaching zero calls Changed, which calls Update(nullptr).
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCollection::Assign(TPersistent* Source)
{
    // Only another collection is copied item by item; anything else goes the TPersistent route.
    auto* const Other = dynamic_cast<TCollection*>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    // If an item's Assign throws, EndUpdate still runs so the count is not left raised; the items
    // copied so far stay.
    try {
        Clear();
        for (TCollectionItem* const Item : Other->FItems)
            Add()->Assign(Item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Update is a hook: this base version ignores every notice, and a null item means all items.
void TCollection::Update(TCollectionItem* /*Item*/)
{
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item)
{
    FItems.push_back(Item);
    Item->FCollection = this;
    // The counter only grows, so an ID is not handed out twice in one collection, even after
    // deletions.
    Item->FID = FNextID++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item)
{
    FItems.erase(std::find(FItems.begin(), FItems.end(), Item));
    Item->FCollection = nullptr;
    Changed();
}

void TCollection::MoveItem(int CurIndex, int NewIndex)
{
    // The target is clamped to 0 through Count()-1, while CurIndex is used as given, so callers
    // pass a valid position.
    NewIndex = std::clamp(NewIndex, 0, Count() - 1);
    TCollectionItem* const Item = FItems[std::size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, Item);
    Changed();
}

// ---- String lists -------------------------------------------------------------------------

namespace {

// Ends an update also when the work in between raises.
class TUpdateGuard
{
public:
    explicit TUpdateGuard(TStrings* Strings) : FStrings(Strings) { FStrings->BeginUpdate(); }
    ~TUpdateGuard() { FStrings->EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TStrings* FStrings;
};

// A NUL inside the text separates like a blank (the class library stopped reading there).
bool IsBlankOrControl(unsigned char Ch)
{
    // Bytes 0 through 32 count as blanks; bytes of 0x80 and above do not.
    return Ch <= ' ';
}

} // namespace

void TStrings::Error(const char* Message, int Data) const
{
    // The number is the message's only argument.
    throw EStringListError(Message, {Data});
}

int TStrings::Add(const AnsiString& S)
{
    // Appends through the virtual Insert at the current count.
    const int Index = GetCount();
    Insert(Index, S);
    return Index;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject)
{
    const int Index = Add(S);
    // The object is set after insertion; a descendant that keeps no objects ignores it, since the
    // base PutObject does nothing.
    PutObject(Index, AObject);
    return Index;
}

void TStrings::AddStrings(TStrings* Strings)
{
    if (!Strings)
        return;
    // One update around the whole copy, so observers see one change instead of one per line.
    TUpdateGuard Update(this);
    // The count is read once, so adding a list to itself copies exactly its original lines.
    const int Count = Strings->GetCount();
    for (int i = 0; i < Count; ++i)
        AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Assign(TPersistent* Source)
{
    // Self-assignment returns early because Clear would empty the source before the copy.
    if (Source == this)
        return;
    if (auto* Strings = dynamic_cast<TStrings*>(Source)) {
        TUpdateGuard Update(this);
        Clear();
        AddStrings(Strings);
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::BeginUpdate()
{
    // SetUpdateState runs only on the transitions from 0 to 1 and from 1 to 0, so nested updates
    // notify once.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    // An unbalanced EndUpdate at zero is ignored.
    if (FUpdateCount == 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool /*Updating*/)
{
}

void TStrings::Exchange(int Index1, int Index2)
{
    // Swaps through Get, Put, GetObject and PutObject, so it works on any descendant.
    TUpdateGuard Update(this);
    const AnsiString TempString = Get(Index1);
    TObject* TempObject = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, TempString);
    PutObject(Index2, TempObject);
}

int TStrings::IndexOf(const AnsiString& S) const
{
    const int Count = GetCount();
    for (int i = 0; i < Count; ++i)
        if (AnsiCompareText(Get(i), S) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const AnsiString& Name) const
{
    const int Count = GetCount();
    for (int i = 0; i < Count; ++i) {
        const AnsiString S = Get(i);
        // Pos is 1-based and 0 when absent: "a=b=c" has the name "a", "=x" has an empty name, and
        // a line without '=' never matches.
        const int P = S.Pos("=");
        if (P != 0 && AnsiCompareText(S.SubString(1, P - 1), Name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const
{
    const int Count = GetCount();
    for (int i = 0; i < Count; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    TUpdateGuard Update(this);
    const AnsiString TempString = Get(CurIndex);
    TObject* TempObject = GetObject(CurIndex);
    // The insert goes into the shortened list: Move(0, 2) on [a, b, c] gives [b, c, a].
    Delete(CurIndex);
    InsertObject(NewIndex, TempString, TempObject);
}

bool TStrings::Equals(TStrings* Strings) const
{
    // Compares with the string type's ==, not AnsiCompareText, and ignores the objects.
    if (!Strings || Strings->GetCount() != GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (!(Get(i) == Strings->Get(i)))
            return false;
    return true;
}

TObject* TStrings::GetObject(int /*Index*/) const
{
    // The base list keeps no objects.
    return nullptr;
}

void TStrings::Put(int Index, const AnsiString& S)
{
    // The base Put replaces by delete and insert, keeping the object; TStringList writes in place.
    TObject* TempObject = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, TempObject);
}

void TStrings::PutObject(int /*Index*/, TObject* /*AObject*/)
{
}

void TStrings::SetCapacity(int /*NewCapacity*/)
{
}

AnsiString TStrings::GetTextStr() const
{
    std::string Text;
    const int Count = GetCount();
    for (int i = 0; i < Count; ++i) {
        Text += Get(i).StdString();
        // Each line, the last included, ends in CRLF: "a", "b" give "a\r\nb\r\n", and an empty
        // list gives an empty string.
        Text += "\r\n";
    }
    return AnsiString(std::move(Text));
}

std::vector<AnsiString> TStrings::SplitText(const AnsiString& Value)
{
    std::vector<AnsiString> Lines;
    const std::string& Text = Value.StdString();
    std::size_t P = 0;
    // CR, LF or CRLF each end one line, and a final terminator adds no empty line: "a\r\n\nb"
    // gives "a", "", "b", while "x\n\r" gives "x", "".
    while (P < Text.size()) {
        const std::size_t Start = P;
        while (P < Text.size() && Text[P] != '\r' && Text[P] != '\n')
            ++P;
        Lines.emplace_back(Text.substr(Start, P - Start));
        if (P < Text.size() && Text[P] == '\r')
            ++P;
        if (P < Text.size() && Text[P] == '\n')
            ++P;
    }
    return Lines;
}

void TStrings::SetTextStr(const AnsiString& Value)
{
    // The whole replacement is one update.
    TUpdateGuard Update(this);
    Clear();
    for (const AnsiString& Line : SplitText(Value))
        Add(Line);
}

namespace {

// Blanks, control characters, quotes and commas: an item holding one is quoted in a comma list.
constexpr std::array<bool, 256> CommaQuotedBytes = [] {
    std::array<bool, 256> Table{};
    for (int Byte = 0; Byte <= ' '; ++Byte)
        Table[Byte] = true;
    Table['"'] = true;
    Table[','] = true;
    return Table;
}();

bool NeedsCommaQuotes(const std::string& Item)
{
    bool Needs = false;
    for (const char Ch : Item) // a look-up per byte, no test: items are short and many
        Needs |= CommaQuotedBytes[static_cast<unsigned char>(Ch)];
    return Needs;
}

} // namespace

AnsiString TStrings::CommaText() const
{
    const int Count = GetCount();
    // A single empty line is written as "" so it is not an empty string; an empty list gives an
    // empty string, and two empty lines give ",".
    if (Count == 1 && Get(0).IsEmpty())
        return "\"\"";
    std::string Result;
    for (int i = 0; i < Count; ++i) {
        const AnsiString S = Get(i);
        const std::string& Item = S.StdString();
        if (i > 0)
            Result += ',';
        // Items without special bytes go as they are; items with blanks, controls or commas but no
        // quote are wrapped in quotes; items holding a quote go through AnsiQuotedStr.
        if (!NeedsCommaQuotes(Item))
            Result += Item;
        else if (Item.find('"') == std::string::npos)
            Result.append(1, '"').append(Item).append(1, '"');
        else
            Result += AnsiQuotedStr(S, '"').StdString();
    }
    return AnsiString(std::move(Result));
}

void TStrings::SetCommaText(const AnsiString& Value)
{
    TUpdateGuard Update(this);
    Clear();
    // The parser walks the raw bytes between P and End.
    const char* P = Value.c_str();
    const char* End = P + Value.ByteLength();
    auto SkipBlanks = [&] {
        while (P < End && IsBlankOrControl(static_cast<unsigned char>(*P)))
            ++P;
    };
    SkipBlanks();
    while (P < End) {
        const char* ItemStart = P;
        if (*P == '"') {
            // A quoted item is read by AnsiExtractQuotedStr starting at P.
            Add(AnsiExtractQuotedStr(P, '"'));
        } else {
            const char* Start = P;
            // An unquoted item ends at a blank, control byte or comma, so "a b" yields the two
            // items "a" and "b".
            while (P < End && static_cast<unsigned char>(*P) > ' ' && *P != ',')
                ++P;
            Add(AnsiString(Start, static_cast<int>(P - Start)));
        }
        SkipBlanks();
        // One comma and the blanks after it are consumed per item: "a,,b" gives "a", "", "b",
        // since the second comma starts an empty unquoted item.
        if (P < End && *P == ',') {
            ++P;
            SkipBlanks();
        }
        if (P == ItemStart)
            ++P; // never read the same byte twice
    }
}

AnsiString TStrings::Names(int Index) const
{
    const AnsiString S = Get(Index);
    const int P = S.Pos("=");
    // A line without '=' has an empty name.
    return P == 0 ? AnsiString() : S.SubString(1, P - 1);
}

AnsiString TStrings::Values(const AnsiString& Name) const
{
    const int Index = IndexOfName(Name);
    if (Index < 0)
        return AnsiString();
    const AnsiString S = Get(Index);
    // Everything after the first '=': for "a=b=c" the value is "b=c".
    return S.SubString(S.Pos("=") + 1, S.Length());
}

void TStrings::SetValues(const AnsiString& Name, const AnsiString& Value)
{
    int Index = IndexOfName(Name);
    // An empty value deletes the line; a missing name appends a placeholder that Put then turns
    // into "Name=Value".
    if (!Value.IsEmpty()) {
        if (Index < 0)
            Index = Add(AnsiString());
        Put(Index, Name + "=" + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

void TStrings::LoadFromFile(const AnsiString& FileName)
{
    std::ifstream In(FileName.StdString(), std::ios::binary);
    // A file that cannot be opened throws EFOpenError with its name.
    if (!In)
        throw EFOpenError(SFOpenError, {FileName});
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.bad())
        throw EReadError(SReadError);

    // A BOM means UTF-8; without one, text is taken as UTF-8 only when it has non-ASCII bytes
    // forming valid UTF-8, and other text is read through FromWindows1250. Both flags are kept for
    // SaveToFile.
    const bool HasBom = Bytes.size() >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const bool HasNonAscii = std::any_of(Bytes.begin(), Bytes.end(),
                                         [](char C) { return static_cast<unsigned char>(C) >= 0x80; });
    FFileHasBom = HasBom;
    FFileIsUtf8 = HasBom || (HasNonAscii && IsValidUtf8(Bytes));
    if (HasBom)
        Bytes.erase(0, 3);
    SetTextStr(FFileIsUtf8 ? AnsiString(std::move(Bytes)) : FromWindows1250(Bytes));
}

void TStrings::SaveToFile(const AnsiString& FileName)
{
    const AnsiString Text = GetTextStr();
    std::string Bytes;
    // Saves as UTF-8 when the file was read as UTF-8 or the text does not fit Windows-1250; a BOM
    // is written only when the loaded file had one.
    const bool Utf8 = FFileIsUtf8 || !TryToWindows1250(Text, Bytes);
    if (Utf8)
        Bytes = (FFileHasBom ? std::string("\xEF\xBB\xBF") : std::string()) + Text.StdString();

    // A failed write (a full disk) leaves the old file as it was.
    TSaveFileStream Out(FileName);
    for (std::size_t Done = 0; Done < Bytes.size();) {
        // Chunks of at most 1 << 20 bytes, so each count fits the int that WriteBuffer takes.
        const int Count = int(std::min<std::size_t>(Bytes.size() - Done, 1 << 20));
        Out.WriteBuffer(Bytes.data() + Done, Count);
        Done += std::size_t(Count);
    }
    Out.Commit();
}

// TStringList

void TStringList::CheckIndex(int Index) const
{
    // A bad index throws EStringListError through Error.
    if (Index < 0 || Index >= GetCount())
        Error(SListIndexError, Index);
}

void TStringList::Changed()
{
    // Events fire only outside updates; SetUpdateState fires them at the outermost BeginUpdate and
    // EndUpdate, so a bulk operation sends one OnChanging and one OnChange.
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating)
{
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const
{
    return AnsiCompareText(S1, S2);
}

int TStringList::Add(const AnsiString& S)
{
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const AnsiString& S, TObject* AObject)
{
    int Index = GetCount();
    // When sorted, Find gives the insertion point; for an existing string dupIgnore returns its
    // index without inserting, dupError throws, and dupAccept inserts at the position Find gave.
    if (FSorted && Find(S, Index)) {
        if (FDuplicates == dupIgnore)
            return Index;
        if (FDuplicates == dupError)
            Error(SDuplicateString, 0);
    }
    InsertItem(Index, S, AObject);
    return Index;
}

void TStringList::InsertItem(int Index, const AnsiString& S, TObject* AObject)
{
    Changing();
    // Each single edit is bracketed by Changing and Changed.
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Clear()
{
    if (FList.empty())
        return;
    Changing();
    FList.clear();
    Changed();
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
    Changed();
}

bool TStringList::Find(const AnsiString& S, int& Index) const
{
    // Binary search with CompareStrings; without a match, Index is the insertion point, so "bb" in
    // ["a", "c"] gives 1.
    bool Found = false;
    int L = 0;
    int H = GetCount() - 1;
    while (L <= H) {
        const int I = (L + H) / 2;
        const int C = CompareStrings(FList[static_cast<std::size_t>(I)].String, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                Found = true;
                // Other modes stop at the first hit found; dupAccept keeps searching left, so "b"
                // in ["a", "b", "b", "c"] gives 1, the first "b".
                if (FDuplicates != dupAccept)
                    L = I;
            }
        }
    }
    Index = L;
    return Found;
}

int TStringList::IndexOf(const AnsiString& S) const
{
    if (!FSorted)
        return TStrings::IndexOf(S);
    // Sorted lists use the binary search instead of a walk.
    int Index = -1;
    return Find(S, Index) ? Index : -1;
}

void TStringList::Insert(int Index, const AnsiString& S)
{
    // Sorted lists refuse positional inserts; otherwise Index may equal the count.
    if (FSorted)
        Error(SSortedListError, 0);
    if (Index < 0 || Index > GetCount())
        Error(SListIndexError, Index);
    InsertItem(Index, S, nullptr);
}

void TStringList::Sort()
{
    // Sort does nothing on a list already marked sorted; stable_sort keeps equal strings in their
    // current order.
    if (FSorted || FList.size() < 2)
        return;
    Changing();
    std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& A, const TStringItem& B) {
        return CompareStrings(A.String, B.String) < 0;
    });
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    // Sort runs before the flag is set, because it returns at once when FSorted is already true;
    // turning the flag off keeps the current order.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < GetCount())
        Error(SListCapacityError, NewCapacity);
    FList.reserve(static_cast<std::size_t>(NewCapacity));
}

AnsiString TStringList::Get(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<std::size_t>(Index)].String;
}

TObject* TStringList::GetObject(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<std::size_t>(Index)].Object;
}

void TStringList::Put(int Index, const AnsiString& S)
{
    // A sorted list refuses Put, since a new string could break the order; PutObject is still
    // allowed.
    if (FSorted)
        Error(SSortedListError, 0);
    CheckIndex(Index);
    Changing();
    FList[static_cast<std::size_t>(Index)].String = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    CheckIndex(Index);
    Changing();
    FList[static_cast<std::size_t>(Index)].Object = AObject;
    Changed();
}

// ---- Threads ------------------------------------------------------------------------------

const std::thread::id MainThreadID = std::this_thread::get_id();

bool IsMainThread()
{
    // MainThreadID is taken while this file's statics are initialised, so the main thread is the
    // one that ran that initialisation.
    return std::this_thread::get_id() == MainThreadID;
}

// One closure handed to the main thread. Its state moves Posted -> Running -> Done, or to
// Cancelled from Posted or Running; the worker waits for Done or Cancelled.
struct TThread::TSyncRequest
{
    enum TState { Posted, Running, Done, Cancelled };

    std::function<void()> Method;
    TThread* Thread = nullptr;          // null for reports that nobody waits for
    TState State = Posted;
    // Waited on under SyncLock, the lock that also guards State, so no change of state is missed.
    std::condition_variable Finished;
};

namespace {

// The lock and the queue are never destroyed: a worker that still runs while the program's
// statics go (a timer ticking at exit) may hand over a call at any moment.
std::mutex& SyncLock()
{
    static std::mutex* const Lock = new std::mutex;
    return *Lock;
}

std::deque<std::shared_ptr<TThread::TSyncRequest>>& SyncQueue()
{
    static auto* const Queue = new std::deque<std::shared_ptr<TThread::TSyncRequest>>;
    return *Queue;
}

// Wakes the main loop (also a nested one) so it runs CheckSynchronize.
void PostToMainLoop(std::function<void()> Call)
{
    // Without a QCoreApplication nothing is posted, and queued requests wait for some other call
    // of CheckSynchronize; the queued call runs in the application object's thread.
    if (QCoreApplication* App = QCoreApplication::instance())
        QMetaObject::invokeMethod(App, std::move(Call), Qt::QueuedConnection);
}

void ReportOnMainThread(TObject* Sender, std::exception_ptr Error)
{
    // Errors go to the Application's handler when one exists.
    if (Application)
        Application->HandleException(Sender, Error);
    else
        HandleExceptionWithoutApplication(Error);
}

void CancelLocked(const std::shared_ptr<TThread::TSyncRequest>& Request)
{
    if (!Request)
        return;
    // Only a pending or running request is cancelled; a Done request stays Done, and a cancelled
    // Running request still runs to its end on the main thread.
    if (Request->State == TThread::TSyncRequest::Posted ||
        Request->State == TThread::TSyncRequest::Running) {
        Request->State = TThread::TSyncRequest::Cancelled;
        Request->Finished.notify_all();
    }
}

} // namespace

void CheckSynchronize()
{
    // Only the main thread drains the queue; calls from other threads return at once.
    if (!IsMainThread())
        return;
    for (;;) {
        std::shared_ptr<TThread::TSyncRequest> Request;
        {
            const std::lock_guard<std::mutex> Lock(SyncLock());
            if (SyncQueue().empty())
                return;
            Request = SyncQueue().front();
            SyncQueue().pop_front();
            // A request cancelled while queued is dropped without running.
            if (Request->State != TThread::TSyncRequest::Posted)
                continue;
            // The method runs without SyncLock, since Queue and Synchronize take that
            // non-recursive lock and would otherwise block the main thread against itself.
            Request->State = TThread::TSyncRequest::Running;
        }
        std::exception_ptr Error;
        try {
            Request->Method();
        } catch (...) {
            // The exception is caught so one failing call does not stop the rest of the queue.
            Error = std::current_exception();
        }
        TObject* Sender = nullptr;
        {
            const std::lock_guard<std::mutex> Lock(SyncLock());
            if (Request->State == TThread::TSyncRequest::Running) {
                Request->State = TThread::TSyncRequest::Done;
                // The sender is the waiting thread for Synchronize; it stays null for Queue and
                // for a request cancelled meanwhile.
                Sender = Request->Thread;
            }
        }
        // Woken after the lock is free, the worker goes on at once instead of waking only to
        // wait for the lock (two more switches per hand-over). Request keeps the condition.
        Request->Finished.notify_all();
        // The worker goes on meanwhile: a dialog showing the error must not hold it.
        if (Error)
            ReportOnMainThread(Sender, Error);
    }
}

TThread::TThread(bool CreateSuspended)
    : FSuspendCount(CreateSuspended ? 1 : 0), FAlive(std::make_shared<bool>(true))
{
    // The start is left to the main loop, because launching in the base constructor could run
    // Execute before the derived object is built.
    if (!CreateSuspended) {
        const std::weak_ptr<bool> Alive = FAlive;
        // Runs on the main thread; the weak pointer has expired if the destructor has already run.
        PostToMainLoop([this, Alive] {
            if (Alive.lock()) {
                const std::lock_guard<std::mutex> Lock(FLock);
                if (FSuspendCount == 0 && !FLaunched && !FTerminated)
                    Launch();
            }
        });
    }
}

TThread::~TThread()
{
    // Reset first, so a start still waiting in the event loop sees the object gone.
    FAlive.reset();
    if (FLaunched && std::this_thread::get_id() == FThreadID) {
        // Freed on its own thread (FreeOnTerminate): nobody is left to join it.
        if (FThread.joinable())
            FThread.detach();
        return;
    }
    // Terminate, clear the suspend count and wake the thread so it leaves any ParkWhileSuspended
    // and can see FTerminated, then join it.
    Terminate();
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        FSuspendCount = 0;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TThread::Launch()
{
    // Every caller holds FLock here, so FThreadID is written before the new thread gets past its
    // empty lock block.
    FLaunched = true;
    FThread = std::thread([this] { ThreadMain(); });
    FThreadID = FThread.get_id();
}

void TThread::ThreadMain()
{
    {
        // Launch stores the id under the lock; wait for it so the destructor's test holds.
        const std::lock_guard<std::mutex> Lock(FLock);
    }
    std::exception_ptr Error;
    // A thread terminated before it started skips Execute.
    if (!FTerminated) {
        try {
            Execute();
        } catch (...) {
            Error = std::current_exception();
        }
    }
    if (Error) {
        // Nothing is lost silently: the main thread reports what ended the thread.
        // Moved, so the main thread holds the only reference and frees it.
        Queue([Error = std::move(Error)] { std::rethrow_exception(Error); });
    }
    bool FreeSelf = false;
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        // FFinished is set under the lock that WaitFor's predicate is checked under, then waiters
        // are woken.
        FFinished = true;
        FreeSelf = FFreeOnTerminate;
    }
    FWake.notify_all();
    if (FreeSelf)
        delete this;
}

// Resume and Terminate signal while they hold the lock: a self-freeing thread can end only
// after taking it, so it cannot free the object under the signal.
void TThread::Resume()
{
    const std::lock_guard<std::mutex> Lock(FLock);
    // The count does not drop below zero; reaching zero launches a thread that never started, and
    // the notify wakes one that is parked.
    if (FSuspendCount > 0)
        --FSuspendCount;
    if (FSuspendCount == 0 && !FLaunched && !FTerminated)
        Launch();
    FWake.notify_all();
}

void TThread::Suspend()
{
    bool OnOwnThread = false;
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        ++FSuspendCount;
        // Suspending another thread only raises the count; that thread stops at its next
        // ParkWhileSuspended, in SleepUnlessTerminated or Synchronize.
        OnOwnThread = FLaunched && std::this_thread::get_id() == FThreadID;
    }
    if (OnOwnThread)
        ParkWhileSuspended();
}

bool TThread::Suspended() const
{
    const std::lock_guard<std::mutex> Lock(FLock);
    return FSuspendCount > 0;
}

void TThread::Terminate()
{
    const std::lock_guard<std::mutex> Lock(FLock);
    // The pending Synchronize is cancelled too, so a worker blocked on the main thread returns
    // false. Locks are taken FLock first, then SyncLock.
    FTerminated = true;
    {
        const std::lock_guard<std::mutex> SyncGuard(SyncLock());
        CancelLocked(FPendingSync);
    }
    FWake.notify_all();
}

void TThread::CancelSynchronize()
{
    const std::lock_guard<std::mutex> Lock(SyncLock());
    // Cancels only this thread's pending request.
    CancelLocked(FPendingSync);
}

int TThread::WaitFor()
{
    {
        const std::lock_guard<std::mutex> Lock(FLock);
        // Starts a thread that is neither suspended nor terminated but not yet launched, such as
        // one whose posted start has not run; a suspended thread that never started returns at
        // once.
        if (!FLaunched && FSuspendCount == 0 && !FTerminated)
            Launch();
        if (!FLaunched)
            return FReturnValue;
    }
    if (std::this_thread::get_id() == FThreadID)
        return FReturnValue; // waiting for itself would never end
    const bool OnMain = IsMainThread();
    std::unique_lock<std::mutex> Lock(FLock);
    while (!FFinished) {
        // On the main thread it polls every 5 ms while draining the queue: a worker blocked in
        // Synchronize would otherwise never finish and both would wait forever.
        if (OnMain) {
            // Workers may be waiting for the main thread meanwhile.
            Lock.unlock();
            CheckSynchronize();
            Lock.lock();
            FWake.wait_for(Lock, std::chrono::milliseconds(5), [this] { return FFinished.load(); });
        } else {
            FWake.wait(Lock, [this] { return FFinished.load(); });
        }
    }
    return FReturnValue;
}

void TThread::ParkWhileSuspended()
{
    std::unique_lock<std::mutex> Lock(FLock);
    // Wakes when Resume brings the count to zero or Terminate is called.
    FWake.wait(Lock, [this] { return FSuspendCount <= 0 || FTerminated; });
}

bool TThread::SleepUnlessTerminated(unsigned Milliseconds)
{
    ParkWhileSuspended();
    std::unique_lock<std::mutex> Lock(FLock);
    const bool Woken = FWake.wait_for(Lock, std::chrono::milliseconds(Milliseconds),
                                      [this] { return FTerminated.load(); });
    // True when the full time passed, false when termination ended the wait; a suspension is
    // served first.
    return !Woken;
}

bool TThread::Synchronize(const std::function<void()>& Method)
{
    if (IsMainThread()) {
        Method();
        return true;
    }
    // A suspension is served before the hand-over.
    ParkWhileSuspended();
    auto Request = std::make_shared<TSyncRequest>();
    Request->Method = Method;
    Request->Thread = this;
    {
        const std::lock_guard<std::mutex> Lock(SyncLock());
        // FTerminated is tested under SyncLock, the lock Terminate cancels under, so either the
        // request is never queued or Terminate finds it in FPendingSync and cancels it.
        if (FTerminated)
            return false; // a stopped worker hands nothing over any more
        FPendingSync = Request;
        SyncQueue().push_back(Request);
    }
    PostToMainLoop([] { CheckSynchronize(); });
    std::unique_lock<std::mutex> Lock(SyncLock());
    // The wait releases SyncLock while blocked, and CheckSynchronize changes State under that
    // lock, so the wake-up cannot slip in between.
    Request->Finished.wait(Lock, [&] {
        return Request->State == TSyncRequest::Done || Request->State == TSyncRequest::Cancelled;
    });
    // Only clears its own request.
    if (FPendingSync == Request)
        FPendingSync.reset();
    // False when cancelled, even if the method was already running on the main thread.
    return Request->State == TSyncRequest::Done;
}

void TThread::Queue(std::function<void()> Method)
{
    // No thread is set, so nobody waits and an error is reported without a sender; the queue's
    // shared pointer keeps the request alive until it runs.
    auto Request = std::make_shared<TSyncRequest>();
    Request->Method = std::move(Method);
    {
        const std::lock_guard<std::mutex> Lock(SyncLock());
        SyncQueue().push_back(Request);
    }
    PostToMainLoop([] { CheckSynchronize(); });
}

bool TThread::Synchronize(TThread* AThread, const std::function<void()>& Method)
{
    if (AThread)
        return AThread->Synchronize(Method);
    if (IsMainThread()) {
        Method();
        return true;
    }
    // Without a thread there is no FPendingSync, so this request cannot be cancelled and the wait
    // is for Done only.
    auto Request = std::make_shared<TSyncRequest>();
    Request->Method = Method;
    {
        const std::lock_guard<std::mutex> Lock(SyncLock());
        SyncQueue().push_back(Request);
    }
    PostToMainLoop([] { CheckSynchronize(); });
    std::unique_lock<std::mutex> Lock(SyncLock());
    Request->Finished.wait(Lock, [&] { return Request->State == TSyncRequest::Done; });
    return true;
}
