#pragma once

// Published properties of a form's components written as text values into a storage section
// and read back, driven by the type information. Items name "<component>.<property>"; a
// property is stored under the key "<component>_<property>". All storage access goes through
// three events, so the same code serves INI files and the registry.

#include "platform/Classes.h"
#include "platform/System.h"
#include "platform/TypInfo.h"

#include <memory>
#include <vector>

namespace Kxprops {

// "<component>.<property>".
AnsiString CreateStoredItem(const AnsiString& CompName, const AnsiString& PropName);
// Splits at the first "." and trims both parts; false when either is empty.
bool ParseStoredItem(const AnsiString& Item, AnsiString& CompName, AnsiString& PropName);
// Walks the list from the end and drops items that do not parse. FromForm: each item gets its
// component (found on Form by name) as its object, or is dropped when there is none;
// otherwise each item is rebuilt from its object's current name, and items without one are
// dropped.
void UpdateStoredList(TComponent* Form, TStrings* StoredList, bool FromForm);

// A variant is stored as its text plus, under the key with this suffix, the name of its type
// ("Integer", "String" ...), so that the text "007" comes back as text and 7 as a number.
extern const char* const VariantTypeSuffix;
// The type name stored beside a variant's text.
AnsiString VariantTypeName(const Variant& Value);
// The variant a stored text stands for, of the named type. Without a type name (a value written
// before types were stored), or with a text that is no value of that type, the type is told by
// the text's form: "7" an integer, "2.5" a float, "True" a Boolean, anything else a string.
Variant VariantFromStoredText(const AnsiString& Text, const AnsiString& TypeName);

} // namespace Kxprops

// The published properties of an object whose kinds are in a filter.
class TPropInfoList : public TObject
{
public:
    TPropInfoList(TObject* AObject, const TTypeKinds& Filter);

    // Same type and same name (names without regard to case).
    bool Contains(PPropInfo P) const;
    PPropInfo Find(const AnsiString& AName) const;
    void Delete(int Index);
    // Keeps only the properties that List contains.
    void Intersect(const TPropInfoList* List);
    int Count() const { return static_cast<int>(FList.size()); }
    PPropInfo Items(int Index) const;

private:
    std::vector<PPropInfo> FList;
};

typedef TMethodPtr<AnsiString(const AnsiString& ASection, const AnsiString& Item,
                              const AnsiString& Default)>
    TReadStrEvent;
typedef TMethodPtr<void(const AnsiString& ASection, const AnsiString& Item,
                        const AnsiString& Value)>
    TWriteStrEvent;
typedef TMethodPtr<void(const AnsiString& ASection)> TEraseSectEvent;

// Reads and writes properties of AObject under Prefix + property name in Section.
//
// Value texts: integers and 64-bit integers in decimal, characters as themselves ("#n" for a
// control character or one beyond ASCII, which a storage line cannot hold), enumerations by
// name, floats with "." at their type's precision, strings as they are, sets as "[a,b]",
// variants as text with their type beside them, component references as "name" or "owner.name" ("(null)" for none),
// string lists in a section "<Section>.<item>" with "Count" and "Item0".., other persistent
// objects by their own published properties in such a section.
//
// Loading never raises for a bad text: a text that is no value of the property's kind leaves
// the property unchanged.
class TPropsStorage : public TObject
{
public:
    TPropsStorage() = default;

    TObject* AObject() const { return FObject; }
    void SetAObject(TObject* Value) { FObject = Value; }
    AnsiString Prefix() const { return FPrefix; }
    void SetPrefix(const AnsiString& Value) { FPrefix = Value; }
    AnsiString Section() const { return FSection; }
    void SetSection(const AnsiString& Value) { FSection = Value; }

    // For each parseable item whose component is on Form: store or load that property.
    void StoreObjectsProps(TComponent* Form, TStrings* ItemsList);
    void LoadObjectsProps(TComponent* Form, TStrings* ItemsList);
    // The named properties of AObject (unknown names are skipped).
    void StoreProperties(TStrings* PropertyNames);
    void LoadProperties(TStrings* PropertyNames);
    void StoreAnyProperty(PPropInfo PropInfo);
    void LoadAnyProperty(PPropInfo PropInfo);

    TReadStrEvent OnReadString;
    TWriteStrEvent OnWriteString;
    TEraseSectEvent OnEraseSection;

protected:
    virtual AnsiString ReadString(const AnsiString& ASection, const AnsiString& Item,
                                  const AnsiString& Default);
    virtual void WriteString(const AnsiString& ASection, const AnsiString& Item,
                             const AnsiString& Value);
    virtual void EraseSection(const AnsiString& ASection);
    // A storage of the same kind (same events) for a nested section.
    virtual std::unique_ptr<TPropsStorage> CreateStorage();

private:
    void WalkStoredItems(TComponent* Form, TStrings* ItemsList, bool Store);
    AnsiString ItemName(const AnsiString& PropName) const { return FPrefix + PropName; }
    AnsiString NestedSection(PPropInfo PropInfo) const;
    AnsiString PropertyText(PPropInfo PropInfo);
    void ApplyText(PPropInfo PropInfo, const AnsiString& Text, const AnsiString& RawText);
    void LoadVariant(PPropInfo PropInfo);
    void StoreStrings(PPropInfo PropInfo, TStrings* List);
    void LoadStrings(PPropInfo PropInfo, TStrings* List);
    void StoreNested(PPropInfo PropInfo, TObject* Object);
    void LoadNested(PPropInfo PropInfo, TObject* Object);
    TComponent* FindReferencedComponent(const AnsiString& Text) const;

    TObject* FObject = nullptr;
    TComponent* FOwner = nullptr; // the form whose components are stored
    AnsiString FPrefix;
    AnsiString FSection;
    int FDepth = 0; // nesting of persistent objects, bounded against cycles
};
