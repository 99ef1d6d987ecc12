#pragma once

// The language translator: switches captions and texts to another language at run time from a
// language file.
//
// A language file is a profile file (read only):
//   [Translations]
//   Form1.Label6.Caption=Current          a path of Properties = the property's new value
//   [Messages]
//   Brak transmisji !=No transmission !   a message as the program writes it = its translation
//
//   Language1->SetLanguageFile(LanguageFileName("English"));  // "./english.lng"
//   Language1->Translate();                                   // every path of Properties
//   Language1->TranslateUserMessage("Brak transmisji !");     // "No transmission !"

#include "platform/Classes.h"
#include "platform/System.h"

#include <memory>

struct TPropInfo;

// The file of a language as offered to the user ("English" -> "./english.lng"): lower-cased,
// beside the working directory. No language (an empty or blank name) gives "", which
// translates nothing.
AnsiString LanguageFileName(const AnsiString& Language);

// Raised for every path before its property is set; the handler may change NewValue, and the
// changed value is the one set.
class TComponentNameIndex; // Lang.cpp: the components of one translation pass, by name

typedef TMethodPtr<void(TObject* Sender, TComponent* AComponent, const AnsiString& PropertyName,
                        const AnsiString& OldValue, AnsiString& NewValue)>
    TLanguageNotifyEvent;

// Sets published properties named by paths ("Form1.Label6.Caption", components found from the
// application object down by name) to the values a language file gives them, and translates
// single messages. The file is read as it is on disk at each call; the profile layer keeps
// the parsed file until it changes, so frequent message lookups stay cheap.
class TLanguage : public TComponent
{
public:
    explicit TLanguage(TComponent* AOwner);
    ~TLanguage() override;

    const AnsiString& LanguageFile() const { return FLanguageFile; }
    void SetLanguageFile(const AnsiString& Value) { FLanguageFile = Value; }
    // One property path per line; the setter copies the lines.
    TStrings* Properties() const { return FProperties.get(); }
    void SetProperties(TStrings* Value);
    // Splits the values of string-list properties; empty (the start value) splits nothing. A
    // blank text is stored as ",", any other text with its blanks.
    const AnsiString& Separator() const { return FSeparator; }
    void SetSeparator(const AnsiString& Value);

    // Sets every path of Properties to its value in [Translations]. A path whose component or
    // property does not exist, or whose value is missing or empty, is left alone. A value of
    // an integer property that is not an integer raises EConvertError and ends the run there
    // (OnAfterTranslation is then not raised).
    void Translate();
    // The translation of Text in [Messages]; Text itself when there is none (no language,
    // missing file or key, or an empty translation).
    AnsiString TranslateUserMessage(const AnsiString& Text) const;
    // Resolves one path and sets its property to Value (nothing when Value is empty).
    void TranslateProperty(const AnsiString& Path, AnsiString Value);

    // Splits Path at its first ".": First = the text before it, Path = the rest; without a ".",
    // First = Path and Path = "". Both come back trimmed.
    static void GetFirstPart(AnsiString& Path, AnsiString& First);
    static bool IsLastPart(const AnsiString& Path);
    // The first component Parent owns whose name equals Name, case-insensitive; null when
    // Parent is null, Name is empty or none matches.
    static TComponent* FindComponent(TComponent* Parent, const AnsiString& Name);
    using TComponent::FindComponent;
    // The value of a string property; "" when there is none or it is of another kind.
    static AnsiString GetProperty(TComponent* Component, const AnsiString& Name);
    // Sets a string, integer or string-list property from its text; other kinds, read-only
    // properties and missing ones are left alone.
    void SetProperty(TComponent* Component, const AnsiString& Name, const AnsiString& Value);
    // Splits Value at Separator into a list and assigns it to the property.
    void SetStringsProperty(TComponent* Component, const TPropInfo* Info,
                            const AnsiString& Value);
    // The kinds a language file can set.
    static bool StringProperty(const TPropInfo* Info);
    static bool IntegerProperty(const TPropInfo* Info);
    static bool StringsProperty(const TPropInfo* Info);

    TNotifyEvent OnBeforeTranslation;
    TNotifyEvent OnAfterTranslation;
    TLanguageNotifyEvent OnTranslate;

private:
    void TranslateProperty(const AnsiString& Path, AnsiString Value, TComponentNameIndex* Names);

    AnsiString FLanguageFile;
    std::unique_ptr<TStringList> FProperties;
    AnsiString FSeparator;
};
