/*
 * Reads a textual form design into a TDesignObject tree and applies that tree to a live root
 * component. A design is made of nested 'object Name: Class ... end' blocks holding 'Name = value'
 * lines. A lexer feeds a recursive-descent parser one token ahead; ParseDesign returns the tree,
 * and DesignValueText writes a single value back in the same syntax. TDesignReader creates each
 * child through its registered class with the root as owner, binds it to fields registered with
 * RegisterDesignField, and sets properties through type information or RegisterDefinedProperty
 * entries. Component references are resolved only after every component exists. Components carry
 * csLoading and csReading during the read and get Loaded afterwards; designs built into the
 * program go through a small parse cache.
 */
#include "platform/FormDesign.h"

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"
#include "platform/TypInfo.h"

#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

// ---- Parsing ----------------------------------------------------------------------------------

namespace {

[[noreturn]] void Fail(const AnsiString& FileName, int Line, const AnsiString& What)
{
    // Every error becomes an EFormDesignError whose message is "name:line: text", so each caller
    // only supplies the line and the wording.
    throw EFormDesignError(FileName + ":" + AnsiString(Line) + ": " + What);
}

// End means the input is used up. Symbol covers any other single character, such as = : . + [ ] (
// ).
enum class TTokenKind { End, Ident, Integer, Float, String, Symbol };

struct TToken
{
    TTokenKind Kind = TTokenKind::End;
    std::string Text;  // identifier, symbol, number text or the string's UTF-8
    int Line = 1;
};

// Keeps exactly one token of lookahead. The constructor already reads the first token, so Peek is
// valid at once and a lexical error there is thrown during construction.
class TLexer
{
public:
    TLexer(const std::string& Text, const AnsiString& FileName) : FText(Text), FFileName(FileName)
    {
        Advance();
    }

    const TToken& Peek() const { return FToken; }
    TToken Next()
    {
        TToken Token = FToken;
        Advance();
        return Token;
    }
    // Errors are reported at the line of the token being peeked, not the one last consumed.
    [[noreturn]] void Error(const AnsiString& What) const { Fail(FFileName, FToken.Line, What); }

private:
    // Counts newlines into FLine. A // comment runs up to the newline but not past it, so the next
    // round of the loop still counts that line.
    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const char C = FText[FPos];
            if (C == '\n') {
                ++FLine;
                ++FPos;
            } else if (C == ' ' || C == '\t' || C == '\r') {
                ++FPos;
            } else if (C == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                while (FPos < FText.size() && FText[FPos] != '\n')
                    ++FPos;
            } else {
                break;
            }
        }
    }

    // The token's line is taken after blanks are skipped, so it is the line where the token
    // starts. At the end of the text the kind stays End, and further calls keep returning End.
    void Advance()
    {
        SkipBlanks();
        FToken = TToken();
        FToken.Line = FLine;
        if (FPos >= FText.size())
            return;
        const char C = FText[FPos];
        // Keywords such as object and end come out as plain identifiers; the parser tells them
        // apart.
        if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
            const std::size_t Start = FPos;
            while (FPos < FText.size() &&
                   (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_'))
                ++FPos;
            FToken.Kind = TTokenKind::Ident;
            FToken.Text = FText.substr(Start, FPos - Start);
        } else if (std::isdigit(static_cast<unsigned char>(C)) || C == '$' ||
                   (C == '-' && FPos + 1 < FText.size() &&
                    (std::isdigit(static_cast<unsigned char>(FText[FPos + 1])) ||
                     FText[FPos + 1] == '$'))) {
            ReadNumber();
        } else if (C == '\'' || C == '#') {
            ReadString();
        } else {
            FToken.Kind = TTokenKind::Symbol;
            FToken.Text = std::string(1, C);
            ++FPos;
        }
    }

    // '$' starts hexadecimal and always gives an Integer. A decimal number takes a '.' only if a
    // digit follows, and an exponent only after a fraction. So "1.5e-3" is one Float, "1." is
    // Integer "1" followed by the symbol ".", and "1e5" is Integer "1" followed by the identifier
    // "e5". A lone "$" is accepted here and rejected by ParseInteger.
    void ReadNumber()
    {
        const std::size_t Start = FPos;
        if (FText[FPos] == '-')
            ++FPos;
        if (FPos < FText.size() && FText[FPos] == '$') {
            ++FPos;
            while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
            FToken.Kind = TTokenKind::Integer;
        } else {
            bool IsFloat = false;
            while (FPos < FText.size()) {
                const char D = FText[FPos];
                if (std::isdigit(static_cast<unsigned char>(D))) {
                    ++FPos;
                } else if (D == '.' && !IsFloat && FPos + 1 < FText.size() &&
                           std::isdigit(static_cast<unsigned char>(FText[FPos + 1]))) {
                    IsFloat = true;
                    ++FPos;
                } else if ((D == 'e' || D == 'E') && IsFloat) {
                    ++FPos;
                    if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+'))
                        ++FPos;
                } else {
                    break;
                }
            }
            FToken.Kind = IsFloat ? TTokenKind::Float : TTokenKind::Integer;
        }
        FToken.Text = FText.substr(Start, FPos - Start);
    }

    // 'text' with '' for a quote, and #nnn character codes, in any sequence.
    void ReadString()
    {
        // Quoted runs and #codes join only while they touch. For example, 'a'#65'b' is the single
        // string "aAb", while a blank after a part ends the token. Quotes may not span a newline,
        // so long texts use '+' instead.
        std::string Value;
        while (FPos < FText.size()) {
            if (FText[FPos] == '\'') {
                ++FPos;
                for (;;) {
                    if (FPos >= FText.size() || FText[FPos] == '\n')
                        Fail(FFileName, FLine, "Unterminated string");
                    if (FText[FPos] == '\'') {
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                            Value += '\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    Value += FText[FPos++];
                }
            } else if (FText[FPos] == '#') {
                ++FPos;
                const std::size_t Start = FPos;
                while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])))
                    ++FPos;
                // A '#' with no digits after it leaves End equal to Start and fails. Codes above
                // 0x10FFFF are refused before they are stored as UTF-8.
                unsigned Code = 0;
                const auto [End, Error] =
                    std::from_chars(FText.data() + Start, FText.data() + FPos, Code);
                if (Error != std::errc() || End == FText.data() + Start || Code > 0x10FFFF)
                    Fail(FFileName, FLine, "Invalid character code");
                AppendUtf8(Value, char32_t(Code));
            } else {
                break;
            }
        }
        FToken.Kind = TTokenKind::String;
        FToken.Text = Value;
    }

    const std::string& FText;
    AnsiString FFileName;
    std::size_t FPos = 0;
    int FLine = 1;
    TToken FToken;
};

// Recursive descent over the lexer. Each method consumes exactly the tokens of its construct.
class TParser
{
public:
    TParser(const std::string& Text, const AnsiString& FileName)
        : FLexer(Text, FileName), FFileName(FileName)
    {
    }

    TDesignObject ParseRoot()
    {
        // Exactly one root object is allowed; any token after its 'end' is an error.
        TDesignObject Root = ParseObject();
        if (FLexer.Peek().Kind != TTokenKind::End)
            FLexer.Error("Text after the last 'end'");
        return Root;
    }

private:
    bool IsKeyword(const TToken& Token, const char* Word) const
    {
        // Keywords are matched with SameText, and only against identifier tokens.
        return Token.Kind == TTokenKind::Ident && SameText(Token.Text, Word);
    }

    void Expect(const char* Symbol)
    {
        const TToken& Token = FLexer.Peek();
        if (Token.Kind != TTokenKind::Symbol || Token.Text != Symbol)
            FLexer.Error(AnsiString("'") + Symbol + "' expected");
        FLexer.Next();
    }

    // What names the expected item in the error message, for example "Class name expected".
    AnsiString ExpectIdent(const char* What)
    {
        if (FLexer.Peek().Kind != TTokenKind::Ident)
            FLexer.Error(AnsiString(What) + " expected");
        return AnsiString(FLexer.Next().Text);
    }

    // Nesting deeper than any design needs is refused before the stack runs out.
    static constexpr int MaxDepth = 200;

    // Both ParseObject and ParseValue hold a guard, so nested objects and nested lists share one
    // depth count. The destructor lowers the count even when an exception leaves, and the 201st
    // level fails.
    struct TDepthGuard
    {
        explicit TDepthGuard(TParser& Parser) : FParser(Parser)
        {
            if (++FParser.FDepth > MaxDepth)
                FParser.FLexer.Error("Nested too deeply");
        }
        ~TDepthGuard() { --FParser.FDepth; }
        TParser& FParser;
    };

    // Grammar: 'object' Name ':' Class, then any mix of properties and child objects, then 'end'.
    // The object's line is the line of its 'object' keyword. Running out of text before 'end' is
    // an error.
    TDesignObject ParseObject()
    {
        const TDepthGuard Guard(*this);
        if (!IsKeyword(FLexer.Peek(), "object"))
            FLexer.Error("'object' expected");
        TDesignObject Object;
        Object.Line = FLexer.Next().Line;
        Object.Name = ExpectIdent("Component name");
        Expect(":");
        Object.ClassName = ExpectIdent("Class name");
        for (;;) {
            const TToken& Token = FLexer.Peek();
            if (Token.Kind == TTokenKind::End)
                FLexer.Error("'end' expected");
            if (IsKeyword(Token, "end")) {
                FLexer.Next();
                return Object;
            }
            if (IsKeyword(Token, "object")) {
                Object.Children.push_back(ParseObject());
                continue;
            }
            Object.Properties.push_back(ParseProperty());
        }
    }

    // Dotted names such as Font.Style are joined into one name with '.', and blanks around the
    // dots are allowed. The line is that of the first name part.
    TDesignProperty ParseProperty()
    {
        TDesignProperty Property;
        Property.Line = FLexer.Peek().Line;
        Property.Name = ExpectIdent("Property name");
        while (FLexer.Peek().Kind == TTokenKind::Symbol && FLexer.Peek().Text == ".") {
            FLexer.Next();
            Property.Name += "." + ExpectIdent("Property name");
        }
        Expect("=");
        Property.Value = ParseValue();
        return Property;
    }

    // Consumes one token and dispatches on its kind. Since that token is already consumed, errors
    // here use the token's own line rather than the lexer's.
    TDesignValue ParseValue()
    {
        const TDepthGuard Guard(*this);
        const TToken Token = FLexer.Next();
        TDesignValue Value;
        Value.Line = Token.Line;
        switch (Token.Kind) {
        case TTokenKind::Integer:
            Value.Kind = TDesignValue::Integer;
            Value.IntValue = ParseInteger(Token);
            return Value;
        case TTokenKind::Float: {
            Value.Kind = TDesignValue::Float;
            const auto [End, Error] = std::from_chars(
                Token.Text.data(), Token.Text.data() + Token.Text.size(), Value.FloatValue);
            if (Error != std::errc() || End != Token.Text.data() + Token.Text.size())
                Fail(FFileName, Token.Line, "Invalid number " + AnsiString(Token.Text));
            return Value;
        }
        case TTokenKind::String: {
            Value.Kind = TDesignValue::String;
            // Each '+' must be followed by another string token; the parts are concatenated before
            // any conversion.
            std::string Joined = Token.Text;
            // 'a' + 'b', also across lines.
            while (FLexer.Peek().Kind == TTokenKind::Symbol && FLexer.Peek().Text == "+") {
                FLexer.Next();
                if (FLexer.Peek().Kind != TTokenKind::String)
                    FLexer.Error("String expected after '+'");
                Joined += FLexer.Next().Text;
            }
            Value.Text = AnsiString(Joined);
            return Value;
        }
        case TTokenKind::Ident:
            Value.Kind = TDesignValue::Ident;
            Value.Text = AnsiString(Token.Text);
            return Value;
        case TTokenKind::Symbol:
            if (Token.Text == "[")
                return ParseSet(Value);
            if (Token.Text == "(")
                return ParseList(Value);
            break;
        default:
            break;
        }
        // Reached for symbols that cannot start a value, such as ')' or '='.
        Fail(FFileName, Token.Line, "Value expected");
    }

    // The sign and '$' are stripped, and the rest is parsed as an unsigned magnitude in base 10 or
    // 16, then negated if needed. For example, "-$10" gives Base 16 and Magnitude 16, so the
    // result is -16. Magnitudes above INT64_MAX fail, so the most negative 64-bit value cannot be
    // written.
    Int64 ParseInteger(const TToken& Token)
    {
        const std::string& Text = Token.Text;
        const bool Negative = !Text.empty() && Text[0] == '-';
        std::size_t Start = Negative ? 1 : 0;
        int Base = 10;
        if (Start < Text.size() && Text[Start] == '$') {
            Base = 16;
            ++Start;
        }
        std::uint64_t Magnitude = 0;
        const auto [End, Error] =
            std::from_chars(Text.data() + Start, Text.data() + Text.size(), Magnitude, Base);
        if (Error != std::errc() || End != Text.data() + Text.size() || Start == Text.size() ||
            Magnitude > std::uint64_t(INT64_MAX))
            Fail(FFileName, Token.Line, "Invalid number " + AnsiString(Text));
        // $FFFFFFFF and the like are 32-bit patterns (colours): keep them as unsigned values.
        const Int64 Result = Int64(Magnitude);
        return Negative ? -Result : Result;
    }

    // Called after '[' is consumed. "[]" gives an empty set. Elements must be identifiers
    // separated by commas, so a trailing comma fails with "Set element expected".
    TDesignValue ParseSet(TDesignValue& Value)
    {
        Value.Kind = TDesignValue::SetOf;
        if (FLexer.Peek().Kind == TTokenKind::Symbol && FLexer.Peek().Text == "]") {
            FLexer.Next();
            return Value;
        }
        for (;;) {
            Value.Names.push_back(ExpectIdent("Set element"));
            const TToken Token = FLexer.Next();
            if (Token.Kind == TTokenKind::Symbol && Token.Text == "]")
                return Value;
            if (Token.Kind != TTokenKind::Symbol || Token.Text != ",")
                Fail(FFileName, Token.Line, "',' or ']' expected");
        }
    }

    // Called after '(' is consumed. Items are any values separated only by blanks, with no commas,
    // and nested lists count toward the depth limit.
    TDesignValue ParseList(TDesignValue& Value)
    {
        Value.Kind = TDesignValue::List;
        for (;;) {
            const TToken& Token = FLexer.Peek();
            if (Token.Kind == TTokenKind::Symbol && Token.Text == ")") {
                FLexer.Next();
                return Value;
            }
            if (Token.Kind == TTokenKind::End)
                FLexer.Error("')' expected");
            Value.Items.push_back(ParseValue());
        }
    }

    TLexer FLexer;
    AnsiString FFileName;
    int FDepth = 0;
};

} // namespace

// The whole text is parsed before anything is applied, so a syntax error leaves no component
// touched.
TDesignObject ParseDesign(const AnsiString& Text, const AnsiString& FileName)
{
    TParser Parser(Text.StdString(), FileName);
    return Parser.ParseRoot();
}

// ---- Design fields ----------------------------------------------------------------------------

namespace {

// The table is a function-local static, so it exists by the time the first registration reaches
// it, whatever the order of static initialisers. It is keyed by the type_info name.
std::map<std::string, std::vector<TDesignFieldEntry>>& FieldTable()
{
    static std::map<std::string, std::vector<TDesignFieldEntry>> Table;
    return Table;
}

} // namespace

void RegisterDesignField(const std::type_info& FormClass, const char* Name,
                         std::function<bool(TObject*, TComponent*)> Bind)
{
    // Entries are appended in call order and duplicates are kept; BindFields calls each of them.
    FieldTable()[FormClass.name()].push_back({AnsiString(Name), std::move(Bind)});
}

// Looks up the exact dynamic type of Root, so fields registered for a base class are not found for
// a derived one. Unknown types get a shared empty list.
const std::vector<TDesignFieldEntry>& DesignFieldsOf(const TObject* Root)
{
    static const std::vector<TDesignFieldEntry> None;
    const auto Found = FieldTable().find(typeid(*Root).name());
    return Found == FieldTable().end() ? None : Found->second;
}

// ---- Defined properties -----------------------------------------------------------------------

namespace {

std::vector<TDefinedProperty>& DefinedTable()
{
    static std::vector<TDefinedProperty> Table;
    return Table;
}

// 'text' with '' for a quote; control characters as #nn between quoted parts.
AnsiString QuotedDesignString(const std::string& Text)
{
    std::string Out;
    bool Open = false;
    for (const char Ch : Text) {
        const auto Byte = static_cast<unsigned char>(Ch);
        if (Byte < 0x20) {
            Out += Open ? "'#" : "#";
            Out += std::to_string(Byte);
            Open = false;
            continue;
        }
        if (!Open)
            Out += '\'';
        Open = true;
        Out += Ch == '\'' ? std::string("''") : std::string(1, Ch);
    }
    if (Open)
        Out += '\'';
    return AnsiString(Out.empty() ? std::string("''") : Out);
}

} // namespace

void RegisterDefinedProperty(TDefinedProperty Property)
{
    DefinedTable().push_back(std::move(Property));
}

// Returns copies of every registered entry whose AppliesTo accepts Instance, in registration
// order.
std::vector<TDefinedProperty> DefinedPropertiesOf(const TObject* Instance)
{
    std::vector<TDefinedProperty> Result;
    for (const TDefinedProperty& Property : DefinedTable())
        if (Property.AppliesTo(Instance))
            Result.push_back(Property);
    return Result;
}

// Writes one value in design syntax. Integers come out in decimal, so $FF returns as 255. to_chars
// gives the shortest text that reads back as the same double. Sets are written as "[a, b]" and
// lists as "( x y )".
AnsiString DesignValueText(const TDesignValue& Value)
{
    switch (Value.Kind) {
    case TDesignValue::Integer:
        return AnsiString(std::to_string(Value.IntValue));
    case TDesignValue::Float: {
        char Buffer[64];
        const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value.FloatValue).ptr;
        return AnsiString(std::string(Buffer, End)); // never the locale's separator
    }
    case TDesignValue::String:
        return QuotedDesignString(Value.Text.StdString());
    case TDesignValue::Ident:
        return Value.Text;
    case TDesignValue::SetOf: {
        AnsiString Text = "[";
        for (std::size_t i = 0; i < Value.Names.size(); ++i)
            Text += (i > 0 ? ", " : "") + Value.Names[i];
        return Text + "]";
    }
    case TDesignValue::List: {
        AnsiString Text = "(";
        for (const TDesignValue& Item : Value.Items)
            Text += " " + DesignValueText(Item);
        return Text + " )";
    }
    }
    return AnsiString();
}

// ---- Loading ----------------------------------------------------------------------------------

namespace {

// An object reference that is resolved only after every component of the design has been created.
struct TFixup
{
    TObject* Instance;
    PPropInfo Property;
    AnsiString ComponentName;
    int Line;
};

// Used once per read; it collects the created components, the pending references and the fields
// already bound.
class TDesignReader
{
public:
    TDesignReader(TComponent* Root, const AnsiString& FileName) : FRoot(Root), FFileName(FileName)
    {
    }

    void Read(const TDesignObject& Design)
    {
        // The design's root class must match the root's ClassName.
        if (!SameText(Design.ClassName, FRoot->ClassName()))
            Fail(FFileName, Design.Line,
                 "The design is of class " + Design.ClassName + ", the form of class " +
                     FRoot->ClassName());
        // On failure, the flags are cleared on every component created so far and the exception
        // goes on. Those components remain owned by the root. On success, csReading is cleared on
        // all of them, then each gets Loaded in creation order (root first), and only then is
        // csLoading cleared. As a result, every Loaded call still sees the other components
        // loading.
        FRoot->IncludeState(csLoading);
        FRoot->IncludeState(csReading);
        FCreated.push_back(FRoot);
        try {
            if (!SameText(FRoot->Name(), Design.Name))
                FRoot->SetName(Design.Name);
            ApplyProperties(FRoot, Design);
            for (const TDesignObject& Child : Design.Children)
                ReadChild(Child, dynamic_cast<TWinControl*>(FRoot));
            ResolveFixups();
            CheckFields(Design.Line);
        } catch (...) {
            for (TComponent* Component : FCreated) {
                Component->ExcludeState(csReading);
                Component->ExcludeState(csLoading);
            }
            throw;
        }
        for (TComponent* Component : FCreated)
            Component->ExcludeState(csReading);
        for (TComponent* Component : FCreated)
            Component->Loaded();
        for (TComponent* Component : FCreated)
            Component->ExcludeState(csLoading);
    }

private:
    void ReadChild(const TDesignObject& Design, TWinControl* Parent)
    {
        // Children are created by their registered class name, always with FRoot as owner whatever
        // their nesting, so names must be unique in the whole design. A SetName failure is
        // reported with the object's line. Fields are bound before properties are applied, and the
        // control is parented before its properties are set. A child that is not a TWinControl
        // passes its own parent on to its children.
        const TClass Class = GetClass(Design.ClassName);
        if (!Class)
            Fail(FFileName, Design.Line, "Class " + Design.ClassName + " not found");
        if (!Class->CanCreate())
            Fail(FFileName, Design.Line, "Class " + Design.ClassName + " cannot be created");
        TComponent* const Component = Class->Create(FRoot);
        Component->IncludeState(csLoading);
        Component->IncludeState(csReading);
        FCreated.push_back(Component);
        try {
            Component->SetName(Design.Name);
        } catch (const Exception& E) {
            Fail(FFileName, Design.Line, E.Message());
        }
        if (auto* Form = dynamic_cast<TCustomForm*>(FRoot))
            BindFields(Form, Component, Design);
        auto* const Control = dynamic_cast<TControl*>(Component);
        if (Control && Parent)
            Control->SetParent(Parent);
        ApplyProperties(Component, Design);
        TWinControl* const ChildParent = dynamic_cast<TWinControl*>(Component);
        for (const TDesignObject& Child : Design.Children)
            ReadChild(Child, ChildParent ? ChildParent : Parent);
    }

    // Every field of that name, in the order registered.
    void BindFields(TCustomForm* Form, TComponent* Component, const TDesignObject& Design)
    {
        // The name index is built on the first call and reused for the rest of the read. Each name
        // maps to every field index with the same TextKey. A Bind that returns false means the
        // component does not suit that field.
        const std::vector<TDesignFieldEntry>& Fields = DesignFieldsOf(Form);
        if (!FFieldsByName) {
            FFieldsByName.emplace();
            for (std::size_t i = 0; i < Fields.size(); ++i)
                (*FFieldsByName)[TextKey(Fields[i].Name)].push_back(i);
        }
        const std::u32string Key = TextKey(Design.Name);
        const auto Found = FFieldsByName->find(Key);
        if (Found == FFieldsByName->end())
            return;
        for (const std::size_t i : Found->second) {
            if (!Fields[i].Bind(Form, Component))
                Fail(FFileName, Design.Line,
                     "Field " + Fields[i].Name + " does not hold a " + Design.ClassName);
            FBoundFields.insert(Key);
        }
    }

    void CheckFields(int Line)
    {
        // Every registered field must have received a component; otherwise the read fails at the
        // root's line.
        for (const TDesignFieldEntry& Field : DesignFieldsOf(FRoot))
            if (!FBoundFields.contains(TextKey(Field.Name)))
                Fail(FFileName, Line, "Field " + Field.Name + " has no component in the design");
    }

    void ApplyProperties(TObject* Instance, const TDesignObject& Design)
    {
        for (const TDesignProperty& Property : Design.Properties)
            ApplyProperty(Instance, Property);
    }

    void ApplyProperty(TObject* Instance, const TDesignProperty& Property)
    {
        // Font.Style: walk the object properties to the last part.
        TObject* Target = Instance;
        AnsiString Path = Property.Name;
        // Walks the dotted path. Each part except the last must be a class-typed property that
        // holds an object. For "Font.Style", Target becomes the Font object and Path becomes
        // "Style".
        for (int Dot = Path.Pos("."); Dot > 0; Dot = Path.Pos(".")) {
            const AnsiString Part = Path.SubString(1, Dot - 1);
            Path = Path.SubString(Dot + 1, Path.Length());
            const PPropInfo Info = GetPropInfo(Target, Part);
            if (!Info || Info->Kind() != tkClass)
                Fail(FFileName, Property.Line, "Property " + Property.Name + " does not exist");
            Target = GetObjectProp(Target, Info);
            if (!Target)
                Fail(FFileName, Property.Line, "Property " + Property.Name + " has no object");
        }
        // Defined properties are tried only for undotted names on the object itself, and they take
        // precedence over published properties.
        if (Target == Instance && ReadDefined(Instance, Path, Property))
            return;
        // Items.Strings = (...) addresses the list itself.
        if (auto* List = dynamic_cast<TStrings*>(Target); List && SameText(Path, "Strings")) {
            SetList(List, Property);
            return;
        }
        const PPropInfo Info = GetPropInfo(Target, Path);
        if (!Info)
            Fail(FFileName, Property.Line, "Property " + Property.Name + " does not exist");
        // A read-only property is accepted only when it is class-typed and given a list, because
        // that list is filled into the existing object.
        if (Info->ReadOnly() && !(Info->Kind() == tkClass && Property.Value.Kind == TDesignValue::List))
            Fail(FFileName, Property.Line, "Property " + Property.Name + " is read-only");
        // EFormDesignError already carries a name and line, so it passes through unchanged. Any
        // other Exception is given this property's line.
        try {
            SetValue(Target, Info, Property);
        } catch (const EFormDesignError&) {
            throw;
        } catch (const Exception& E) {
            Fail(FFileName, Property.Line, Property.Name + ": " + E.Message());
        }
    }

    bool ReadDefined(TObject* Instance, const AnsiString& Name, const TDesignProperty& Property)
    {
        // The first defined property with a matching name reads the value; the return value tells
        // the caller whether one matched.
        for (const TDefinedProperty& Defined : DefinedPropertiesOf(Instance)) {
            if (!SameText(Defined.Name, Name))
                continue;
            try {
                Defined.Read(Instance, Property.Value);
            } catch (const EFormDesignError&) {
                throw;
            } catch (const Exception& E) {
                Fail(FFileName, Property.Line, Property.Name + ": " + E.Message());
            }
            return true;
        }
        return false;
    }

    [[noreturn]] void BadValue(const TDesignProperty& Property)
    {
        // Uses the value's line, which can differ from the property's when the value spans lines.
        Fail(FFileName, Property.Value.Line, "Invalid value for property " + Property.Name);
    }

    void SetList(TStrings* List, const TDesignProperty& Property)
    {
        if (Property.Value.Kind != TDesignValue::List)
            BadValue(Property);
        // The list is cleared and replaced. Strings and identifiers are added as their text and
        // integers in decimal; any other item kind fails.
        List->BeginUpdate();
        List->Clear();
        for (const TDesignValue& Item : Property.Value.Items) {
            if (Item.Kind == TDesignValue::String || Item.Kind == TDesignValue::Ident)
                List->Add(Item.Text);
            else if (Item.Kind == TDesignValue::Integer)
                List->Add(AnsiString(static_cast<long long>(Item.IntValue)));
            else
                BadValue(Property);
        }
        List->EndUpdate();
    }

    void SetValue(TObject* Target, PPropInfo Info, const TDesignProperty& Property)
    {
        const TDesignValue& Value = Property.Value;
        // Dispatches on the property's type kind; each kind accepts only some value kinds.
        // BadValue never returns, so no case falls through into the next.
        switch (Info->Kind()) {
        case tkInteger:
        case tkInt64:
            if (Value.Kind == TDesignValue::Integer) {
                SetOrdProp(Target, Info, Value.IntValue);
                return;
            }
            if (Value.Kind == TDesignValue::Ident) {
                Int64 Number = 0;
                int Color = 0;
                // An identifier is tried first as one of the property type's named integers, then
                // as a colour name.
                if (IdentToInt(Info->PropType, Value.Text, Number))
                    SetOrdProp(Target, Info, Number);
                else if (IdentToColor(Value.Text, Color))
                    SetOrdProp(Target, Info, Color);
                else
                    Fail(FFileName, Value.Line, "Unknown value " + Value.Text + " of property " +
                                                    Property.Name);
                return;
            }
            BadValue(Property);
        case tkChar:
        case tkWChar:
            if (Value.Kind == TDesignValue::String && Value.Text.Length() == 1) {
                std::string Byte;
                TryToWindows1250(Value.Text, Byte);
                SetOrdProp(Target, Info, static_cast<unsigned char>(Byte[0]));
                return;
            }
            if (Value.Kind == TDesignValue::Integer) {
                SetOrdProp(Target, Info, Value.IntValue);
                return;
            }
            BadValue(Property);
        case tkEnumeration:
            if (Value.Kind == TDesignValue::Ident) {
                // GetEnumValue answers below zero for a name the enumeration does not have.
                const int Ordinal = GetEnumValue(Info->PropType, Value.Text);
                if (Ordinal < 0)
                    Fail(FFileName, Value.Line, "Unknown value " + Value.Text + " of property " +
                                                    Property.Name);
                SetOrdProp(Target, Info, Ordinal);
                return;
            }
            BadValue(Property);
        case tkSet: {
            if (Value.Kind != TDesignValue::SetOf)
                BadValue(Property);
            // The names are rebuilt as "[a,b]" text. StringToSet checks them against the set type,
            // and any failure there is reported as an invalid set.
            AnsiString Text = "[";
            for (std::size_t i = 0; i < Value.Names.size(); ++i)
                Text += (i ? "," : "") + Value.Names[i];
            Text += "]";
            try {
                SetOrdProp(Target, Info, StringToSet(Info->PropType, Text));
            } catch (const Exception&) {
                Fail(FFileName, Value.Line, "Invalid set " + Text + " for property " +
                                                Property.Name);
            }
            return;
        }
        case tkFloat:
            // An integer is accepted for a float property; for example, 2 is stored as 2.0.
            if (Value.Kind == TDesignValue::Float)
                SetFloatProp(Target, Info, Value.FloatValue);
            else if (Value.Kind == TDesignValue::Integer)
                SetFloatProp(Target, Info, double(Value.IntValue));
            else
                BadValue(Property);
            return;
        case tkString:
        case tkLString:
        case tkWString:
            // Only quoted strings are accepted here; an identifier is rejected.
            if (Value.Kind != TDesignValue::String)
                BadValue(Property);
            SetStrProp(Target, Info, Value.Text);
            return;
        case tkMethod: {
            if (Value.Kind != TDesignValue::Ident)
                BadValue(Property);
            TMethod Method;
            // Handlers are looked up on FRoot even for nested components. A failing SetMethodProp
            // is reported as the handler not fitting the event.
            if (!FindHandler(FRoot, Value.Text, Method))
                Fail(FFileName, Value.Line, "Handler " + Value.Text + " not found in " +
                                                FRoot->ClassName());
            try {
                SetMethodProp(Target, Info, Method);
            } catch (const Exception&) {
                Fail(FFileName, Value.Line, "Handler " + Value.Text + " does not fit " +
                                                Property.Name);
            }
            return;
        }
        case tkClass:
            // A list fills the TStrings object the property already holds. An identifier is
            // deferred to ResolveFixups, so a component defined further down can be referenced.
            if (Value.Kind == TDesignValue::List) {
                auto* List = dynamic_cast<TStrings*>(GetObjectProp(Target, Info));
                if (!List)
                    BadValue(Property);
                SetList(List, Property);
                return;
            }
            if (Value.Kind == TDesignValue::Ident) {
                // A reference to a component of the design, perhaps made later.
                FFixups.push_back({Target, Info, Value.Text, Value.Line});
                return;
            }
            BadValue(Property);
        default:
            BadValue(Property);
        }
    }

    void ResolveFixups()
    {
        for (const TFixup& Fixup : FFixups) {
            // The root's own name refers to the root. Any other name is searched among the root's
            // owned components, which covers every component created by this read.
            TComponent* Found = SameText(Fixup.ComponentName, FRoot->Name())
                                    ? FRoot
                                    : FRoot->FindComponent(Fixup.ComponentName);
            if (!Found)
                Fail(FFileName, Fixup.Line, "Component " + Fixup.ComponentName + " not found");
            try {
                SetObjectProp(Fixup.Instance, Fixup.Property, Found);
            } catch (const Exception& E) {
                Fail(FFileName, Fixup.Line, E.Message());
            }
        }
    }

    TComponent* FRoot;
    AnsiString FFileName;
    // Holds the root first, then each child in depth-first creation order.
    std::vector<TComponent*> FCreated;
    std::vector<TFixup> FFixups;
    // Bound field names by TextKey; the form's fields by TextKey of their names, made once.
    std::unordered_set<std::u32string> FBoundFields;
    std::optional<std::unordered_map<std::u32string, std::vector<std::size_t>>> FFieldsByName;
};

} // namespace

namespace {

// A design built into the program never changes (its bytes live as long as the program), so
// a form opened again reads the tree parsed the time before. A design read once, as the main
// form's, keeps no tree.
std::shared_ptr<const TDesignObject> ParsedResource(std::string_view Bytes,
                                                    const AnsiString& ResourceName)
{
    typedef std::pair<const char*, std::size_t> TKey;
    static std::mutex Lock;
    static std::set<TKey> Seen;
    static std::map<TKey, std::shared_ptr<const TDesignObject>> Kept;
    // Keyed by the address and size of the resource bytes, not by their content. The first parse
    // of a key is only noted in Seen; the second parse is stored in Kept, and later calls reuse
    // it. For example, opening a form three times gives a parse, a parse that is kept, and then
    // reuse. Parsing runs outside the lock, and emplace keeps the first tree stored.
    const TKey Key(Bytes.data(), Bytes.size());
    {
        const std::lock_guard<std::mutex> Guard(Lock);
        if (const auto Found = Kept.find(Key); Found != Kept.end())
            return Found->second;
    }
    auto Design = std::make_shared<const TDesignObject>(
        ParseDesign(AnsiString(Bytes), ResourceName));
    const std::lock_guard<std::mutex> Guard(Lock);
    if (!Seen.insert(Key).second)
        Kept.emplace(Key, Design);
    return Design;
}

} // namespace

void ReadDesign(TComponent* Root, const AnsiString& Text, const AnsiString& FileName)
{
    // Parses on every call; no cache is involved.
    const TDesignObject Design = ParseDesign(Text, FileName);
    TDesignReader Reader(Root, FileName);
    Reader.Read(Design);
}

void ReadDesignResource(TComponent* Root, const AnsiString& ResourceName)
{
    // The resource name also serves as the file name in error messages.
    const std::string_view Bytes = Resources::Data(TResourceKind::Data, ResourceName);
    const std::shared_ptr<const TDesignObject> Design = ParsedResource(Bytes, ResourceName);
    TDesignReader Reader(Root, ResourceName);
    Reader.Read(*Design);
}
