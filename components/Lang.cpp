#include "components/Lang.h"

#include "platform/Application.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

const char* const TranslationsSection = "Translations";
const char* const MessagesSection = "Messages";

AnsiString Trimmed(std::string_view Text)
{
    return AnsiString(Text).Trim();
}

// Component names are identifiers: folding ASCII letters is enough for a key; a name that
// differs otherwise only misses the index and is then compared in full.
std::string NameKey(const AnsiString& Name)
{
    std::string Key = Name.StdString();
    for (char& C : Key)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return Key;
}

} // namespace

// The owners one translation pass walks, each with its components' first positions by
// upper-cased name: a language file names hundreds of the main form's components, and a walk
// of that list for each of them cost more than the rest of the translation.
class TComponentNameIndex
{
public:
    TComponent* Find(TComponent* Parent, const AnsiString& Name);

private:
    struct TOwner
    {
        int Count = -1;
        std::unordered_map<std::string, int> First;
    };
    std::unordered_map<const TComponent*, TOwner> FOwners;
};

TComponent* TComponentNameIndex::Find(TComponent* Parent, const AnsiString& Name)
{
    if (!Parent || Name.IsEmpty())
        return nullptr;
    TOwner& Owner = FOwners[Parent];
    if (Owner.Count != Parent->ComponentCount()) {
        Owner.Count = Parent->ComponentCount();
        Owner.First.clear();
        for (int i = Owner.Count - 1; i >= 0; --i) // the earliest of a name is kept
            Owner.First[NameKey(Parent->Components(i)->Name())] = i;
    }
    // A setter the translation ran may have changed the list since: what the index cannot
    // vouch for is looked up the long way.
    const auto Hit = Owner.First.find(NameKey(Name));
    if (Hit != Owner.First.end() && Hit->second < Parent->ComponentCount()) {
        TComponent* const Component = Parent->Components(Hit->second);
        if (SameText(Component->Name(), Name))
            return Component;
    }
    return TLanguage::FindComponent(Parent, Name);
}

AnsiString LanguageFileName(const AnsiString& Language)
{
    const AnsiString Name = Language.Trim();
    if (Name.IsEmpty())
        return AnsiString();
    // Shipped files have lower-case names and the file system tells case apart, so every
    // caller must build the name the same way.
    return "./" + Name.LowerCase() + ".lng";
}

TLanguage::TLanguage(TComponent* AOwner)
    : TComponent(AOwner), FProperties(std::make_unique<TStringList>())
{
}

TLanguage::~TLanguage() = default;

void TLanguage::SetProperties(TStrings* Value)
{
    if (Value == FProperties.get())
        return;
    if (Value)
        FProperties->Assign(Value);
    else
        FProperties->Clear();
}

void TLanguage::SetSeparator(const AnsiString& Value)
{
    FSeparator = Value.Trim().IsEmpty() ? AnsiString(",") : Value;
}

void TLanguage::Translate()
{
    if (OnBeforeTranslation)
        OnBeforeTranslation(this);
    if (!FLanguageFile.IsEmpty()) {
        const TIniFile Ini(FLanguageFile);
        TComponentNameIndex Names;
        for (int i = 0; i < FProperties->Count(); ++i) {
            // The key is the line as written; the path is resolved trimmed.
            const AnsiString Line = FProperties->Strings(i);
            if (Line.Trim().IsEmpty())
                continue;
            TranslateProperty(Line, Ini.ReadString(TranslationsSection, Line, AnsiString()),
                              &Names);
        }
    }
    if (OnAfterTranslation)
        OnAfterTranslation(this);
}

AnsiString TLanguage::TranslateUserMessage(const AnsiString& Text) const
{
    if (FLanguageFile.IsEmpty())
        return Text;
    const TIniFile Ini(FLanguageFile);
    // An empty default: the profile rules would cut trailing blanks off a default text, and
    // a blank translation must not make a message vanish.
    const AnsiString Translation = Ini.ReadString(MessagesSection, Text, AnsiString());
    return Translation.IsEmpty() ? Text : Translation;
}

void TLanguage::TranslateProperty(const AnsiString& Path, AnsiString Value)
{
    TranslateProperty(Path, std::move(Value), nullptr);
}

void TLanguage::TranslateProperty(const AnsiString& Path, AnsiString Value,
                                  TComponentNameIndex* Names)
{
    AnsiString Rest = Path.Trim();
    if (Rest.IsEmpty())
        return;
    TComponent* Current = Application;
    while (Current && !IsLastPart(Rest)) {
        AnsiString First;
        GetFirstPart(Rest, First);
        Current = Names ? Names->Find(Current, First) : FindComponent(Current, First);
    }
    // Once a component is missing the path leads nowhere, however long it goes on.
    if (!Current || Value.IsEmpty())
        return;
    if (OnTranslate) {
        const AnsiString OldValue = GetProperty(Current, Rest);
        OnTranslate(this, Current, Rest, OldValue, Value);
    }
    SetProperty(Current, Rest.Trim(), Value);
}

void TLanguage::GetFirstPart(AnsiString& Path, AnsiString& First)
{
    const std::string& Text = Path.StdString();
    const std::size_t Dot = Text.find('.');
    if (Dot == std::string::npos) {
        First = Path.Trim();
        Path = AnsiString();
        return;
    }
    const std::string_view View(Text);
    AnsiString Before = Trimmed(View.substr(0, Dot));
    Path = Trimmed(View.substr(Dot + 1));
    First = std::move(Before);
}

bool TLanguage::IsLastPart(const AnsiString& Path)
{
    return Path.StdString().find('.') == std::string::npos;
}

TComponent* TLanguage::FindComponent(TComponent* Parent, const AnsiString& Name)
{
    // An empty part ("Form1..Caption") would otherwise match the first unnamed component.
    if (!Parent || Name.IsEmpty())
        return nullptr;
    // Compared in place: a form's translation walks every component of the main form for
    // each of its lines, and an upper-cased copy of each name made that walk costly.
    for (int i = 0; i < Parent->ComponentCount(); ++i) {
        TComponent* const Component = Parent->Components(i);
        if (SameText(Component->Name(), Name))
            return Component;
    }
    return nullptr;
}

AnsiString TLanguage::GetProperty(TComponent* Component, const AnsiString& Name)
{
    if (!Component)
        return AnsiString();
    const PPropInfo Info = GetPropInfo(Component, Name);
    if (!Info || !StringProperty(Info))
        return AnsiString();
    return GetStrProp(Component, Info);
}

void TLanguage::SetProperty(TComponent* Component, const AnsiString& Name,
                            const AnsiString& Value)
{
    if (!Component)
        return;
    const PPropInfo Info = GetPropInfo(Component, Name);
    if (!Info)
        return;
    if (StringProperty(Info)) {
        if (Info->SetStr)
            SetStrProp(Component, Info, Value);
    } else if (IntegerProperty(Info)) {
        if (Info->SetOrd)
            SetOrdProp(Component, Info, StrToInt(Value));
    } else if (StringsProperty(Info)) {
        if (Info->SetObj)
            SetStringsProperty(Component, Info, Value);
    }
    // Enumerations, sets, characters, floats and other objects have no text form here.
}

void TLanguage::SetStringsProperty(TComponent* Component, const TPropInfo* Info,
                                   const AnsiString& Value)
{
    const auto List = std::make_unique<TStringList>();
    if (FSeparator.IsEmpty()) {
        List->Add(Value.Trim());
    } else {
        // Byte offsets: a UTF-8 separator is found exactly where the character search would
        // find it, and a long value is split in one pass.
        const std::string_view Text(Value.StdString());
        const std::string& Separator = FSeparator.StdString();
        std::size_t Start = 0;
        for (std::size_t At = Text.find(Separator); At != std::string_view::npos;
             At = Text.find(Separator, Start)) {
            List->Add(Trimmed(Text.substr(Start, At - Start)));
            Start = At + Separator.size();
        }
        const AnsiString Last = Trimmed(Text.substr(Start));
        if (!Last.IsEmpty())
            List->Add(Last);
    }
    SetObjectProp(Component, Info, List.get()); // the property's setter copies the items
}

bool TLanguage::StringProperty(const TPropInfo* Info)
{
    return Info && tkStrings.Contains(Info->Kind());
}

bool TLanguage::IntegerProperty(const TPropInfo* Info)
{
    return Info && Info->Kind() == tkInteger;
}

bool TLanguage::StringsProperty(const TPropInfo* Info)
{
    return Info && Info->Kind() == tkClass && Info->PropType->ClassType &&
           Info->PropType->ClassType->InheritsFrom(ClassInfoOf<TStrings>());
}

namespace {

const bool LanguageRegistered =
    RegisterClass<TLanguage, TComponent>([](TProperties<TLanguage>& P) {
        P.Add("LanguageFile", &TLanguage::LanguageFile, &TLanguage::SetLanguageFile);
        P.Add("Properties", &TLanguage::Properties, &TLanguage::SetProperties);
        P.Add("OnBeforeTranslation", &TLanguage::OnBeforeTranslation);
        P.Add("OnAfterTranslation", &TLanguage::OnAfterTranslation);
        P.Add("OnTranslate", &TLanguage::OnTranslate);
        P.Add("Separator", &TLanguage::Separator, &TLanguage::SetSeparator);
    });

} // namespace
