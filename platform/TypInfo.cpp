#include "platform/TypInfo.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace {

// Messages for the exceptions below; each %s is filled from the argument list given to the
// exception.
const char* const SUnknownProperty = "Property %s does not exist";
const char* const SInvalidPropertyValue = "Invalid property value";
const char* const SInvalidPropertyElement = "Invalid property element: %s";
const char* const SReadOnlyProperty = "Property %s is read-only";
const char* const SClassNotFound = "Class %s not found";

// The class's own name without namespaces, as designs name it ("TLabel").
AnsiString Demangle(const char* Name)
{
    // __cxa_demangle returns a malloc'd buffer, or null with a non-zero Status on failure, in
    // which case the raw type name is used; std::free accepts the null.
    int Status = 0;
    char* Readable = abi::__cxa_demangle(Name, nullptr, nullptr, &Status);
    const std::string Full(Status == 0 && Readable ? Readable : Name);
    std::free(Readable);
    // Start ends up just after the last "::" outside any <...> or (...), so "ns::TLabel" gives
    // "TLabel" and "ns::TList<a::b>" gives "TList<a::b>"; the i + 1 bound lets each step read a
    // pair of characters.
    std::size_t Start = 0;
    int Depth = 0;
    for (std::size_t i = 0; i + 1 < Full.size(); ++i) {
        if (Full[i] == '<' || Full[i] == '(')
            ++Depth;
        else if (Full[i] == '>' || Full[i] == ')')
            --Depth;
        else if (Depth == 0 && Full[i] == ':' && Full[i + 1] == ':')
            Start = i + 2;
    }
    return AnsiString(Full.substr(Start));
}

// Everything here is filled during static initialisation and read afterwards; the lock
// covers late registrations and the lookup caches.
struct TRegistry
{
    // Recursive, so a thread already holding the lock can enter another registry function that
    // takes it again.
    std::recursive_mutex Lock;
    std::unordered_map<std::type_index, std::unique_ptr<TClassInfo>> Classes;
    // Keyed by UpperCase so GetClass is case-insensitive; a later class whose name folds to the
    // same key replaces the earlier one.
    std::map<AnsiString, TClassInfo*> ByName; // upper-case name
    // Keyed separately from Methods, so a method signature and an ordinary type never share an
    // entry.
    std::unordered_map<std::type_index, std::unique_ptr<TTypeInfo>> Types;
    std::unordered_map<std::type_index, std::unique_ptr<TTypeInfo>> Methods;
    // Not keyed: each RegisterIntegerIdents call adds a new type, and FindTypeInfo returns the
    // first one whose name matches.
    std::vector<std::unique_ptr<TTypeInfo>> IdentTypes;
    // Nearest registered class of unregistered dynamic types, valid for one generation.
    std::unordered_map<std::type_index, std::pair<int, TClass>> Nearest;
    // Each class's properties with its ancestors', valid for one generation: property storage
    // asks for them once per stored item.
    std::unordered_map<TClass, std::pair<int, std::vector<PPropInfo>>> Merged;
    // Each class's properties by TextKey of their names (the class's own first, then its
    // ancestors'), valid for one generation: the form loader looks up every property it sets.
    std::unordered_map<TClass, std::pair<int, std::unordered_map<std::u32string, PPropInfo>>>
        ByPropName;
    // The caches store the generation they were built in and are rebuilt when it differs from this
    // value.
    int Generation = 0; // changes whenever a class is registered or gains a property
};

TRegistry& Registry()
{
    // Heap-allocated and never deleted, so the registry outlives static destruction and pointers
    // into it stay valid.
    static TRegistry* Instance = new TRegistry; // lives to the end: components may outlive statics
    return *Instance;
}

// The caller keeps the raw pointer, in a function-local static, for the rest of the program.
TTypeInfo* MakeType(TTypeKind Kind, const char* Name)
{
    auto* Type = new TTypeInfo;
    Type->Kind = Kind;
    Type->Name = Name;
    return Type;
}

// Counts the class and all its ancestors, with null giving 0, so any match beats an empty Best:
// TObject gives 1, TPersistent gives 2.
int Depth(TClass Class)
{
    int Result = 0;
    for (; Class; Class = Class->ClassParent())
        ++Result;
    return Result;
}

// A null Instance also fails here, because GetPropInfo returns null for it.
PPropInfo NeedProp(const TObject* Instance, const AnsiString& PropName)
{
    const PPropInfo Info = GetPropInfo(Instance, PropName);
    if (!Info)
        throw EPropertyError(SUnknownProperty, {PropName});
    return Info;
}

// Guards the PPropInfo overloads against a null info before any of its accessors is read.
PPropInfo NeedInfo(PPropInfo Info)
{
    if (!Info)
        throw EPropertyError(SInvalidPropertyValue);
    return Info;
}

// A property without the setter asked for: read-only, or of another kind.
[[noreturn]] void RaiseCannotSet(PPropInfo Info, bool HasGetter)
{
    // HasGetter separates a read-only property (it can be read the same way) from one of another
    // kind (it has neither accessor): SetStrProp on an integer property reports "Invalid property
    // value".
    if (HasGetter)
        throw EPropertyError(SReadOnlyProperty, {Info->Name});
    throw EPropertyError(SInvalidPropertyValue);
}

[[noreturn]] void RaiseWrongKind()
{
    throw EPropertyError(SInvalidPropertyValue);
}

// Lets the set helpers take either the tkSet type or its element type directly.
PTypeInfo ElementType(PTypeInfo SetType)
{
    return SetType && SetType->Kind == tkSet ? SetType->CompType : SetType;
}

TTypeKinds AllKinds()
{
    // Walks every enumerator from tkUnknown through tkDynArray, which relies on the enumerators
    // being contiguous.
    TTypeKinds Kinds;
    for (int Kind = tkUnknown; Kind <= tkDynArray; ++Kind)
        Kinds.Include(static_cast<TTypeKind>(Kind));
    return Kinds;
}

} // namespace

const TTypeKinds tkAny = AllKinds();
const TTypeKinds tkMethods = {tkMethod};
// Every kind except events and tkUnknown.
const TTypeKinds tkProperties = AllKinds() - TTypeKinds{tkMethod, tkUnknown};
const TTypeKinds tkStrings = {tkString, tkLString, tkWString};

// ---- Classes ------------------------------------------------------------------------------

bool TClassInfo::InheritsFrom(TClass AClass) const
{
    // Includes the class itself; a null AClass never matches, so it gives false.
    for (TClass Class = this; Class; Class = Class->FParent)
        if (Class == AClass)
            return true;
    return false;
}

bool TClassInfo::IsInstance(const TObject* Instance) const
{
    if (!Instance)
        return false;
    // Registered classes test with the dynamic_cast predicate from RegisterClass, which accepts
    // derived objects as well; otherwise only the exact dynamic type matches.
    if (FIsInstance)
        return FIsInstance(Instance);
    return TypInfoDetail::ClassEntry(typeid(*Instance)) == this;
}

TComponent* TClassInfo::Create(TComponent* AOwner) const
{
    // A class registered without a factory (abstract, not a component, or lacking an (AOwner)
    // constructor) raises EInvalidOperation naming the class.
    if (!FFactory)
        throw EInvalidOperation("Cannot create an instance of %s", {FName});
    return FFactory(AOwner);
}

TClassInfo* TypInfoDetail::ClassEntry(const std::type_info& Type)
{
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    // operator[] inserts an empty slot on first sight; the unique_ptr keeps the TClassInfo address
    // stable as the map grows.
    auto& Entry = R.Classes[std::type_index(Type)];
    if (!Entry) {
        Entry = std::make_unique<TClassInfo>();
        Entry->FName = Demangle(Type.name());
    }
    return Entry.get();
}

TClass TypInfoDetail::ClassOf(const TObject* Instance)
{
    if (!Instance)
        return nullptr;
    // ClassEntry takes the lock itself, so this fast path for registered classes never waits for
    // the lock here.
    const TClassInfo* Own = ClassEntry(typeid(*Instance));
    if (Own->FRegistered)
        return Own;
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    const std::type_index Key(typeid(*Instance));
    const auto Cached = R.Nearest.find(Key);
    // A cached answer, null included, is reused only within the generation it was computed in.
    if (Cached != R.Nearest.end() && Cached->second.first == R.Generation)
        return Cached->second.second;
    TClass Best = nullptr;
    // Scans every registered class whose predicate accepts Instance and keeps the deepest one; on
    // equal depth the first one met in the map's unspecified order stays.
    for (const auto& [Index, Info] : R.Classes)
        if (Info->FRegistered && Info->FIsInstance && Info->FIsInstance(Instance) &&
            Depth(Info.get()) > Depth(Best))
            Best = Info.get();
    R.Nearest[Key] = {R.Generation, Best};
    return Best;
}

void TypInfoDetail::Register(TClassInfo* Info, TClassInfo* Parent,
                             bool (*IsInstance)(const TObject*),
                             TComponent* (*Factory)(TComponent*), const char* Name)
{
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    // A null Name keeps the demangled name set by ClassEntry.
    if (Name)
        Info->FName = Name;
    // The parent is linked even if it has not been registered itself; ancestor walks follow
    // FParent regardless.
    Info->FParent = Parent;
    Info->FIsInstance = IsInstance;
    Info->FFactory = Factory;
    Info->FRegistered = true;
    // The name index is written only here, so unregistered entries are never found by GetClass.
    R.ByName[Info->FName.UpperCase()] = Info;
    // Invalidates the Nearest, Merged and ByPropName caches.
    ++R.Generation;
}

TPropInfo& TypInfoDetail::AddProperty(TClassInfo* Info, const char* Name, PTypeInfo Type)
{
    // Held by unique_ptr so the TPropInfo address, which the caches and callers keep as PPropInfo,
    // survives later push_backs.
    auto Property = std::make_unique<TPropInfo>();
    Property->Name = Name;
    Property->PropType = Type;
    Property->Owner = Info;
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    Info->FProperties.push_back(std::move(Property));
    ++R.Generation;
    // The reference lets TProperties::Add fill in the accessors after the entry is stored.
    return *Info->FProperties.back();
}

void TypInfoDetail::AddHandler(TClassInfo* Info, const char* Name,
                               std::function<TMethod(TObject*)> Bind)
{
    // Takes no lock and leaves Generation as it is, since no cache holds handlers.
    Info->FHandlers.emplace_back(AnsiString(Name), std::move(Bind));
}

void TypInfoDetail::RaiseBadObject(const AnsiString& PropName)
{
    // Object setters raise this when dynamic_cast to the property's class yields null for a
    // non-null value.
    throw EPropertyError("Invalid property value: %s takes no object of that class", {PropName});
}

void TypInfoDetail::CheckEnumOrdinal(PTypeInfo Type, Int64 Value)
{
    // An enumeration registered without names gives nothing to check against.
    if (Type && !Type->EnumNames.empty() && (Value < 0 || Value > Type->MaxValue()))
        throw EPropertyError(SInvalidPropertyValue);
}

// ---- Types --------------------------------------------------------------------------------

TTypeInfo* TypInfoDetail::TypeEntry(const std::type_info& Type, TTypeKind Kind)
{
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    auto& Entry = R.Types[std::type_index(Type)];
    if (!Entry) {
        Entry = std::make_unique<TTypeInfo>();
        // Kind is set only on creation; a later call for the same type with another kind keeps the
        // first.
        Entry->Kind = Kind;
        Entry->Name = Demangle(Type.name());
    }
    return Entry.get();
}

PTypeInfo TypInfoDetail::BooleanType()
{
    static const TTypeInfo* Type = [] {
        TTypeInfo* T = MakeType(tkEnumeration, "Boolean");
        // The order gives False ordinal 0 and True ordinal 1, matching how a bool converts to
        // Int64 in the ordinal accessors.
        T->EnumNames = {"False", "True"};
        return T;
    }();
    return Type;
}

PTypeInfo TypInfoDetail::CharType()
{
    static const TTypeInfo* Type = MakeType(tkChar, "Char");
    return Type;
}

PTypeInfo TypInfoDetail::IntegerType(bool Is64)
{
    static const TTypeInfo* Integer = MakeType(tkInteger, "Integer");
    static const TTypeInfo* Integer64 = MakeType(tkInt64, "Int64");
    return Is64 ? Integer64 : Integer;
}

PTypeInfo TypInfoDetail::FloatType(TFloatType Type)
{
    // Indexed by TFloatType, so the entries must stay in the order of that enumeration.
    static const TTypeInfo* Types[] = {
        [] { auto* T = MakeType(tkFloat, "Single"); T->FloatType = ftSingle; return T; }(),
        [] { auto* T = MakeType(tkFloat, "Double"); T->FloatType = ftDouble; return T; }(),
        [] { auto* T = MakeType(tkFloat, "Extended"); T->FloatType = ftExtended; return T; }(),
        [] { auto* T = MakeType(tkFloat, "Comp"); T->FloatType = ftComp; return T; }(),
        [] { auto* T = MakeType(tkFloat, "Currency"); T->FloatType = ftCurr; return T; }(),
    };
    return Types[Type];
}

PTypeInfo TypInfoDetail::StringType()
{
    static const TTypeInfo* Type = MakeType(tkLString, "AnsiString");
    return Type;
}

PTypeInfo TypInfoDetail::VariantType()
{
    static const TTypeInfo* Type = MakeType(tkVariant, "Variant");
    return Type;
}

PTypeInfo TypInfoDetail::SetType(const std::type_info& Type, PTypeInfo Element)
{
    TTypeInfo* Entry = TypeEntry(Type, tkSet);
    // Overwritten on every call, so the most recent element type wins.
    Entry->CompType = Element;
    return Entry;
}

PTypeInfo TypInfoDetail::MethodType(const std::type_info& Signature)
{
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    auto& Entry = R.Methods[std::type_index(Signature)];
    if (!Entry) {
        Entry = std::make_unique<TTypeInfo>();
        Entry->Kind = tkMethod;
        Entry->Name = Demangle(Signature.name());
        // Points into the type_info object, which lives for the whole program.
        Entry->MethodSignature = &Signature;
    }
    return Entry.get();
}

PTypeInfo TypInfoDetail::ClassType(const std::type_info& Type, TClass Class)
{
    TTypeInfo* Entry = TypeEntry(Type, tkClass);
    Entry->ClassType = Class;
    // Takes the class's current name, so a name given at registration replaces the demangled one.
    Entry->Name = Class->ClassName();
    return Entry;
}

PTypeInfo RegisterIntegerIdents(const char* TypeName, std::initializer_list<TIdentMapEntry> Idents)
{
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    // A fresh tkInteger type on every call; WithType attaches it to a property.
    auto Type = std::make_unique<TTypeInfo>();
    Type->Kind = tkInteger;
    Type->Name = TypeName;
    Type->Idents.assign(Idents.begin(), Idents.end());
    R.IdentTypes.push_back(std::move(Type));
    return R.IdentTypes.back().get();
}

PTypeInfo FindTypeInfo(const AnsiString& TypeName)
{
    // Only these five built-ins are checked; then ident types in registration order, then the type
    // map, whose order is unspecified when two types share a name.
    for (PTypeInfo Builtin : {TypInfoDetail::BooleanType(), TypInfoDetail::CharType(),
                              TypInfoDetail::IntegerType(false), TypInfoDetail::IntegerType(true),
                              TypInfoDetail::StringType()})
        if (SameText(Builtin->Name, TypeName))
            return Builtin;
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    for (const auto& Type : R.IdentTypes)
        if (SameText(Type->Name, TypeName))
            return Type.get();
    for (const auto& [Index, Type] : R.Types)
        if (SameText(Type->Name, TypeName))
            return Type.get();
    return nullptr;
}

bool IdentToInt(PTypeInfo Type, const AnsiString& Ident, Int64& Value)
{
    if (!Type)
        return false;
    // The first entry whose name matches case-insensitively wins; Value is left untouched when
    // none does.
    for (const TIdentMapEntry& Entry : Type->Idents)
        if (SameText(Entry.Name, Ident)) {
            Value = Entry.Value;
            return true;
        }
    return false;
}

bool IntToIdent(PTypeInfo Type, Int64 Value, AnsiString& Ident)
{
    if (!Type)
        return false;
    // The first entry with that value gives the name, so of two names for one value only the
    // earlier is ever returned.
    for (const TIdentMapEntry& Entry : Type->Idents)
        if (Entry.Value == Value) {
            Ident = Entry.Name;
            return true;
        }
    return false;
}

// ---- Class registry -----------------------------------------------------------------------

TClass GetClass(const AnsiString& ClassName)
{
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    // Upper-cased to match the keys that Register writes.
    const auto It = R.ByName.find(ClassName.UpperCase());
    return It == R.ByName.end() ? nullptr : It->second;
}

TClass FindClass(const AnsiString& ClassName)
{
    const TClass Class = GetClass(ClassName);
    // Raises EClassNotFound with the requested name, not with null.
    if (!Class)
        throw EClassNotFound(SClassNotFound, {ClassName});
    return Class;
}

namespace {

// Root's own class first, then its ancestors.
template <class F>
bool ForEachHandler(TObject* Root, F Visit)
{
    // Starts at the dynamic type's entry whether or not it is registered; an unregistered entry
    // has no parent, so only its own handlers are searched.
    if (!Root)
        return false;
    for (TClass Class = TypInfoDetail::ClassEntry(typeid(*Root)); Class; Class = Class->ClassParent())
        if (Visit(Class))
            return true;
    return false;
}

} // namespace

const std::vector<std::pair<AnsiString, std::function<TMethod(TObject*)>>>&
TypInfoDetail::Handlers(TClass Class)
{
    return Class->FHandlers;
}

bool FindHandler(TObject* Root, const AnsiString& Name, TMethod& Method)
{
    return ForEachHandler(Root, [&](TClass Class) {
        // Only the first matching name in a class counts; if binding it gives an unassigned
        // method, the search moves on to the parent class, and Method holds that unassigned value
        // if nothing later matches.
        for (const auto& [HandlerName, Bind] : TypInfoDetail::Handlers(Class))
            if (SameText(HandlerName, Name)) {
                Method = Bind(Root);
                return Method.Assigned();
            }
        return false;
    });
}

AnsiString GetHandlerName(TObject* Root, const TMethod& Method)
{
    AnsiString Result;
    ForEachHandler(Root, [&](TClass Class) {
        // Binds every handler to Root and compares the result with Method; Result stays "" when
        // none is equal.
        for (const auto& [HandlerName, Bind] : TypInfoDetail::Handlers(Class))
            if (Bind(Root) == Method) {
                Result = HandlerName;
                return true;
            }
        return false;
    });
    return Result;
}

// ---- Properties ---------------------------------------------------------------------------

PPropInfo GetPropInfo(TClass AClass, const AnsiString& PropName)
{
    if (!AClass)
        return nullptr;
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    auto Found = R.ByPropName.find(AClass);
    // A missing or stale map is rebuilt in full for this class, covering its own properties and
    // those of all its ancestors.
    if (Found == R.ByPropName.end() || Found->second.first != R.Generation) {
        std::unordered_map<std::u32string, PPropInfo> Names;
        // The first declaration met from the class up hides the ancestors' of that name.
        for (TClass Class = AClass; Class; Class = Class->ClassParent())
            for (const auto& Info : Class->OwnProperties())
                Names.emplace(TextKey(Info->Name), Info.get());
        // insert_or_assign replaces a stale entry in place and yields the iterator the lookup
        // below uses.
        Found = R.ByPropName.insert_or_assign(AClass, std::pair(R.Generation, std::move(Names)))
                    .first;
    }
    // The name is keyed the same way as the map, by TextKey.
    const auto Info = Found->second.second.find(TextKey(PropName));
    return Info == Found->second.second.end() ? nullptr : Info->second;
}

PPropInfo GetPropInfo(const TObject* Instance, const AnsiString& PropName)
{
    return Instance ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

namespace {

// The properties of AClass and its ancestors, ancestors' first.
std::vector<PPropInfo> MergedProperties(TClass AClass)
{
    std::vector<TClass> Chain;
    // Chain runs from AClass up to the root, so walking it in reverse puts the root's properties
    // first.
    for (TClass Class = AClass; Class; Class = Class->ClassParent())
        Chain.push_back(Class);
    std::vector<PPropInfo> All;
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
        for (const auto& Info : (*It)->OwnProperties()) {
            // A redeclared property keeps its place and takes the derived declaration.
            bool Replaced = false;
            // Linear search by name for each property, quadratic in the property count; the result
            // is cached by GetPropList. If TComponent declares Name and Tag and a subclass
            // redeclares Tag, the list stays Name, Tag with Tag pointing to the subclass's entry.
            for (PPropInfo& Existing : All)
                if (SameText(Existing->Name, Info->Name)) {
                    Existing = Info.get();
                    Replaced = true;
                }
            if (!Replaced)
                All.push_back(Info.get());
        }
    return All;
}

} // namespace

std::vector<PPropInfo> GetPropList(TClass AClass, const TTypeKinds& Kinds)
{
    std::vector<PPropInfo> Result;
    TRegistry& R = Registry();
    const std::lock_guard<std::recursive_mutex> Lock(R.Lock);
    auto Found = R.Merged.find(AClass);
    if (Found == R.Merged.end() || Found->second.first != R.Generation)
        Found = R.Merged.insert_or_assign(AClass, std::pair(R.Generation, MergedProperties(AClass)))
                    .first;
    // The cache holds every kind, so each call filters by Kinds and returns its own copy.
    for (PPropInfo Info : Found->second.second)
        if (Kinds.Contains(Info->Kind()))
            Result.push_back(Info);
    return Result;
}

std::vector<PPropInfo> GetPropList(const TObject* Instance, const TTypeKinds& Kinds)
{
    return Instance ? GetPropList(Instance->ClassType(), Kinds) : std::vector<PPropInfo>();
}

bool IsPublishedProp(const TObject* Instance, const AnsiString& PropName)
{
    return GetPropInfo(Instance, PropName) != nullptr;
}

TTypeKind PropType(const TObject* Instance, const AnsiString& PropName)
{
    return NeedProp(Instance, PropName)->Kind();
}

AnsiString GetStrProp(TObject* Instance, PPropInfo PropInfo)
{
    // Unlike the other getters, a null info or a property without a string getter gives "" instead
    // of raising.
    return PropInfo && PropInfo->GetStr ? PropInfo->GetStr(Instance) : AnsiString();
}

AnsiString GetStrProp(TObject* Instance, const AnsiString& PropName)
{
    return GetStrProp(Instance, NeedProp(Instance, PropName));
}

void SetStrProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value)
{
    // NeedInfo runs first, so PropInfo is non-null by the time RaiseCannotSet reads it.
    if (!NeedInfo(PropInfo)->SetStr)
        RaiseCannotSet(PropInfo, bool(PropInfo->GetStr));
    PropInfo->SetStr(Instance, Value);
}

void SetStrProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value)
{
    SetStrProp(Instance, NeedProp(Instance, PropName), Value);
}

Int64 GetOrdProp(TObject* Instance, PPropInfo PropInfo)
{
    // Covers every ordinal kind, including sets, whose getters return the bit mask.
    if (!NeedInfo(PropInfo)->GetOrd)
        RaiseWrongKind();
    return PropInfo->GetOrd(Instance);
}

Int64 GetOrdProp(TObject* Instance, const AnsiString& PropName)
{
    return GetOrdProp(Instance, NeedProp(Instance, PropName));
}

void SetOrdProp(TObject* Instance, PPropInfo PropInfo, Int64 Value)
{
    if (!NeedInfo(PropInfo)->SetOrd)
        RaiseCannotSet(PropInfo, bool(PropInfo->GetOrd));
    PropInfo->SetOrd(Instance, Value);
}

void SetOrdProp(TObject* Instance, const AnsiString& PropName, Int64 Value)
{
    SetOrdProp(Instance, NeedProp(Instance, PropName), Value);
}

double GetFloatProp(TObject* Instance, PPropInfo PropInfo)
{
    if (!NeedInfo(PropInfo)->GetFloat)
        RaiseWrongKind();
    return PropInfo->GetFloat(Instance);
}

double GetFloatProp(TObject* Instance, const AnsiString& PropName)
{
    return GetFloatProp(Instance, NeedProp(Instance, PropName));
}

void SetFloatProp(TObject* Instance, PPropInfo PropInfo, double Value)
{
    if (!NeedInfo(PropInfo)->SetFloat)
        RaiseCannotSet(PropInfo, bool(PropInfo->GetFloat));
    PropInfo->SetFloat(Instance, Value);
}

void SetFloatProp(TObject* Instance, const AnsiString& PropName, double Value)
{
    SetFloatProp(Instance, NeedProp(Instance, PropName), Value);
}

Variant GetVariantProp(TObject* Instance, PPropInfo PropInfo)
{
    if (!NeedInfo(PropInfo)->GetVariant)
        RaiseWrongKind();
    return PropInfo->GetVariant(Instance);
}

Variant GetVariantProp(TObject* Instance, const AnsiString& PropName)
{
    return GetVariantProp(Instance, NeedProp(Instance, PropName));
}

void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const Variant& Value)
{
    if (!NeedInfo(PropInfo)->SetVariant)
        RaiseCannotSet(PropInfo, bool(PropInfo->GetVariant));
    PropInfo->SetVariant(Instance, Value);
}

void SetVariantProp(TObject* Instance, const AnsiString& PropName, const Variant& Value)
{
    SetVariantProp(Instance, NeedProp(Instance, PropName), Value);
}

TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo)
{
    if (!NeedInfo(PropInfo)->GetObj)
        RaiseWrongKind();
    return PropInfo->GetObj(Instance);
}

TObject* GetObjectProp(TObject* Instance, const AnsiString& PropName)
{
    return GetObjectProp(Instance, NeedProp(Instance, PropName));
}

void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value)
{
    if (!NeedInfo(PropInfo)->SetObj)
        RaiseCannotSet(PropInfo, bool(PropInfo->GetObj));
    PropInfo->SetObj(Instance, Value);
}

void SetObjectProp(TObject* Instance, const AnsiString& PropName, TObject* Value)
{
    SetObjectProp(Instance, NeedProp(Instance, PropName), Value);
}

TMethod GetMethodProp(TObject* Instance, PPropInfo PropInfo)
{
    if (!NeedInfo(PropInfo)->GetMethod)
        RaiseWrongKind();
    return PropInfo->GetMethod(Instance);
}

TMethod GetMethodProp(TObject* Instance, const AnsiString& PropName)
{
    return GetMethodProp(Instance, NeedProp(Instance, PropName));
}

void SetMethodProp(TObject* Instance, PPropInfo PropInfo, const TMethod& Value)
{
    if (!NeedInfo(PropInfo)->SetMethod)
        RaiseCannotSet(PropInfo, bool(PropInfo->GetMethod));
    PropInfo->SetMethod(Instance, Value);
}

void SetMethodProp(TObject* Instance, const AnsiString& PropName, const TMethod& Value)
{
    SetMethodProp(Instance, NeedProp(Instance, PropName), Value);
}

// ---- Enumerations and sets ----------------------------------------------------------------

AnsiString GetEnumName(PTypeInfo TypeInfo, int Value)
{
    if (!TypeInfo || Value < 0 || Value >= static_cast<int>(TypeInfo->EnumNames.size()))
        return AnsiString();
    return TypeInfo->EnumNames[static_cast<std::size_t>(Value)];
}

int GetEnumValue(PTypeInfo TypeInfo, const AnsiString& Name)
{
    if (!TypeInfo)
        return -1;
    const AnsiString Wanted = Name.Trim();
    for (std::size_t i = 0; i < TypeInfo->EnumNames.size(); ++i)
        if (SameText(TypeInfo->EnumNames[i], Wanted))
            return static_cast<int>(i);
    return -1;
}

AnsiString SetToString(PTypeInfo SetType, Int64 Value, bool Brackets)
{
    const PTypeInfo Element = ElementType(SetType);
    AnsiString Result;
    // Tests all 64 bits of the mask; for example 5 with names fsBold, fsItalic, fsUnderline gives
    // "fsBold,fsUnderline", and an ordinal without a name is written as its number.
    for (int Ordinal = 0; Ordinal < 64; ++Ordinal) {
        if (!((std::uint64_t(Value) >> Ordinal) & 1U))
            continue;
        if (!Result.IsEmpty())
            Result += ",";
        const AnsiString Name = GetEnumName(Element, Ordinal);
        Result += Name.IsEmpty() ? IntToStr(Ordinal) : Name;
    }
    return Brackets ? "[" + Result + "]" : Result;
}

Int64 StringToSet(PTypeInfo SetType, const AnsiString& Value)
{
    const PTypeInfo Element = ElementType(SetType);
    AnsiString Text = Value.Trim();
    // AnsiString indexing starts at 1; one leading "[" and one trailing "]" are removed
    // separately, so "[a,b" is accepted too.
    if (Text.Length() >= 1 && Text[1] == U'[')
        Text = Text.SubString(2, Text.Length());
    if (Text.Length() >= 1 && Text[Text.Length()] == U']')
        Text = Text.SubString(1, Text.Length() - 1);
    std::uint64_t Bits = 0;
    // "[]" or an all-blank text gives 0; an empty element, as in "a,,b", finds no ordinal and
    // raises.
    while (!Text.Trim().IsEmpty()) {
        const int Comma = Text.Pos(",");
        const AnsiString Name = (Comma ? Text.SubString(1, Comma - 1) : Text).Trim();
        Text = Comma ? Text.SubString(Comma + 1, Text.Length()) : AnsiString();
        // "[fsBold, fsItalic]" gives ordinals 0 and 1 and bits 3; GetEnumValue trims each name
        // again.
        const int Ordinal = GetEnumValue(Element, Name);
        // Guards the shift below, which only works for ordinals 0 to 63.
        if (Ordinal < 0 || Ordinal >= 64)
            throw EPropertyConvertError(SInvalidPropertyElement, {Name});
        Bits |= std::uint64_t(1) << Ordinal;
    }
    return Int64(Bits);
}

AnsiString GetEnumProp(TObject* Instance, const AnsiString& PropName)
{
    const PPropInfo Info = NeedProp(Instance, PropName);
    // An ordinal outside the names of the property's type gives "" rather than raising.
    return GetEnumName(Info->PropType, static_cast<int>(GetOrdProp(Instance, Info)));
}

void SetEnumProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value)
{
    const PPropInfo Info = NeedProp(Instance, PropName);
    // A property whose type has no names, such as a plain integer, always raises here.
    const int Ordinal = GetEnumValue(Info->PropType, Value);
    if (Ordinal < 0)
        throw EPropertyConvertError(SInvalidPropertyElement, {Value});
    SetOrdProp(Instance, Info, Ordinal);
}

AnsiString GetSetProp(TObject* Instance, const AnsiString& PropName, bool Brackets)
{
    const PPropInfo Info = NeedProp(Instance, PropName);
    return SetToString(Info->PropType, GetOrdProp(Instance, Info), Brackets);
}

void SetSetProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value)
{
    const PPropInfo Info = NeedProp(Instance, PropName);
    // StringToSet raises before the setter runs, so a bad element leaves the property unchanged.
    SetOrdProp(Instance, Info, StringToSet(Info->PropType, Value));
}

// ---- The classes of this layer ------------------------------------------------------------

namespace {

// TObject is the root, with a void parent; these entries are what the ancestor walks of every
// other registered class end at.
const bool ObjectRegistered = RegisterClass<TObject, void>();
const bool PersistentRegistered = RegisterClass<TPersistent, TObject>();
const bool ComponentRegistered =
    RegisterClass<TComponent, TPersistent>([](TProperties<TComponent>& P) {
        // Any registered component inherits Name and Tag through its parent chain.
        P.Add("Name", &TComponent::Name, &TComponent::SetName);
        P.Add("Tag", &TComponent::Tag, &TComponent::SetTag);
    });
const bool StringsRegistered = RegisterClass<TStrings, TPersistent>();
const bool StringListRegistered = RegisterClass<TStringList, TStrings>();

} // namespace
