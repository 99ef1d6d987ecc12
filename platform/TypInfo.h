#pragma once

// Published properties, enumeration and set names, the class registry and the handlers that
// form designs bind by name. The form loader, the language translator and property storage
// go through it.
//
// One registration block per class, in the class's .cpp (the kind follows from the getter's
// type: bool, char, integers, enumerations, Set<>, floats, AnsiString, object pointers, events):
//
//   static const bool LabelRegistered = RegisterClass<TLabel, TGraphicControl>(
//       [](TProperties<TLabel>& P) {
//           P.Add("Caption", &TLabel::Caption, &TLabel::SetCaption);     // tkLString
//           P.Add("Alignment", &TLabel::Alignment, &TLabel::SetAlignment); // tkEnumeration
//           P.Add("Font", &TLabel::Font, &TLabel::SetFont);              // tkClass
//           P.Add("Top", &TLabel::Top, nullptr);                         // read-only
//           P.Add("OnClick", &TLabel::OnClick);                         // event field: tkMethod
//       });
//   static const bool AlignmentNames = RegisterEnum<TAlignment>(
//       "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
//
// A class with a constructor (TComponent* AOwner) gets a factory: FindClass("TLabel")->Create(
// Form1). Forms register the handlers their designs name ("OnClick = ExitClick"):
//
//   static const bool Form1Registered = RegisterClass<TForm1, TForm>([](TProperties<TForm1>& P) {
//       P.Handler("ExitClick", &TForm1::ExitClick);
//   });
//
// Access: GetPropInfo(Label1, "caption") (case-insensitive, ancestors included, null when
// absent), SetStrProp(Label1, "Caption", "x"), SetOrdProp, SetEnumProp(Label1, "Alignment",
// "taCenter"), SetSetProp(Font, "Style", "[fsBold]"), GetObjectProp, SetMethodProp(Button1,
// "OnClick", Method) with Method from FindHandler(Form1, "ExitClick", Method).

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/System.h"
#include "platform/Variants.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

enum TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
    tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};
typedef Set<TTypeKind, tkUnknown, tkDynArray> TTypeKinds;

extern const TTypeKinds tkAny;
extern const TTypeKinds tkProperties;
extern const TTypeKinds tkStrings;   // tkString, tkLString, tkWString
extern const TTypeKinds tkMethods;   // tkMethod

enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// Property errors: "Property %s does not exist", "Invalid property value",
// "Invalid property element: %s", "Property %s is read-only".
class EPropertyError : public Exception
{
public:
    using Exception::Exception;
};

class EPropertyConvertError : public Exception
{
public:
    using Exception::Exception;
};

// "Class %s not found".
class EClassNotFound : public EFilerError
{
public:
    using EFilerError::EFilerError;
};

// A named value of an integer type (TColor "clRed", TCursor "crHandPoint").
struct TIdentMapEntry
{
    Int64 Value;
    const char* Name;
};

// The type of a property.
struct TTypeInfo
{
    TTypeKind Kind = tkUnknown;
    AnsiString Name;
    std::vector<AnsiString> EnumNames;      // tkEnumeration: the names by ordinal from 0
    const TTypeInfo* CompType = nullptr;    // tkSet: the element type
    TClass ClassType = nullptr;             // tkClass
    TFloatType FloatType = ftDouble;        // tkFloat
    const std::type_info* MethodSignature = nullptr; // tkMethod
    std::vector<TIdentMapEntry> Idents;     // tkInteger: named values

    int MinValue() const { return 0; }
    int MaxValue() const { return static_cast<int>(EnumNames.size()) - 1; }
};
typedef const TTypeInfo* PTypeInfo;

// One published property: its name, type and access. Only the pair of its kind is set:
// ordinal (tkInteger, tkChar, tkEnumeration, tkSet, tkInt64), string, float, object, method.
// A missing setter means read-only.
template <class Signature>
class TPropAccess;

// One accessor of a property: an owned callable, or none. It is a pointer wide; most of a
// property's accessors are empty, and every registered class keeps its properties for the
// program's life.
template <class R, class... Args>
class TPropAccess<R(Args...)>
{
public:
    TPropAccess() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TPropAccess>)
    TPropAccess& operator=(F Call)
    {
        FCall = std::make_unique<TCallOf<F>>(std::move(Call));
        return *this;
    }

    explicit operator bool() const { return FCall != nullptr; }
    R operator()(Args... A) const { return FCall->Call(std::forward<Args>(A)...); }

private:
    struct TCall
    {
        virtual ~TCall() = default;
        virtual R Call(Args... A) const = 0;
    };
    template <class F>
    struct TCallOf final : TCall
    {
        explicit TCallOf(F Call) : Fn(std::move(Call)) {}
        R Call(Args... A) const override { return Fn(std::forward<Args>(A)...); }
        F Fn;
    };

    std::unique_ptr<const TCall> FCall;
};

struct TPropInfo
{
    AnsiString Name;
    PTypeInfo PropType = nullptr;
    TClass Owner = nullptr;                 // the class that declares it
    TPropAccess<Int64(TObject*)> GetOrd;
    TPropAccess<void(TObject*, Int64)> SetOrd;
    TPropAccess<AnsiString(TObject*)> GetStr;
    TPropAccess<void(TObject*, const AnsiString&)> SetStr;
    TPropAccess<double(TObject*)> GetFloat;
    TPropAccess<void(TObject*, double)> SetFloat;
    TPropAccess<TObject*(TObject*)> GetObj;
    TPropAccess<void(TObject*, TObject*)> SetObj;
    TPropAccess<TMethod(TObject*)> GetMethod;
    TPropAccess<void(TObject*, const TMethod&)> SetMethod;
    TPropAccess<Variant(TObject*)> GetVariant;
    TPropAccess<void(TObject*, const Variant&)> SetVariant;

    TTypeKind Kind() const { return PropType ? PropType->Kind : tkUnknown; }
    bool ReadOnly() const
    {
        return !SetOrd && !SetStr && !SetFloat && !SetObj && !SetMethod && !SetVariant;
    }
    // Gives an integer property a type with named values (TColor).
    TPropInfo& WithType(PTypeInfo Type)
    {
        PropType = Type;
        return *this;
    }
};
typedef const TPropInfo* PPropInfo;

// A class in the registry. Entries exist for every class that was named (as a class, a
// parent or a property type); only registered ones are found by name and have properties.
class TClassInfo
{
public:
    const AnsiString& ClassName() const { return FName; }
    TClass ClassParent() const { return FParent; }
    bool Registered() const { return FRegistered; }
    bool InheritsFrom(TClass AClass) const;
    // True when Instance is of this class or a derived one.
    bool IsInstance(const TObject* Instance) const;
    bool CanCreate() const { return FFactory != nullptr; }
    // A new component of this class owned by AOwner; raises EClassNotFound when the class
    // cannot be created by name (abstract, or not a component).
    TComponent* Create(TComponent* AOwner) const;
    // Declared by this class itself, in registration order.
    const std::vector<std::unique_ptr<TPropInfo>>& OwnProperties() const { return FProperties; }

private:
    template <class T>
    friend class TProperties;
    friend struct TypInfoDetail;

    AnsiString FName;
    TClass FParent = nullptr;
    bool FRegistered = false;
    bool (*FIsInstance)(const TObject*) = nullptr;
    TComponent* (*FFactory)(TComponent*) = nullptr;
    std::vector<std::unique_ptr<TPropInfo>> FProperties;
    std::vector<std::pair<AnsiString, std::function<TMethod(TObject*)>>> FHandlers;
};

// ---- Registry internals used by the templates below -------------------------------------------

struct TypInfoDetail
{
    static TClassInfo* ClassEntry(const std::type_info& Type);
    // The registered class of Instance: its own, else the nearest registered ancestor.
    static TClass ClassOf(const TObject* Instance);
    static TTypeInfo* TypeEntry(const std::type_info& Type, TTypeKind Kind);
    static void Register(TClassInfo* Info, TClassInfo* Parent, bool (*IsInstance)(const TObject*),
                         TComponent* (*Factory)(TComponent*), const char* Name);
    static TPropInfo& AddProperty(TClassInfo* Info, const char* Name, PTypeInfo Type);
    static void AddHandler(TClassInfo* Info, const char* Name,
                           std::function<TMethod(TObject*)> Bind);
    static PTypeInfo BooleanType();
    static PTypeInfo CharType();
    static PTypeInfo IntegerType(bool Is64);
    static PTypeInfo FloatType(TFloatType Type);
    static PTypeInfo StringType();
    static PTypeInfo VariantType();
    static PTypeInfo SetType(const std::type_info& Type, PTypeInfo Element);
    static PTypeInfo MethodType(const std::type_info& Signature);
    static PTypeInfo ClassType(const std::type_info& Type, TClass Class);
    [[noreturn]] static void RaiseBadObject(const AnsiString& PropName);
    // EPropertyError "Invalid property value" for an ordinal outside the named values.
    static void CheckEnumOrdinal(PTypeInfo Type, Int64 Value);

    // An enumeration without a fixed underlying type: only its named values are valid.
    template <class V>
    static constexpr bool IsClosedEnum =
        std::is_enum_v<V> && !requires { V{std::underlying_type_t<V>{}}; };
    static const std::vector<std::pair<AnsiString, std::function<TMethod(TObject*)>>>&
    Handlers(TClass Class);

    template <class V>
    struct IsSet : std::false_type
    {
    };
    template <class E, int L, int H>
    struct IsSet<Set<E, L, H>> : std::true_type
    {
        using Element = E;
    };
    template <class V>
    struct IsMethod : std::false_type
    {
    };
    template <class Sig>
    struct IsMethod<TMethodPtr<Sig>> : std::true_type
    {
        using Signature = Sig;
    };
    template <class M>
    struct MemberSig;
    template <class C, class R, class... A>
    struct MemberSig<R (C::*)(A...)>
    {
        using Class = C;
        using Signature = R(A...);
    };
};

template <class T>
TClass ClassInfoOf()
{
    return TypInfoDetail::ClassEntry(typeid(T));
}

// The type information of an enumeration (names from RegisterEnum) or another property type.
template <class V>
PTypeInfo TypeInfoOf()
{
    using D = TypInfoDetail;
    if constexpr (std::is_same_v<V, bool>)
        return D::BooleanType();
    else if constexpr (std::is_same_v<V, char>)
        return D::CharType();
    else if constexpr (std::is_enum_v<V>)
        return D::TypeEntry(typeid(V), tkEnumeration);
    else if constexpr (std::is_integral_v<V>)
        return D::IntegerType(sizeof(V) > 4);
    else if constexpr (std::is_same_v<V, float>)
        return D::FloatType(ftSingle);
    else if constexpr (std::is_same_v<V, double>)
        return D::FloatType(ftDouble);
    else if constexpr (std::is_same_v<V, long double>)
        return D::FloatType(ftExtended);
    else if constexpr (std::is_same_v<V, AnsiString>)
        return D::StringType();
    else if constexpr (std::is_same_v<V, Variant>)
        return D::VariantType();
    else if constexpr (D::IsSet<V>::value)
        return D::SetType(typeid(V), TypeInfoOf<typename D::IsSet<V>::Element>());
    else if constexpr (D::IsMethod<V>::value)
        return D::MethodType(typeid(typename D::IsMethod<V>::Signature));
    else if constexpr (std::is_pointer_v<V> &&
                       std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>)
        return D::ClassType(typeid(V), ClassInfoOf<std::remove_cv_t<std::remove_pointer_t<V>>>());
    else
        static_assert(sizeof(V) == 0, "no published property kind for this type");
}

// Names the members of an enumeration (ordinals from 0). Returns true, for static use.
template <class E>
bool RegisterEnum(const char* TypeName, std::initializer_list<const char*> Names)
{
    static_assert(std::is_enum_v<E>, "RegisterEnum needs an enumeration");
    TTypeInfo* Type = TypInfoDetail::TypeEntry(typeid(E), tkEnumeration);
    Type->Name = TypeName;
    Type->EnumNames.assign(Names.begin(), Names.end());
    return true;
}

// An integer type with named values, for WithType (TColor: {{clRed, "clRed"}, ...}).
PTypeInfo RegisterIntegerIdents(const char* TypeName, std::initializer_list<TIdentMapEntry> Idents);
PTypeInfo FindTypeInfo(const AnsiString& TypeName);
bool IdentToInt(PTypeInfo Type, const AnsiString& Ident, Int64& Value);
bool IntToIdent(PTypeInfo Type, Int64 Value, AnsiString& Ident);

// The builder a registration block fills.
template <class T>
class TProperties
{
public:
    explicit TProperties(TClassInfo* Info) : FInfo(Info) {}

    // A property read by Get and written by Put (nullptr: read-only). Get and Put are member
    // functions of T or an ancestor, or callables taking T*.
    template <class Getter, class Setter>
    TPropInfo& Add(const char* Name, Getter Get, Setter Put)
    {
        using V = std::decay_t<std::invoke_result_t<Getter, T*>>;
        TPropInfo& Info = TypInfoDetail::AddProperty(FInfo, Name, TypeInfoOf<V>());
        constexpr bool Writable = !std::is_same_v<Setter, std::nullptr_t>;
        using D = TypInfoDetail;
        if constexpr (std::is_same_v<V, AnsiString>) {
            Info.GetStr = [Get](TObject* O) { return AnsiString(std::invoke(Get, Self(O))); };
            if constexpr (Writable)
                Info.SetStr = [Put](TObject* O, const AnsiString& S) { std::invoke(Put, Self(O), S); };
        } else if constexpr (std::is_same_v<V, Variant>) {
            Info.GetVariant = [Get](TObject* O) { return Variant(std::invoke(Get, Self(O))); };
            if constexpr (Writable)
                Info.SetVariant = [Put](TObject* O, const Variant& X) { std::invoke(Put, Self(O), X); };
        } else if constexpr (std::is_floating_point_v<V>) {
            Info.GetFloat = [Get](TObject* O) { return double(std::invoke(Get, Self(O))); };
            if constexpr (Writable)
                Info.SetFloat = [Put](TObject* O, double X) { std::invoke(Put, Self(O), V(X)); };
        } else if constexpr (D::IsSet<V>::value) {
            Info.GetOrd = [Get](TObject* O) {
                return Int64(std::invoke(Get, Self(O)).ToBits() << V::LowOrdinal);
            };
            if constexpr (Writable)
                Info.SetOrd = [Put](TObject* O, Int64 X) {
                    std::invoke(Put, Self(O), V::FromBits(std::uint64_t(X) >> V::LowOrdinal));
                };
        } else if constexpr (D::IsMethod<V>::value) {
            Info.GetMethod = [Get](TObject* O) { return std::invoke(Get, Self(O)).Method(); };
            if constexpr (Writable)
                Info.SetMethod = [Put](TObject* O, const TMethod& M) {
                    std::invoke(Put, Self(O), V::FromMethod(M));
                };
        } else if constexpr (std::is_pointer_v<V>) {
            using C = std::remove_cv_t<std::remove_pointer_t<V>>;
            Info.GetObj = [Get](TObject* O) -> TObject* {
                return const_cast<C*>(std::invoke(Get, Self(O)));
            };
            if constexpr (Writable)
                Info.SetObj = [Put, PropName = Info.Name](TObject* O, TObject* Value) {
                    C* Typed = dynamic_cast<C*>(Value);
                    if (Value && !Typed)
                        D::RaiseBadObject(PropName);
                    std::invoke(Put, Self(O), Typed);
                };
        } else {
            // bool, char, integers and enumerations travel as ordinals.
            Info.GetOrd = [Get](TObject* O) { return Int64(std::invoke(Get, Self(O))); };
            if constexpr (Writable && D::IsClosedEnum<V>)
                // Such an enumeration cannot hold another value: refuse it before the cast.
                Info.SetOrd = [Put, Type = Info.PropType](TObject* O, Int64 X) {
                    D::CheckEnumOrdinal(Type, X);
                    std::invoke(Put, Self(O), static_cast<V>(X));
                };
            else if constexpr (Writable)
                Info.SetOrd = [Put](TObject* O, Int64 X) {
                    std::invoke(Put, Self(O), static_cast<V>(X));
                };
        }
        return Info;
    }

    // A property that is a public field (events above all): read and written directly.
    template <class C, class V>
        requires(!std::is_function_v<V> && std::is_base_of_v<C, T>)
    TPropInfo& Add(const char* Name, V C::*Field)
    {
        return Add(
            Name, [Field](T* O) -> const V& { return O->*Field; },
            [Field](T* O, const V& Value) { O->*Field = Value; });
    }

    // A handler that form designs name: P.Handler("ExitClick", &TForm1::ExitClick).
    template <class M>
    void Handler(const char* Name, M Member)
    {
        using C = typename TypInfoDetail::MemberSig<M>::Class;
        using Sig = typename TypInfoDetail::MemberSig<M>::Signature;
        static_assert(std::is_base_of_v<C, T>, "the handler must be a member of the class");
        TypInfoDetail::AddHandler(FInfo, Name, [Member](TObject* Root) {
            return TMethodPtr<Sig>(dynamic_cast<C*>(Root), Member).Method();
        });
    }

private:
    static T* Self(TObject* O) { return static_cast<T*>(O); }

    TClassInfo* FInfo;
};

// Registers T (derived from TParent, which is registered too) and runs Build to declare its
// properties and handlers. Returns true, for use as a static initialiser.
template <class T, class TParent, class F>
bool RegisterClass(F Build)
{
    static_assert(std::is_base_of_v<TObject, T>, "only TObject descendants are registered");
    static_assert(std::is_void_v<TParent> || std::is_base_of_v<TParent, T>,
                  "TParent must be a base of T");
    TClassInfo* Info = TypInfoDetail::ClassEntry(typeid(T));
    TClassInfo* Parent = nullptr;
    if constexpr (!std::is_void_v<TParent>)
        Parent = TypInfoDetail::ClassEntry(typeid(TParent));
    TComponent* (*Factory)(TComponent*) = nullptr;
    if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                  std::is_constructible_v<T, TComponent*>)
        Factory = [](TComponent* AOwner) -> TComponent* { return new T(AOwner); };
    TypInfoDetail::Register(
        Info, Parent,
        [](const TObject* O) { return dynamic_cast<const T*>(O) != nullptr; }, Factory, nullptr);
    if constexpr (!std::is_same_v<F, std::nullptr_t>) {
        TProperties<T> Properties(Info);
        Build(Properties);
    }
    return true;
}

template <class T, class TParent>
bool RegisterClass()
{
    return RegisterClass<T, TParent>(nullptr);
}

// A handler outside a registration block: RegisterHandler<TForm1>("ExitClick", &TForm1::ExitClick).
template <class T, class M>
bool RegisterHandler(const char* Name, M Member)
{
    TProperties<T>(TypInfoDetail::ClassEntry(typeid(T))).Handler(Name, Member);
    return true;
}

// ---- Classes ------------------------------------------------------------------------------

// The registered class of that name (case-insensitive), null when none.
TClass GetClass(const AnsiString& ClassName);
// The same; raises EClassNotFound "Class %s not found" when none.
TClass FindClass(const AnsiString& ClassName);

// The handler named Name of Root's class (or an ancestor), bound to Root.
bool FindHandler(TObject* Root, const AnsiString& Name, TMethod& Method);
// The name under which Root's class registered the handler Method points to, "" when none.
AnsiString GetHandlerName(TObject* Root, const TMethod& Method);

// ---- Properties ---------------------------------------------------------------------------

PPropInfo GetPropInfo(TClass AClass, const AnsiString& PropName);
PPropInfo GetPropInfo(const TObject* Instance, const AnsiString& PropName);
// The published properties with a kind in Kinds, ancestors' first.
std::vector<PPropInfo> GetPropList(TClass AClass, const TTypeKinds& Kinds = tkAny);
std::vector<PPropInfo> GetPropList(const TObject* Instance, const TTypeKinds& Kinds = tkAny);
bool IsPublishedProp(const TObject* Instance, const AnsiString& PropName);
// The kind of a property; raises EPropertyError when there is none.
TTypeKind PropType(const TObject* Instance, const AnsiString& PropName);

// Strings: "" for a property of another kind.
AnsiString GetStrProp(TObject* Instance, PPropInfo PropInfo);
AnsiString GetStrProp(TObject* Instance, const AnsiString& PropName);
void SetStrProp(TObject* Instance, PPropInfo PropInfo, const AnsiString& Value);
void SetStrProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);
// Integers, characters, enumerations (ordinal) and sets (bit n = ordinal n).
Int64 GetOrdProp(TObject* Instance, PPropInfo PropInfo);
Int64 GetOrdProp(TObject* Instance, const AnsiString& PropName);
void SetOrdProp(TObject* Instance, PPropInfo PropInfo, Int64 Value);
void SetOrdProp(TObject* Instance, const AnsiString& PropName, Int64 Value);
double GetFloatProp(TObject* Instance, PPropInfo PropInfo);
double GetFloatProp(TObject* Instance, const AnsiString& PropName);
void SetFloatProp(TObject* Instance, PPropInfo PropInfo, double Value);
void SetFloatProp(TObject* Instance, const AnsiString& PropName, double Value);
Variant GetVariantProp(TObject* Instance, PPropInfo PropInfo);
Variant GetVariantProp(TObject* Instance, const AnsiString& PropName);
void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const Variant& Value);
void SetVariantProp(TObject* Instance, const AnsiString& PropName, const Variant& Value);
TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo);
TObject* GetObjectProp(TObject* Instance, const AnsiString& PropName);
// The setter decides what happens (TStrings and TFont properties copy with Assign).
void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value);
void SetObjectProp(TObject* Instance, const AnsiString& PropName, TObject* Value);
TMethod GetMethodProp(TObject* Instance, PPropInfo PropInfo);
TMethod GetMethodProp(TObject* Instance, const AnsiString& PropName);
// Raises EPropertyError when the method's signature is not the event's.
void SetMethodProp(TObject* Instance, PPropInfo PropInfo, const TMethod& Value);
void SetMethodProp(TObject* Instance, const AnsiString& PropName, const TMethod& Value);

// Enumerations by name (Boolean: False, True).
AnsiString GetEnumProp(TObject* Instance, const AnsiString& PropName);
// Raises EPropertyConvertError "Invalid property element: %s" for an unknown name.
void SetEnumProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);
// Sets as "a,b" or "[a,b]".
AnsiString GetSetProp(TObject* Instance, const AnsiString& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);

// The name of ordinal Value ("" when out of range); the ordinal of Name (case-insensitive),
// -1 when none.
AnsiString GetEnumName(PTypeInfo TypeInfo, int Value);
int GetEnumValue(PTypeInfo TypeInfo, const AnsiString& Name);
// SetType is a tkSet type (or its element type). "[a,b]" <-> bits; blanks are allowed,
// brackets optional; an unknown element raises EPropertyConvertError.
AnsiString SetToString(PTypeInfo SetType, Int64 Value, bool Brackets = false);
Int64 StringToSet(PTypeInfo SetType, const AnsiString& Value);
