#pragma once

// Form designs: the text format of the program's .form files and the loader that builds a
// form's components from one.
//
//   object Form1: TForm1                  the root: the form itself (its class must match)
//     Caption = 'Vonterax-3'              strings in quotes, '' for a quote, #nnn codes,
//     Hint = 'Zamkn' + #261 + 'ij'          joined with + (also across lines)
//     ClientWidth = 1024                  integers (also $hex and negative), floats 1.5
//     BorderStyle = bsNone                identifiers: enumerations, True/False, colours,
//     OnCreate = FormCreate                 cursors, handlers of the form class, components
//     Font.Style = [fsBold, fsItalic]     sets; dotted names reach sub-objects
//     object Panel1: TPanel               children: created by class name, owned by the root,
//       Align = alTop                       parented by the enclosing control
//       object ListBox1: TListBox
//         Items = ( 'one' 'two' )         lists fill a string-list property
//       end
//     end
//   end
//
// Comments run from // to the end of a line. An unknown class, property, value or handler is
// an EFormDesignError "<file>:<line>: <what>".

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/System.h"

#include <functional>
#include <typeinfo>
#include <vector>

class EFormDesignError : public EReadError
{
public:
    using EReadError::EReadError;
};

// ---- The parsed design ------------------------------------------------------------------------

struct TDesignValue
{
    enum TKind { Integer, Float, String, Ident, SetOf, List };

    TKind Kind = Integer;
    Int64 IntValue = 0;
    double FloatValue = 0;
    AnsiString Text;                 // String and Ident
    std::vector<AnsiString> Names;   // SetOf
    std::vector<TDesignValue> Items; // List
    int Line = 0;
};

struct TDesignProperty
{
    AnsiString Name; // may be dotted: Font.Size
    TDesignValue Value;
    int Line = 0;
};

struct TDesignObject
{
    AnsiString Name;
    AnsiString ClassName;
    int Line = 0;
    std::vector<TDesignProperty> Properties;
    std::vector<TDesignObject> Children;
};

// Parses a design text; EFormDesignError on a syntax fault.
TDesignObject ParseDesign(const AnsiString& Text, const AnsiString& FileName);

// ---- Data a class keeps in designs beside its published properties --------------------------

// A property stored in its owner's own form (a list of mixed values, say) rather than through
// the property registry. The loader hands a design value of that name to Read; Write gives the
// value to store, false when there is nothing to store.
struct TDefinedProperty
{
    AnsiString Name;
    std::function<bool(const TObject* Instance)> AppliesTo;
    std::function<void(TObject* Instance, const TDesignValue& Value)> Read;
    std::function<bool(TObject* Instance, TDesignValue& Value)> Write;
};

void RegisterDefinedProperty(TDefinedProperty Property);

// For T and the classes derived from it.
template <class T>
void RegisterDefinedProperty(const char* Name,
                             std::function<void(T* Instance, const TDesignValue& Value)> Read,
                             std::function<bool(T* Instance, TDesignValue& Value)> Write)
{
    RegisterDefinedProperty(TDefinedProperty{
        AnsiString(Name),
        [](const TObject* Instance) { return dynamic_cast<const T*>(Instance) != nullptr; },
        [Read](TObject* Instance, const TDesignValue& Value) {
            Read(static_cast<T*>(Instance), Value);
        },
        [Write](TObject* Instance, TDesignValue& Value) {
            return Write(static_cast<T*>(Instance), Value);
        }});
}

// The defined properties of Instance's class, in the order they were registered.
std::vector<TDefinedProperty> DefinedPropertiesOf(const TObject* Instance);

// Value as a design writes it ("Name = " followed by this reads it back).
AnsiString DesignValueText(const TDesignValue& Value);

// ---- Loading ----------------------------------------------------------------------------------

// Builds Root's design: Root takes the root object's name and properties; every nested object
// is created through the class registry, owned by Root, parented by the enclosing control,
// bound to Root's field of its name (forms), given its properties. Root and the new components
// are csLoading/csReading meanwhile; then Loaded runs on each (Root first, then in creation
// order) and the flags clear. A form's OnCreate is the caller's (TCustomForm::LoadDesign).
void ReadDesign(TComponent* Root, const AnsiString& Text, const AnsiString& FileName);
// The same from the design built into the program under ResourceName.
void ReadDesignResource(TComponent* Root, const AnsiString& ResourceName);

// A field of a form class bound by component name (see TDesignFields in Forms.h). Bind
// returns false when the component is of the wrong class.
void RegisterDesignField(const std::type_info& FormClass, const char* Name,
                         std::function<bool(TObject* Form, TComponent* Component)> Bind);
// The fields registered for Root's class and its ancestors, by name.
struct TDesignFieldEntry
{
    AnsiString Name;
    std::function<bool(TObject*, TComponent*)> Bind;
};
const std::vector<TDesignFieldEntry>& DesignFieldsOf(const TObject* Root);
