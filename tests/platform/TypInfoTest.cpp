/*
 * Tests a runtime type-information layer in which enums and sets are registered with their names
 * and component classes register published properties as getter/setter pairs, events as fields and
 * handlers as methods. Free functions then reach all of these by case-insensitive name. The
 * namespace-scope registrations run during static initialization through their const bool
 * initializers, so every class but TLateBase and TLateGauge is known before any test starts. Those
 * two are registered inside a test, after their lists were first asked for, to show that per-class
 * caches pick up later registrations. TGauge carries one property of each kind, and TGaugeForm
 * supplies the handlers its events bind to.
 */
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

enum TGaugeKind { gkHorizontal, gkVertical, gkPie };
enum TGaugeOption { goFrame, goText, goShadow };
// The ordinal of this set packs its members as bits by enum position, so {goFrame, goShadow} reads
// as 1 + 4 = 5.
typedef Set<TGaugeOption, goFrame, goShadow> TGaugeOptions;

// A component with one property of every kind the designs and the translator use.
class TGauge : public TComponent
{
public:
    // The gauge owns FItems and deletes it in the destructor. SetItems copies through Assign
    // instead of replacing the pointer, so Items returns the same list for the gauge's whole life.
    explicit TGauge(TComponent* AOwner) : TComponent(AOwner), FItems(new TStringList) {}
    ~TGauge() override { delete FItems; }

    const AnsiString& Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value) { FCaption = Value; }
    int Progress() const { return FProgress; }
    void SetProgress(int Value) { FProgress = Value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double Value) { FRatio = Value; }
    TGaugeKind Kind() const { return FKind; }
    void SetKind(TGaugeKind Value) { FKind = Value; }
    TGaugeOptions Options() const { return FOptions; }
    void SetOptions(TGaugeOptions Value) { FOptions = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    char Mark() const { return FMark; }
    void SetMark(char Value) { FMark = Value; }
    TStrings* Items() const { return FItems; }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    // Fixed value with no setter registered: the read-only property that the refusal test tries to
    // write.
    int Width() const { return 120; }

    // Events are plain public fields, registered without getter or setter and bound later through
    // SetMethodProp.
    TNotifyEvent OnClick;
    TKeyPressEvent OnKeyPress;

private:
    AnsiString FCaption;
    int FProgress = 0;
    double FRatio = 0;
    TGaugeKind FKind = gkHorizontal;
    TGaugeOptions FOptions;
    bool FVisible = true;
    char FMark = '-';
    TStrings* FItems;
};

// Redeclares Caption and adds one property.
class TBigGauge : public TGauge
{
public:
    using TGauge::TGauge;
    int Scale() const { return FScale; }
    void SetScale(int Value) { FScale = Value; }

private:
    int FScale = 1;
};

// Not registered: seen as its nearest registered ancestor.
class TPrivateGauge : public TBigGauge
{
public:
    using TBigGauge::TBigGauge;
};

// Its two methods are registered as handlers, which FindHandler finds by name. GaugeKeyPress
// overwrites the key so the test can see that it ran through the event.
class TGaugeForm : public TComponent
{
public:
    using TComponent::TComponent;
    void GaugeClick(TObject* Sender) { Clicked.push_back(Sender); }
    void GaugeKeyPress(TObject*, char& Key) { Key = 'x'; }
    std::vector<TObject*> Clicked;
};

// Names are given in ordinal order, so ordinal 1 reads back as "gkVertical" and an ordinal past
// the list as empty.
const bool KindNames = RegisterEnum<TGaugeKind>("TGaugeKind", {"gkHorizontal", "gkVertical", "gkPie"});
const bool OptionNames = RegisterEnum<TGaugeOption>("TGaugeOption", {"goFrame", "goText", "goShadow"});

// The second template argument links the class to its registered parent. Properties inherited
// through that link come first in GetPropList, followed by these in the order they are added.
const bool GaugeRegistered = RegisterClass<TGauge, TComponent>([](TProperties<TGauge>& P) {
    P.Add("Caption", &TGauge::Caption, &TGauge::SetCaption);
    P.Add("Progress", &TGauge::Progress, &TGauge::SetProgress);
    P.Add("Ratio", &TGauge::Ratio, &TGauge::SetRatio);
    P.Add("Kind", &TGauge::Kind, &TGauge::SetKind);
    P.Add("Options", &TGauge::Options, &TGauge::SetOptions);
    P.Add("Visible", &TGauge::Visible, &TGauge::SetVisible);
    P.Add("Mark", &TGauge::Mark, &TGauge::SetMark);
    P.Add("Items", &TGauge::Items, &TGauge::SetItems);
    // A null setter makes the property read-only; writes throw "Property Width is read-only".
    P.Add("Width", &TGauge::Width, nullptr);
    P.Add("OnClick", &TGauge::OnClick);
    P.Add("OnKeyPress", &TGauge::OnKeyPress);
});

// Caption is added again here, so TBigGauge's table owns its own Caption entry, while it keeps its
// place among the inherited names.
const bool BigGaugeRegistered = RegisterClass<TBigGauge, TGauge>([](TProperties<TBigGauge>& P) {
    P.Add("Caption", &TBigGauge::Caption, &TBigGauge::SetCaption);
    P.Add("Scale", &TBigGauge::Scale, &TBigGauge::SetScale);
});

// Handler exposes methods for binding by name; they are not properties and do not appear in
// GetPropList.
const bool FormRegistered = RegisterClass<TGaugeForm, TComponent>([](TProperties<TGaugeForm>& P) {
    P.Handler("GaugeClick", &TGaugeForm::GaugeClick);
    P.Handler("GaugeKeyPress", &TGaugeForm::GaugeKeyPress);
});

// Registered by a test only, after their lists were asked for.
class TLateBase : public TComponent
{
public:
    using TComponent::TComponent;
    int Level() const { return FLevel; }
    void SetLevel(int Value) { FLevel = Value; }

private:
    int FLevel = 0;
};

class TLateGauge : public TLateBase
{
public:
    using TLateBase::TLateBase;
};

// Returns the message of an Exception thrown by Body, or an empty string when nothing is thrown,
// so a message check also fails when no exception happens. Other exception types propagate.
template <class F>
std::string MessageOf(F Body)
{
    try {
        Body();
    } catch (const Exception& E) {
        return E.Message().StdString();
    }
    return "";
}

} // namespace

TEST(GetPropInfo, FindsPublishedPropertiesWithoutCaseIncludingInherited)
{
    TGauge Gauge(nullptr);

    struct TRow
    {
        const char* Name;
        TTypeKind Kind;
    };
    // Name and Tag come from TComponent's registration. bool properties such as Visible report
    // tkEnumeration.
    const TRow Rows[] = {
        {"caption", tkLString}, {"PROGRESS", tkInteger},   {"Ratio", tkFloat},
        {"Kind", tkEnumeration}, {"Options", tkSet},        {"Visible", tkEnumeration},
        {"Mark", tkChar},        {"Items", tkClass},        {"OnClick", tkMethod},
        {"Name", tkLString},     {"Tag", tkInteger},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const PPropInfo Info = GetPropInfo(&Gauge, Row.Name);
        ASSERT_NE(Info, nullptr);
        EXPECT_EQ(Info->Kind(), Row.Kind);
    }
    // An unknown name gives nullptr from GetPropInfo, but the typed accessors throw instead.
    EXPECT_EQ(GetPropInfo(&Gauge, "Colour"), nullptr);
    EXPECT_EQ(GetPropInfo(&Gauge, "Items")->PropType->ClassType, ClassInfoOf<TStrings>());
    EXPECT_EQ(MessageOf([&] { GetOrdProp(&Gauge, "Colour"); }), "Property Colour does not exist");
}

TEST(GetPropInfo, UnregisteredClassesUseTheirNearestRegisteredAncestor)
{
    // TPrivateGauge is not registered, so ClassType resolves to TBigGauge, while ClassName still
    // reports the actual class.
    TPrivateGauge Gauge(nullptr);

    EXPECT_EQ(Gauge.ClassName().StdString(), "TPrivateGauge");
    EXPECT_EQ(Gauge.ClassType(), ClassInfoOf<TBigGauge>());
    EXPECT_TRUE(Gauge.InheritsFrom(ClassInfoOf<TGauge>()));
    EXPECT_FALSE(Gauge.InheritsFrom(ClassInfoOf<TStrings>()));
    ASSERT_NE(GetPropInfo(&Gauge, "Scale"), nullptr);
    SetStrProp(&Gauge, "Caption", "deep");
    EXPECT_EQ(Gauge.Caption().StdString(), "deep");
}

TEST(GetPropList, ListsAncestorsFirstFilteredByKinds)
{
    std::vector<std::string> Names;
    // The tkProperties filter leaves out the two events. Inherited names come first, Name and Tag,
    // then TGauge's in Add order, and TBigGauge adds only Scale; Caption appears once, in its
    // ancestor slot.
    for (PPropInfo Info : GetPropList(ClassInfoOf<TBigGauge>(), tkProperties))
        Names.push_back(Info->Name.StdString());

    EXPECT_EQ(Names, (std::vector<std::string>{"Name", "Tag", "Caption", "Progress", "Ratio",
                                               "Kind", "Options", "Visible", "Mark", "Items",
                                               "Width", "Scale"}));
    // Two long-string properties, Name and Caption, match tkStrings; the tkChar Mark is not
    // counted among them.
    EXPECT_EQ(GetPropList(ClassInfoOf<TBigGauge>(), tkStrings).size(), 2u);
    EXPECT_EQ(GetPropList(ClassInfoOf<TBigGauge>(), tkMethods).size(), 2u);
    // The redeclared Caption is the derived class's.
    EXPECT_EQ(GetPropInfo(ClassInfoOf<TBigGauge>(), "Caption")->Owner, ClassInfoOf<TBigGauge>());
}

TEST(GetPropList, ShowsWhatIsRegisteredAfterAListWasMade)
{
    // Lists are kept per class: a class registered later, and a property its ancestor gains
    // later, must show in the next list.
    const auto Names = [] {
        std::vector<std::string> Result;
        for (PPropInfo Info : GetPropList(ClassInfoOf<TLateGauge>()))
            Result.push_back(Info->Name.StdString());
        return Result;
    };
    // TLateGauge has no registered parent yet, so not even TComponent's properties are reachable.
    EXPECT_EQ(Names(), std::vector<std::string>{}); // not registered yet: no parent known
    // The base is registered before the derived class so that the parent is known when TLateGauge
    // links to it.
    RegisterClass<TLateBase, TComponent>([](TProperties<TLateBase>&) {});
    RegisterClass<TLateGauge, TLateBase>([](TProperties<TLateGauge>&) {});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Name", "Tag"}));
    EXPECT_EQ(GetPropInfo(ClassInfoOf<TLateGauge>(), "level"), nullptr);

    // Builds a property table directly on the existing class entry to add a property after both
    // classes already had their lists built.
    TProperties<TLateBase>(TypInfoDetail::ClassEntry(typeid(TLateBase)))
        .Add("Level", &TLateBase::Level, &TLateBase::SetLevel);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Name", "Tag", "Level"}));
    // Lookups by name are kept per class too, and must see the new property as well.
    const PPropInfo Level = GetPropInfo(ClassInfoOf<TLateGauge>(), "LEVEL");
    ASSERT_NE(Level, nullptr);
    // Owner names the declaring class, TLateBase, not the class the lookup started from.
    EXPECT_EQ(Level->Owner, ClassInfoOf<TLateBase>());
}

TEST(TypInfo, ReadsAndWritesEveryKind)
{
    TGauge Gauge(nullptr);

    // A non-ASCII caption must come back byte for byte.
    SetStrProp(&Gauge, "Caption", "Prąd");
    SetOrdProp(&Gauge, "Progress", -42);
    SetFloatProp(&Gauge, "Ratio", 0.25);
    // Enum names are matched without case, and the read-back uses the registered spelling
    // ("gkPie").
    SetEnumProp(&Gauge, "Kind", "GKPIE");
    SetSetProp(&Gauge, "Options", "[goFrame, goShadow]");
    // bool takes the enumeration names False and True.
    SetEnumProp(&Gauge, "Visible", "False");
    SetOrdProp(&Gauge, "Mark", '+');

    EXPECT_EQ(GetStrProp(&Gauge, "Caption").StdString(), "Prąd");
    EXPECT_EQ(GetOrdProp(&Gauge, "Progress"), -42);
    EXPECT_EQ(GetFloatProp(&Gauge, "Ratio"), 0.25);
    EXPECT_EQ(Gauge.Kind(), gkPie);
    EXPECT_EQ(GetEnumProp(&Gauge, "Kind").StdString(), "gkPie");
    EXPECT_EQ(Gauge.Options(), (TGaugeOptions{goFrame, goShadow}));
    // goFrame is bit 0 (1) and goShadow bit 2 (4), giving 5.
    EXPECT_EQ(GetOrdProp(&Gauge, "Options"), 5);
    // The true argument adds brackets; members are joined by commas without spaces.
    EXPECT_EQ(GetSetProp(&Gauge, "Options", true).StdString(), "[goFrame,goShadow]");
    EXPECT_FALSE(Gauge.Visible());
    EXPECT_EQ(Gauge.Mark(), '+');
    // Strings of other kinds read as empty, as the translator expects.
    EXPECT_EQ(GetStrProp(&Gauge, "Progress").StdString(), "");
}

namespace {

// Redeclares Tag as a Variant, hiding TComponent's integer Tag in this class's table.
class TTagged : public TComponent
{
public:
    explicit TTagged(TComponent* AOwner) : TComponent(AOwner) {}
    Variant Tag() const { return FTag; }
    void SetTag(const Variant& Value) { FTag = Value; }

private:
    Variant FTag;
};

const bool TaggedRegistered = RegisterClass<TTagged, TComponent>([](TProperties<TTagged>& P) {
    P.Add("Tag", &TTagged::Tag, &TTagged::SetTag);
});

} // namespace

TEST(TypInfo, VariantPropertiesKeepTheirValuesKind)
{
    TTagged Tagged(nullptr);
    // PropType reports tkVariant because the derived Tag wins over the inherited integer one.
    ASSERT_EQ(PropType(&Tagged, "Tag"), tkVariant);

    SetVariantProp(&Tagged, "Tag", Variant(1.5));
    EXPECT_EQ(Tagged.Tag().VarType(), varDouble);
    // The name is matched without case, and the stored value changes kind from double to string.
    SetVariantProp(&Tagged, "tag", Variant("x"));
    EXPECT_EQ(GetVariantProp(&Tagged, "Tag").AsString(), "x");
    // Name is a string property, so reading it as a Variant is refused.
    EXPECT_THROW(GetVariantProp(&Tagged, "Name"), EPropertyError);
}

TEST(TypInfo, RefusesBadValuesReadOnlyPropertiesAndWrongKinds)
{
    TGauge Gauge(nullptr);

    // Each failing write throws before changing anything, as the checks at the end of the test
    // confirm.
    EXPECT_EQ(MessageOf([&] { SetEnumProp(&Gauge, "Kind", "gkRound"); }),
              "Invalid property element: gkRound");
    EXPECT_EQ(MessageOf([&] { SetSetProp(&Gauge, "Options", "[goFrame,goGlow]"); }),
              "Invalid property element: goGlow");
    EXPECT_EQ(MessageOf([&] { SetOrdProp(&Gauge, "Width", 5); }), "Property Width is read-only");
    // Writing an ordinal into a string property is a kind mismatch.
    EXPECT_EQ(MessageOf([&] { SetOrdProp(&Gauge, "Caption", 5); }), "Invalid property value");
    // Items takes TStrings; a TGauge is not one.
    EXPECT_THROW(SetObjectProp(&Gauge, "Items", &Gauge), EPropertyError);
    EXPECT_EQ(Gauge.Kind(), gkHorizontal);
    EXPECT_TRUE(Gauge.Options().Empty());
    EXPECT_EQ(GetOrdProp(&Gauge, "Width"), 120);
}

TEST(TypInfo, StringsPropertyCopiesTheList)
{
    TGauge Gauge(nullptr);
    TStringList Lines;
    Lines.SetCommaText("jeden,dwa");

    // Routed through SetItems, so the list is copied and clearing Lines afterwards leaves the
    // gauge's items intact.
    SetObjectProp(&Gauge, "Items", &Lines);
    Lines.Clear();

    EXPECT_EQ(GetObjectProp(&Gauge, "Items"), Gauge.Items());
    EXPECT_EQ(Gauge.Items()->CommaText().StdString(), "jeden,dwa");
}

TEST(TypInfo, EnumerationAndSetNames)
{
    const PTypeInfo Kind = TypeInfoOf<TGaugeKind>();
    const PTypeInfo Options = TypeInfoOf<TGaugeOptions>();

    EXPECT_EQ(GetEnumName(Kind, 1).StdString(), "gkVertical");
    // Ordinal 3 is past the three names, so the result is empty.
    EXPECT_EQ(GetEnumName(Kind, 3).StdString(), "");
    EXPECT_EQ(GetEnumValue(Kind, "gkvertical"), 1);
    EXPECT_EQ(GetEnumValue(Kind, "nothing"), -1);
    EXPECT_EQ(GetEnumName(TypeInfoOf<bool>(), 1).StdString(), "True");
    EXPECT_EQ(Options->CompType, TypeInfoOf<TGaugeOption>());
    EXPECT_EQ(SetToString(Options, 0, true).StdString(), "[]");
    // 6 is goText (2) plus goShadow (4); without the flag, the output has no brackets.
    EXPECT_EQ(SetToString(Options, 6).StdString(), "goText,goShadow");
    // Surrounding spaces and empty brackets parse as the empty set.
    EXPECT_EQ(StringToSet(Options, " [ ] "), 0);
    EXPECT_EQ(StringToSet(Options, "goShadow,goFrame"), 5);
}

TEST(TypInfo, EventsBindToHandlersByName)
{
    TGaugeForm Form(nullptr);
    auto* Gauge = new TGauge(&Form);
    TMethod Click;
    TMethod KeyPress;

    // Handler names are matched without case; the TMethod pairs the form with its method.
    ASSERT_TRUE(FindHandler(&Form, "gaugeclick", Click));
    ASSERT_TRUE(FindHandler(&Form, "GaugeKeyPress", KeyPress));
    SetMethodProp(Gauge, "OnClick", Click);
    Gauge->OnClick(Gauge);
    char Key = 'a';
    SetMethodProp(Gauge, "OnKeyPress", KeyPress);
    Gauge->OnKeyPress(Gauge, Key);

    EXPECT_EQ(Form.Clicked, std::vector<TObject*>{Gauge});
    EXPECT_EQ(Key, 'x');
    // Binding by name gives an event equal to one built directly from the form and method.
    EXPECT_EQ(Gauge->OnClick, TNotifyEvent(&Form, &TGaugeForm::GaugeClick));
    EXPECT_EQ(GetHandlerName(&Form, GetMethodProp(Gauge, "OnClick")).StdString(), "GaugeClick");
    TMethod Missing;
    EXPECT_FALSE(FindHandler(&Form, "NoSuchHandler", Missing));
    // A handler with other parameters does not fit the event.
    EXPECT_THROW(SetMethodProp(Gauge, "OnClick", KeyPress), EPropertyError);
    // An empty TMethod clears the event.
    SetMethodProp(Gauge, "OnClick", TMethod());
    EXPECT_FALSE(Gauge->OnClick);
}

TEST(ClassRegistry, CreatesComponentsByClassName)
{
    TComponent Owner(nullptr);

    // Class names are matched without case, and Create passes the owner to the new component.
    TComponent* Created = FindClass("tbiggauge")->Create(&Owner);

    EXPECT_EQ(Created->ClassName().StdString(), "TBigGauge");
    EXPECT_EQ(Created->Owner(), &Owner);
    EXPECT_EQ(GetClass("TBigGauge")->ClassParent(), ClassInfoOf<TGauge>());
    EXPECT_TRUE(GetClass("TBigGauge")->InheritsFrom(GetClass("TComponent")));
    // GetClass returns nullptr for an unknown name, while FindClass throws.
    EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
    EXPECT_EQ(MessageOf([] { FindClass("TNoSuchClass"); }), "Class TNoSuchClass not found");
    // TStrings is abstract, so creating it throws.
    EXPECT_THROW(FindClass("TStrings")->Create(&Owner), Exception); // abstract
}

TEST(TypInfo, IntegerTypesWithNamedValues)
{
    // Pairs integer values with names and returns a type that FindTypeInfo later finds without
    // case; IdentToInt and IntToIdent map between the two in both directions.
    const PTypeInfo Colors = RegisterIntegerIdents("TTestColor", {{0x0000FF, "clRed"}, {0, "clBlack"}});
    Int64 Value = -1;
    AnsiString Name;

    EXPECT_TRUE(IdentToInt(Colors, "CLRED", Value));
    EXPECT_EQ(Value, 0x0000FF);
    EXPECT_TRUE(IntToIdent(Colors, 0, Name));
    EXPECT_EQ(Name.StdString(), "clBlack");
    EXPECT_FALSE(IdentToInt(Colors, "clMauve", Value));
    EXPECT_EQ(FindTypeInfo("ttestcolor"), Colors);
}
