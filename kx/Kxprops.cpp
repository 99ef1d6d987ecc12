/*
 * Saves and restores chosen published properties of a form's components as text, with every read,
 * write and section erase going to the storage's event handlers. WalkStoredItems parses each
 * "<component>.<property>" item, finds the component on the form, sets FObject and FPrefix, and
 * passes the property info to StoreAnyProperty or LoadAnyProperty. Those turn scalar values into
 * text with PropertyText and back with ApplyText, and keep variants as text plus a type name.
 * String lists go to a nested section as Count and ItemN, and other persistent objects go through
 * a child storage made by CreateStorage, whose depth is bounded. FOwner decides whether a
 * component reference is written with its owner's name and where a bare name is looked up.
 */
#include "kx/Kxprops.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <cctype>
#include <iterator>

namespace {

// Every type kind except tkUnknown and tkMethod. Both the property lists and the guards in
// StoreAnyProperty and LoadAnyProperty filter by it.
const TTypeKinds StoredKinds = tkAny - TTypeKinds{tkUnknown, tkMethod};

// Nested persistent objects deeper than this are not followed (a cycle would never end).
constexpr int MaxNesting = 8;

// What a missing key reads as when the items of a string list are read: no stored text holds
// a control character 1.
const AnsiString MissingItem("\x01");

// A format with '.' as the decimal separator, so stored floats read the same under any locale. It
// is built once, on the first call, as a function-local static.
const TFormatSettings& DotSettings()
{
    static const TFormatSettings Settings = [] {
        TFormatSettings S;
        S.DecimalSeparator = '.';
        return S;
    }();
    return Settings;
}

// Singles keep 7 digits; every other float travels as a double, whose 15 are all it holds.
int FloatPrecision(PPropInfo PropInfo)
{
    return PropInfo->PropType->FloatType == ftSingle ? 7 : 15;
}

// An optional leading '-' followed by at least one digit and nothing else. "-12" passes, while "",
// "-", "+5" and " 5" fail, so GuessVariant and the varInteger case never take such texts as
// integers.
bool IsDecimalInteger(const AnsiString& Text)
{
    const std::string& S = Text.StdString();
    std::size_t i = (!S.empty() && S[0] == '-') ? 1 : 0;
    if (i == S.size())
        return false;
    for (; i < S.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(S[i])))
            return false;
    return true;
}

// Empty and Null both give empty text, so only the stored type name tells them apart. Doubles and
// dates are written as '.' numbers, so a date is stored as its serial value. Booleans are written
// as "True" or "False" whatever the locale.
AnsiString VariantText(const Variant& Value)
{
    switch (Value.VarType()) {
        case varEmpty:
        case varNull:
            return AnsiString();
        case varDouble:
        case varDate:
            return FloatToStr(Value.AsDouble(), DotSettings());
        case varBoolean:
            return Value.AsBoolean() ? "True" : "False";
        default:
            return Value.AsString(); // an array raises EVariantError: it has no text
    }
}

// The inverse of VariantText for a value stored without its type: the kind is told by the
// text's form.
Variant GuessVariant(const AnsiString& Text)
{
    // The order matters. "7" would also parse as a float, so the integer test comes first. "2.5"
    // fails it and becomes a double, "true" matches case-insensitively as a Boolean, and an
    // integer too large for Int64 falls through to the float parse.
    if (Text.IsEmpty())
        return Variant();
    Int64 Whole = 0;
    if (IsDecimalInteger(Text) && TryStrToInt64(Text, Whole))
        return Variant(Whole);
    double Number = 0;
    if (TryStrToFloat(Text, Number, DotSettings()))
        return Variant(Number);
    if (SameText(Text, "True") || SameText(Text, "False"))
        return Variant(SameText(Text, "True"));
    return Variant(Text);
}

// In the order of TVarType; arrays are never stored.
const char* const VarTypeNames[] = {"Empty", "Null", "Integer", "Double", "Date", "Boolean",
                                    "String"};

// Printable ASCII (32 to 126) is written as the character itself and any other code as "#n". For
// example, 65 gives "A", 9 gives "#9" and 200 gives "#200".
AnsiString CharText(Int64 Ordinal)
{
    const unsigned char C = static_cast<unsigned char>(Ordinal);
    if (C >= 32 && C < 127)
        return AnsiString(std::string(1, static_cast<char>(C)));
    return "#" + IntToStr(int(C));
}

// The character a text names, false when it names none.
bool CharFromText(const AnsiString& Raw, const AnsiString& Text, Int64& Ordinal)
{
    // The untrimmed text is tried first, so a stored space still loads as a space. For example,
    // Raw " " is trimmed to an empty Text but gives ordinal 32 here.
    const std::string& R = Raw.StdString();
    if (R.size() == 1 && static_cast<unsigned char>(R[0]) < 128) {
        Ordinal = R[0];
        return true;
    }
    const std::string& T = Text.StdString();
    if (T.size() == 1 && static_cast<unsigned char>(T[0]) < 128) {
        Ordinal = T[0];
        return true;
    }
    int Code = 0;
    // Only '#' followed by decimal digits in the range 0 to 255 is accepted, so "#-1", "#x" and
    // "#300" name no character.
    if (T.size() > 1 && T[0] == '#' && IsDecimalInteger(Text.SubString(2, Text.Length())) &&
        TryStrToInt(Text.SubString(2, Text.Length()), Code) && Code >= 0 && Code <= 255) {
        Ordinal = static_cast<char>(Code);
        return true;
    }
    return false;
}

// A class-typed property whose declared class derives from TComponent is stored as a name
// reference. Other class types are handled as string lists or nested objects. A property with no
// class type gives false.
bool IsComponentReference(PPropInfo PropInfo)
{
    const TClass Type = PropInfo->PropType->ClassType;
    return Type && Type->InheritsFrom(ClassInfoOf<TComponent>());
}

} // namespace

// ---- Stored items ---------------------------------------------------------------------------

namespace Kxprops {

const char* const VariantTypeSuffix = ".VarType";

// VarType indexes the names table. A type beyond the table, such as an array, gives an empty name,
// which VariantFromStoredText then treats as unknown.
AnsiString VariantTypeName(const Variant& Value)
{
    const int Type = Value.VarType();
    return Type < int(std::size(VarTypeNames)) ? VarTypeNames[Type] : "";
}

// The search ends at the table size when no name matches, and that case goes to the default branch
// and so to GuessVariant.
Variant VariantFromStoredText(const AnsiString& Text, const AnsiString& TypeName)
{
    int Type = 0;
    while (Type < int(std::size(VarTypeNames)) && !SameText(TypeName, VarTypeNames[Type]))
        ++Type;
    double Number = 0;
    Int64 Whole = 0;
    switch (Type) {
        case varEmpty:
            return Variant();
        case varNull:
            return Variant::Null();
        case varInteger:
            if (IsDecimalInteger(Text) && TryStrToInt64(Text, Whole))
                return Variant(Whole);
            break;
        case varDouble:
            // The point as written here, or the locale's form of the variant's own text.
            if (TryStrToFloat(Text, Number, DotSettings()) || TryStrToFloat(Text, Number))
                return Variant(Number);
            break;
        // A '.' number is taken as a date serial value; any other text is converted to a date by
        // the variant. If the conversion raises EConvertError, the code breaks out to the guess.
        // Other exceptions propagate, and LoadVariant catches them.
        case varDate:
            if (TryStrToFloat(Text, Number, DotSettings()))
                return Variant::FromDate(Number);
            try {
                return Variant::FromDate(Variant(Text).AsDate());
            } catch (const EConvertError&) {
                break;
            }
        case varBoolean:
            if (SameText(Text, "True") || SameText(Text, "False"))
                return Variant(SameText(Text, "True"));
            break;
        case varString:
            return Variant(Text);
        default:
            break;
    }
    // No type stored (an older file), one we do not know, or a text edited into no value of
    // its type: the text's form tells.
    return GuessVariant(Text);
}

AnsiString CreateStoredItem(const AnsiString& CompName, const AnsiString& PropName)
{
    return CompName + "." + PropName;
}

// The split is at the first dot only. For example, " Edit1 . Text " gives "Edit1" and "Text", and
// "A.B.C" gives "A" and "B.C".
bool ParseStoredItem(const AnsiString& Item, AnsiString& CompName, AnsiString& PropName)
{
    const int Dot = Item.Pos(".");
    if (Dot == 0)
        return false;
    CompName = Trim(Item.SubString(1, Dot - 1));
    PropName = Trim(Item.SubString(Dot + 1, Item.Length()));
    return !CompName.IsEmpty() && !PropName.IsEmpty();
}

// The list is walked backward, so Delete(i) only shifts items that have already been visited. The
// forward pass attaches each component as the item's object, which lets the reverse pass follow a
// rename: "Edit1.Text", whose object is now named "NameEdit", becomes "NameEdit.Text".
void UpdateStoredList(TComponent* Form, TStrings* StoredList, bool FromForm)
{
    if (!StoredList)
        return;
    for (int i = StoredList->Count() - 1; i >= 0; --i) {
        AnsiString CompName;
        AnsiString PropName;
        if (!ParseStoredItem(StoredList->Strings(i), CompName, PropName)) {
            StoredList->Delete(i);
            continue;
        }
        if (FromForm) {
            TComponent* const Component = Form ? Form->FindComponent(CompName) : nullptr;
            if (Component)
                StoredList->SetObjects(i, Component);
            else
                StoredList->Delete(i);
            continue;
        }
        // An item whose object is null or is not a component fails the cast and is dropped.
        auto* const Component = dynamic_cast<TComponent*>(StoredList->Objects(i));
        if (Component)
            StoredList->SetStrings(i, CreateStoredItem(Component->Name(), PropName));
        else
            StoredList->Delete(i);
    }
}

} // namespace Kxprops

// ---- TPropInfoList --------------------------------------------------------------------------

TPropInfoList::TPropInfoList(TObject* AObject, const TTypeKinds& Filter)
{
    // With a null object the list stays empty, so Find returns nullptr and Count is 0.
    if (AObject)
        FList = GetPropList(AObject, Filter);
}

// Both entries must have the same type info, so a property with the same name but a different type
// does not count.
bool TPropInfoList::Contains(PPropInfo P) const
{
    for (const PPropInfo Item : FList)
        if (Item->PropType == P->PropType && SameText(Item->Name, P->Name))
            return true;
    return false;
}

PPropInfo TPropInfoList::Find(const AnsiString& AName) const
{
    for (const PPropInfo Item : FList)
        if (SameText(Item->Name, AName))
            return Item;
    return nullptr;
}

void TPropInfoList::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FList.erase(FList.begin() + Index);
}

// The walk runs from the end so that deleting does not skip the next entry. List must not be null.
void TPropInfoList::Intersect(const TPropInfoList* List)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (!List->Contains(FList[i]))
            Delete(i);
}

// An out-of-range index raises EListError here, while Delete silently ignores one.
PPropInfo TPropInfoList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FList[static_cast<std::size_t>(Index)];
}

// ---- TPropsStorage --------------------------------------------------------------------------

AnsiString TPropsStorage::ReadString(const AnsiString& ASection, const AnsiString& Item,
                                     const AnsiString& Default)
{
    // Without a handler the default comes back. Because LoadAnyProperty passes the current text as
    // the default, loading with no handler leaves scalar properties as they are.
    return OnReadString ? OnReadString(ASection, Item, Default) : Default;
}

void TPropsStorage::WriteString(const AnsiString& ASection, const AnsiString& Item,
                                const AnsiString& Value)
{
    if (OnWriteString)
        OnWriteString(ASection, Item, Value);
}

void TPropsStorage::EraseSection(const AnsiString& ASection)
{
    if (OnEraseSection)
        OnEraseSection(ASection);
}

// Only the three events are copied. StoreNested and LoadNested set the object, owner, section and
// depth on the new storage themselves.
std::unique_ptr<TPropsStorage> TPropsStorage::CreateStorage()
{
    auto Storage = std::make_unique<TPropsStorage>();
    Storage->OnReadString = OnReadString;
    Storage->OnWriteString = OnWriteString;
    Storage->OnEraseSection = OnEraseSection;
    return Storage;
}

void TPropsStorage::StoreObjectsProps(TComponent* Form, TStrings* ItemsList)
{
    WalkStoredItems(Form, ItemsList, true);
}

void TPropsStorage::LoadObjectsProps(TComponent* Form, TStrings* ItemsList)
{
    WalkStoredItems(Form, ItemsList, false);
}

// FOwner becomes the form, so references to the form's own components are written without an owner
// name. FObject and FPrefix are reset for each item and keep the last item's values afterwards.
// FSection is left as the caller set it, so "Edit1.Text" is written to FSection under the key
// "Edit1_Text". Items whose component or property is not found are skipped.
void TPropsStorage::WalkStoredItems(TComponent* Form, TStrings* ItemsList, bool Store)
{
    if (!Form || !ItemsList)
        return;
    FOwner = Form;
    for (int i = 0; i < ItemsList->Count(); ++i) {
        AnsiString CompName;
        AnsiString PropName;
        if (!Kxprops::ParseStoredItem(ItemsList->Strings(i), CompName, PropName))
            continue;
        TComponent* const Component = Form->FindComponent(CompName);
        if (!Component)
            continue;
        FObject = Component;
        FPrefix = CompName + "_";
        const PPropInfo Info = TPropInfoList(Component, StoredKinds).Find(PropName);
        if (Info && Store)
            StoreAnyProperty(Info);
        else if (Info)
            LoadAnyProperty(Info);
    }
}

// This uses the current FObject, FPrefix and FSection. A null name list or a null object stores
// nothing.
void TPropsStorage::StoreProperties(TStrings* PropertyNames)
{
    const TPropInfoList Props(FObject, StoredKinds);
    for (int i = 0; PropertyNames && i < PropertyNames->Count(); ++i)
        if (const PPropInfo Info = Props.Find(PropertyNames->Strings(i)))
            StoreAnyProperty(Info);
}

void TPropsStorage::LoadProperties(TStrings* PropertyNames)
{
    const TPropInfoList Props(FObject, StoredKinds);
    for (int i = 0; PropertyNames && i < PropertyNames->Count(); ++i)
        if (const PPropInfo Info = Props.Find(PropertyNames->Strings(i)))
            LoadAnyProperty(Info);
}

// For example, FSection "Main", FPrefix "Memo1_" and property "Lines" give "Main.Memo1_Lines".
AnsiString TPropsStorage::NestedSection(PPropInfo PropInfo) const
{
    return FSection + "." + ItemName(PropInfo->Name);
}

AnsiString TPropsStorage::PropertyText(PPropInfo PropInfo)
{
    TObject* const Object = FObject;
    switch (PropInfo->Kind()) {
        case tkInteger:
        case tkInt64:
            return IntToStr(GetOrdProp(Object, PropInfo));
        case tkChar:
        case tkWChar:
            return CharText(GetOrdProp(Object, PropInfo));
        case tkEnumeration:
            return GetEnumName(PropInfo->PropType, int(GetOrdProp(Object, PropInfo)));
        case tkFloat:
            return FloatToStrF(static_cast<long double>(GetFloatProp(Object, PropInfo)),
                               ffGeneral, FloatPrecision(PropInfo), 0, DotSettings());
        case tkString:
        case tkLString:
        case tkWString:
            return GetStrProp(Object, PropInfo);
        case tkSet:
            return SetToString(PropInfo->PropType, GetOrdProp(Object, PropInfo), true);
        case tkVariant:
            return VariantText(GetVariantProp(Object, PropInfo));
        // A component owned by another owner is qualified with that owner's name, so Button1 on
        // Form2 is written as "Form2.Button1". A component owned by FOwner, or by nobody, is
        // written by its bare name.
        case tkClass: {
            auto* const Component = dynamic_cast<TComponent*>(GetObjectProp(Object, PropInfo));
            if (!Component)
                return "(null)";
            if (Component->Owner() && Component->Owner() != FOwner)
                return Component->Owner()->Name() + "." + Component->Name();
            return Component->Name();
        }
        default:
            return AnsiString();
    }
}

// For a class property that is not a component reference, a TStrings object goes to a Count/Item
// section and any other TPersistent to a nested section. A null object, or one of neither kind,
// writes nothing.
void TPropsStorage::StoreAnyProperty(PPropInfo PropInfo)
{
    if (!PropInfo || !FObject || !StoredKinds.Contains(PropInfo->Kind()))
        return;
    if (PropInfo->Kind() == tkClass && !IsComponentReference(PropInfo)) {
        TObject* const Object = GetObjectProp(FObject, PropInfo);
        if (auto* const List = dynamic_cast<TStrings*>(Object))
            StoreStrings(PropInfo, List);
        else if (dynamic_cast<TPersistent*>(Object))
            StoreNested(PropInfo, Object);
        return;
    }
    if (PropInfo->Kind() == tkVariant) {
        const Variant Value = GetVariantProp(FObject, PropInfo);
        if (Value.IsArray())
            return; // an array has no text to store
        // A variant writes two keys, its text and its type name, so VariantFromStoredText can
        // restore "007" as text rather than the number 7.
        WriteString(FSection, ItemName(PropInfo->Name), VariantText(Value));
        WriteString(FSection, ItemName(PropInfo->Name) + Kxprops::VariantTypeSuffix,
                    Kxprops::VariantTypeName(Value));
        return;
    }
    WriteString(FSection, ItemName(PropInfo->Name), PropertyText(PropInfo));
}

void TPropsStorage::LoadAnyProperty(PPropInfo PropInfo)
{
    if (!PropInfo || !FObject || !StoredKinds.Contains(PropInfo->Kind()))
        return;
    // This branch runs before the read-only test, because a read-only list or object property
    // still has its contents loaded in place.
    if (PropInfo->Kind() == tkClass && !IsComponentReference(PropInfo)) {
        TObject* const Object = GetObjectProp(FObject, PropInfo);
        if (auto* const List = dynamic_cast<TStrings*>(Object))
            LoadStrings(PropInfo, List);
        else if (dynamic_cast<TPersistent*>(Object))
            LoadNested(PropInfo, Object);
        return;
    }
    if (PropInfo->ReadOnly())
        return;
    if (PropInfo->Kind() == tkVariant) {
        LoadVariant(PropInfo);
        return;
    }
    // The current text is the default, so a missing key re-applies the property's own value.
    const AnsiString Current = PropertyText(PropInfo);
    const AnsiString Raw = ReadString(FSection, ItemName(PropInfo->Name), Current);
    try {
        // Every kind except characters receives the trimmed text, so leading and trailing blanks
        // of a stored string do not come back. Only CharFromText also sees the raw text.
        ApplyText(PropInfo, Trim(Raw), Raw);
    } catch (const Exception&) {
        // The property refused the stored value (a bound, a wrong component): it keeps its
        // own, as for a text that is no value of its kind.
    }
}

// A missing key leaves the value as it is: read back from its own text it could change type.
void TPropsStorage::LoadVariant(PPropInfo PropInfo)
{
    const AnsiString Key = ItemName(PropInfo->Name);
    // MissingItem as the default tells a missing key apart from a stored empty text. The type name
    // defaults to empty, which makes VariantFromStoredText guess the type.
    const AnsiString Raw = ReadString(FSection, Key, MissingItem);
    if (Raw == MissingItem)
        return;
    const AnsiString TypeName = ReadString(FSection, Key + Kxprops::VariantTypeSuffix, "");
    try {
        SetVariantProp(FObject, PropInfo, Kxprops::VariantFromStoredText(Trim(Raw), TypeName));
    } catch (const Exception&) {
        // refused by the property: it keeps its own value
    }
}

// Each numeric, character and enumeration case sets the property only when its text parses, so a
// bad text leaves the value unchanged. A float tries the '.' form first and then the locale form.
// GetEnumValue gives a negative value for an unknown name. For a class property, "(null)" clears
// it and an unresolved name leaves it as it is.
void TPropsStorage::ApplyText(PPropInfo PropInfo, const AnsiString& Text, const AnsiString& Raw)
{
    TObject* const Object = FObject;
    switch (PropInfo->Kind()) {
        case tkInteger: {
            int Value = 0;
            if (TryStrToInt(Text, Value))
                SetOrdProp(Object, PropInfo, Value);
            break;
        }
        case tkInt64: {
            Int64 Value = 0;
            if (TryStrToInt64(Text, Value))
                SetOrdProp(Object, PropInfo, Value);
            break;
        }
        case tkChar:
        case tkWChar: {
            Int64 Value = 0;
            if (CharFromText(Raw, Text, Value))
                SetOrdProp(Object, PropInfo, Value);
            break;
        }
        case tkEnumeration: {
            const int Value = GetEnumValue(PropInfo->PropType, Text);
            if (Value >= 0)
                SetOrdProp(Object, PropInfo, Value);
            break;
        }
        case tkFloat: {
            double Value = 0;
            if (TryStrToFloat(Text, Value, DotSettings()) || TryStrToFloat(Text, Value))
                SetFloatProp(Object, PropInfo, Value);
            break;
        }
        case tkString:
        case tkLString:
        case tkWString:
            SetStrProp(Object, PropInfo, Text);
            break;
        case tkSet:
            SetOrdProp(Object, PropInfo, StringToSet(PropInfo->PropType, Text));
            break;
        case tkClass:
            if (SameText(Text, "(null)"))
                SetObjectProp(Object, PropInfo, nullptr);
            else if (TComponent* const Component = FindReferencedComponent(Text))
                SetObjectProp(Object, PropInfo, Component);
            break;
        default:
            break;
    }
}

// A bare name is looked up on FOwner. For "Form2.Button1", FOwner is used if its name is Form2;
// otherwise the first screen form named Form2 is used. The result is nullptr when no owner is
// found or the name after the dot is empty.
TComponent* TPropsStorage::FindReferencedComponent(const AnsiString& Text) const
{
    const int Dot = Text.Pos(".");
    TComponent* Owner = FOwner;
    AnsiString Name = Text;
    if (Dot > 0) {
        const AnsiString OwnerName = Text.SubString(1, Dot - 1);
        Name = Text.SubString(Dot + 1, Text.Length());
        Owner = nullptr;
        if (FOwner && SameText(FOwner->Name(), OwnerName))
            Owner = FOwner;
        for (int i = 0; !Owner && Screen && i < Screen->FormCount(); ++i)
            if (SameText(Screen->Forms(i)->Name(), OwnerName))
                Owner = Screen->Forms(i);
    }
    return Owner && !Name.IsEmpty() ? Owner->FindComponent(Name) : nullptr;
}

// The section is erased first, so a list that has shrunk from 5 lines to 3 leaves no stale Item3
// and Item4 behind.
void TPropsStorage::StoreStrings(PPropInfo PropInfo, TStrings* List)
{
    const AnsiString Sect = NestedSection(PropInfo);
    EraseSection(Sect);
    // An empty list writes its count too, so that restoring it empties the list.
    WriteString(Sect, "Count", IntToStr(List->Count()));
    for (int i = 0; i < List->Count(); ++i)
        WriteString(Sect, "Item" + IntToStr(i), List->Strings(i));
}

// A missing, non-numeric or negative Count leaves the list untouched. Otherwise the list is
// cleared and refilled inside BeginUpdate and EndUpdate. With Count 3 but only Item0 and Item1
// present, it gets two lines.
void TPropsStorage::LoadStrings(PPropInfo PropInfo, TStrings* List)
{
    const AnsiString Sect = NestedSection(PropInfo);
    int Count = 0;
    if (!TryStrToInt(Trim(ReadString(Sect, "Count", "")), Count) || Count < 0)
        return; // never stored: the list keeps its lines
    List->BeginUpdate();
    List->Clear();
    // A count above the items present reads only those (a damaged count is no endless loop).
    for (int i = 0; i < Count; ++i) {
        const AnsiString Item = ReadString(Sect, "Item" + IntToStr(i), MissingItem);
        if (Item == MissingItem)
            break;
        List->Add(Item);
    }
    List->EndUpdate();
}

// The child storage has an empty prefix, so its keys are bare property names inside the nested
// section. It stores every property of a stored kind, not a chosen list, and its depth is one more
// than this one's. Once a storage's depth reaches MaxNesting, it writes nothing further for nested
// objects.
void TPropsStorage::StoreNested(PPropInfo PropInfo, TObject* Object)
{
    if (FDepth >= MaxNesting)
        return;
    std::unique_ptr<TPropsStorage> Storage = CreateStorage();
    Storage->FObject = Object;
    Storage->FOwner = FOwner;
    Storage->FSection = NestedSection(PropInfo);
    Storage->FDepth = FDepth + 1;
    const TPropInfoList Props(Object, StoredKinds);
    for (int i = 0; i < Props.Count(); ++i)
        Storage->StoreAnyProperty(Props.Items(i));
}

// This mirrors StoreNested, so the sections and keys it reads are the ones StoreNested writes. At
// the same depth bound, it loads nothing further for nested objects.
void TPropsStorage::LoadNested(PPropInfo PropInfo, TObject* Object)
{
    if (FDepth >= MaxNesting)
        return;
    std::unique_ptr<TPropsStorage> Storage = CreateStorage();
    Storage->FObject = Object;
    Storage->FOwner = FOwner;
    Storage->FSection = NestedSection(PropInfo);
    Storage->FDepth = FDepth + 1;
    const TPropInfoList Props(Object, StoredKinds);
    for (int i = 0; i < Props.Count(); ++i)
        Storage->LoadAnyProperty(Props.Items(i));
}
