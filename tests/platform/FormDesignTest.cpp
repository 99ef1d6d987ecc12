/*
 * Loads a textual form design into a form and checks the result. The registration block below
 * makes the test classes, their published properties, the form's handlers and its design fields
 * known by name. The tests load SampleDesign or small faulty designs and check the controls built,
 * the fields and handlers bound, and the error messages. The three logging Loaded overrides and
 * FormCreate all push into the shared LoadLog, so a test that checks it clears it first. Other
 * tests cover the raw parse tree, reading a design registered as a data resource, and rendering a
 * form of standard controls to a PNG.
 */
#include "platform/FormDesign.h"

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds one entry per Loaded call and one for FormCreate, in call order. It is global because the
// components push into it from their own methods.
std::vector<std::string> LoadLog;

// What Loaded saw: the name and whether the loading flag was still set.
void LogLoaded(TComponent* Component)
{
    // Appends the name plus " loading" or " done". For example, "Outer loading" means Loaded ran
    // while csLoading was still set.
    LoadLog.push_back(Component->Name().StdString() +
                      (Component->ComponentState().Contains(csLoading) ? " loading" : " done"));
}

class TDesignPanel : public TCustomControl
{
public:
    explicit TDesignPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 50, 50); }
    // Logs before calling the base Loaded, so the entry shows the state before the base class does
    // its own finishing.
    void Loaded() override
    {
        LogLoaded(this);
        TCustomControl::Loaded();
    }
};

class TDesignList : public TWinControl
{
public:
    explicit TDesignList(TComponent* AOwner)
        : TWinControl(AOwner), FItems(std::make_unique<TStringList>())
    {
    }
    TStrings* Items() const { return FItems.get(); }
    // Takes the entries through Assign, so FItems stays this list's own object.
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    void Loaded() override
    {
        LogLoaded(this);
        TWinControl::Loaded();
    }

private:
    // The owned list behind the published Items property.
    std::unique_ptr<TStringList> FItems;
};

class TDesignTicker : public TComponent
{
public:
    explicit TDesignTicker(TComponent* AOwner) : TComponent(AOwner) {}
    int Interval() const { return FInterval; }
    void SetInterval(int Value) { FInterval = Value; }
    TNotifyEvent OnTick;

private:
    // A design without an Interval line leaves 1000; SampleDesign sets 250.
    int FInterval = 1000;
};

class TDesignForm : public TForm
{
public:
    explicit TDesignForm(TComponent* AOwner) : TForm(AOwner) {}

    // The four design fields stay null until the loader binds them under the names given in
    // RegisterDesignFields.
    TDesignPanel* Outer = nullptr;
    TDesignPanel* Inner = nullptr;
    TDesignList* Names = nullptr;
    TDesignTicker* Ticker = nullptr;

    void FormCreate(TObject*)
    {
        LoadLog.push_back("FormCreate");
        // True only if all four fields were bound before OnCreate fired.
        FieldsInCreate = Outer && Inner && Names && Ticker;
    }
    // Records each sender, so the test can check that the click came from Inner alone.
    void InnerClick(TObject* Sender) { ClickedBy.push_back(Sender); }
    void TickerTick(TObject*) {}
    void Loaded() override
    {
        LogLoaded(this);
        TForm::Loaded();
    }

    bool FieldsInCreate = false;
    std::vector<TObject*> ClickedBy;
};

// These chained registrations run during static initialisation of this file. Because && stops at
// the first false result, any classes after a failed registration stay unregistered. TDesignPanel
// adds no property list of its own.
const bool DesignClassesRegistered =
    RegisterClass<TDesignPanel, TCustomControl>() &&
    RegisterClass<TDesignList, TWinControl>([](TProperties<TDesignList>& P) {
        P.Add("Items", &TDesignList::Items, &TDesignList::SetItems);
    }) &&
    RegisterClass<TDesignTicker, TComponent>([](TProperties<TDesignTicker>& P) {
        P.Add("Interval", &TDesignTicker::Interval, &TDesignTicker::SetInterval);
        // OnTick is registered as an event field, so the design's OnTick = TickerTick binds it to
        // the form handler of that name.
        P.Add("OnTick", &TDesignTicker::OnTick);
    }) &&
    RegisterClass<TDesignForm, TForm>([](TProperties<TDesignForm>& P) {
        // A design line such as OnCreate = FormCreate looks up its handler by these names. A name
        // not listed here gives the "Handler ... not found" fault tested below.
        P.Handler("FormCreate", &TDesignForm::FormCreate);
        P.Handler("InnerClick", &TDesignForm::InnerClick);
        P.Handler("TickerTick", &TDesignForm::TickerTick);
    }) &&
    RegisterDesignFields<TDesignForm>([](TDesignFields<TDesignForm>& F) {
        F.Add("Outer", &TDesignForm::Outer);
        F.Add("Inner", &TDesignForm::Inner);
        F.Add("Names", &TDesignForm::Names);
        F.Add("Ticker", &TDesignForm::Ticker);
    });

// The design covers string concatenation, character codes in a string, a set, a hex colour, three
// levels of nesting, a list spread over two lines and a non-visual component.
const char* const SampleDesign = R"(object Card: TDesignForm
  Caption = 'Karta ' + 'pacjenta'
  ClientWidth = 300
  ClientHeight = 200
  Color = clWhite
  Font.Style = [fsBold]
  OnCreate = FormCreate
  object Outer: TDesignPanel
    Left = 10
    Top = 10
    Width = 280
    Height = 180
    Color = $00C0DCC0
    object Inner: TDesignPanel
      Left = 5
      Top = 6
      Width = 100
      Height = 40
      Hint = 'Zamkn'#261#263' program'
      ShowHint = True
      OnClick = InnerClick
      object Names: TDesignList
        Align = alBottom
        Height = 10
        Items = ( 'Kowalski' 'Nowak'
                  'Żak' )
      end
    end
    // a non-visual component inside a panel block: owned by the form, no parent
    object Ticker: TDesignTicker
      Interval = 250
      OnTick = TickerTick
    end
  end
end
)";

} // namespace

TEST(FormDesign, BuildsNestedControlsAndBindsFieldsAndHandlersByName)
{
    // Clears the shared log, which earlier tests may have filled.
    LoadLog.clear();
    auto Form = std::make_unique<TDesignForm>(nullptr);

    // The second argument is the file name that fault messages report.
    Form->LoadDesignText(SampleDesign, "Card.form");

    EXPECT_EQ(Form->Name(), "Card");
    EXPECT_EQ(Form->Caption(), "Karta pacjenta");
    EXPECT_EQ(Form->ClientWidth(), 300);
    EXPECT_TRUE(Form->Font()->Style().Contains(fsBold));
    ASSERT_NE(Form->Inner, nullptr);
    EXPECT_EQ(Form->Inner->Parent(), Form->Outer);
    EXPECT_EQ(Form->Outer->Parent(), Form.get());
    EXPECT_EQ(Form->Names->Parent(), Form->Inner);
    // Names is aligned to the bottom of Inner (100x40) with height 10. That gives top 40 - 10 = 30
    // and the full width of 100, so the rectangle is (0, 30, 100, 40).
    EXPECT_EQ(Form->Names->BoundsRect(), TRect(0, 30, 100, 40)); // aligned after loading
    EXPECT_EQ(Form->Outer->Color(), 0x00C0DCC0);
    EXPECT_EQ(Form->Inner->Hint(), "Zamknąć program");
    EXPECT_EQ(Form->Names->Items()->CommaText(), "Kowalski,Nowak,Żak");
    EXPECT_EQ(Form->Ticker->Owner(), Form.get());
    EXPECT_EQ(Form->Ticker->Interval(), 250);
    EXPECT_TRUE(Form->Ticker->OnTick.Assigned());
    // Lookup by name ignores case, so "names" finds Names.
    EXPECT_EQ(Form->FindComponent("names"), Form->Names);
    // Loaded in creation order with the flag still set, then OnCreate with every field bound.
    EXPECT_EQ(LoadLog, (std::vector<std::string>{"Card loading", "Outer loading", "Inner loading",
                                                 "Names loading", "FormCreate"}));
    EXPECT_TRUE(Form->FieldsInCreate);
    // Once loading has ended, the flag that was set during Loaded is gone.
    EXPECT_FALSE(Form->Inner->ComponentState().Contains(csLoading));

    // The point (10, 10) lies inside Inner but above Names, which covers Inner's rows 30 to 40.
    // The click therefore reaches Inner's OnClick.
    ClickControl(Form->Inner, 10, 10);

    EXPECT_EQ(Form->ClickedBy, (std::vector<TObject*>{Form->Inner}));
}

// A design built into the program is parsed once it is read again: every reading, the first
// and the later ones from the kept tree, must build the same form.
TEST(FormDesign, BuiltInDesignReadAgainBuildsTheSameForm)
{
    // Both are static, so the registered bytes and their registration outlive the loop and stay
    // valid for every reading.
    static const std::string Bytes = SampleDesign;
    static const TResourceRegistration Registration(
        TResourceKind::Data, "CARDSAMPLE", reinterpret_cast<const unsigned char*>(Bytes.data()),
        Bytes.size());

    // Each reading builds a fresh form, and SCOPED_TRACE tags any failure with its reading number.
    for (int Reading = 1; Reading <= 3; ++Reading) {
        SCOPED_TRACE(Reading);
        auto Form = std::make_unique<TDesignForm>(nullptr);

        ReadDesignResource(Form.get(), "CARDSAMPLE");

        EXPECT_EQ(Form->Caption(), "Karta pacjenta");
        ASSERT_NE(Form->Names, nullptr);
        EXPECT_EQ(Form->Names->Items()->CommaText(), "Kowalski,Nowak,Żak");
        EXPECT_EQ(Form->Inner->Hint(), "Zamknąć program");
        EXPECT_EQ(Form->Ticker->Interval(), 250);
    }
}

TEST(FormDesign, FaultsNameTheFileAndLine)
{
    struct TRow
    {
        const char* Design;
        const char* Message;
    };
    const TRow Rows[] = {
        {"object Card: TDesignForm\n  object X: TNoSuchClass\n  end\nend\n",
         "Card.form:2: Class TNoSuchClass not found"},
        {"object Card: TDesignForm\n  object Outer: TDesignPanel\n    Colour = clRed\n  end\nend\n",
         "Card.form:3: Property Colour does not exist"},
        {"object Card: TDesignForm\n\n  OnCreate = NoSuchHandler\nend\n",
         "Card.form:3: Handler NoSuchHandler not found in TDesignForm"},
        {"object Card: TDesignForm\n  Font.Wide = 3\nend\n",
         "Card.form:2: Property Font.Wide does not exist"},
        {"object Card: TDesignForm\n  BorderStyle = bsRound\nend\n",
         "Card.form:2: Unknown value bsRound of property BorderStyle"},
        {"object Card: TDesignForm\n  Caption = 'open\nend\n", "Card.form:2: Unterminated string"},
        {"object Card: TDesignForm\n  Left = 1\n", "Card.form:3: 'end' expected"},
        {"object Card: TDesignForm\nend\n",
         "Card.form:1: Field Outer has no component in the design"},
        {"object Card: TDesignForm\n  object Outer: TDesignList\n  end\nend\n",
         "Card.form:2: Field Outer does not hold a TDesignList"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Design);
        auto Form = std::make_unique<TDesignForm>(nullptr);
        try {
            Form->LoadDesignText(Row.Design, "Card.form");
            // Reached only if loading succeeded, which counts as a failure for every row.
            ADD_FAILURE() << "no error";
        } catch (const EFormDesignError& E) {
            EXPECT_EQ(E.Message(), Row.Message);
        }
    }
}

TEST(FormDesign, ParsesNumbersStringsSetsAndLists)
{
    // TX is not registered, yet ParseDesign accepts it, because it only builds the tree.
    const TDesignObject Root = ParseDesign(
        "object A: TX\n  N = -12\n  H = $FF\n  F = 1.5\n  S = 'it''s'#32'ok'\n"
        "  E = []\n  L = (1 'a' b)\nend\n",
        "x.form");

    ASSERT_EQ(Root.Properties.size(), 6u);
    EXPECT_EQ(Root.Properties[0].Value.IntValue, -12);
    // $FF is hexadecimal: 15 * 16 + 15 = 255.
    EXPECT_EQ(Root.Properties[1].Value.IntValue, 255);
    EXPECT_DOUBLE_EQ(Root.Properties[2].Value.FloatValue, 1.5);
    // A doubled quote stands for one quote, and adjacent quoted parts and # character codes join
    // into one string.
    EXPECT_EQ(Root.Properties[3].Value.Text, "it's ok");
    EXPECT_EQ(Root.Properties[4].Value.Kind, TDesignValue::SetOf);
    EXPECT_TRUE(Root.Properties[4].Value.Names.empty());
    // The list mixes a number, a string and a bare identifier.
    EXPECT_EQ(Root.Properties[5].Value.Items.size(), 3u);
    EXPECT_EQ(Root.Properties[5].Line, 7);
}

namespace {

// A sample form of the standard controls, for a screenshot.
class TSampleForm : public TForm
{
public:
    explicit TSampleForm(TComponent* AOwner) : TForm(AOwner) {}
    void SaveClick(TObject*) {}
};

// Only the handler name SaveClick is registered here. The design's standard control classes are
// not registered in this file.
const bool SampleRegistered = RegisterClass<TSampleForm, TForm>([](TProperties<TSampleForm>& P) {
    P.Handler("SaveClick", &TSampleForm::SaveClick);
});

const char* const SampleFormDesign = R"(object Sample: TSampleForm
  Caption = 'Pacjenci'
  ClientWidth = 320
  ClientHeight = 200
  Color = $00F0FBFF
  object Header: TPanel
    Align = alTop
    Height = 36
    Caption = 'KARTOTEKA'
    Color = $00C0DCC0
    Font.Size = 12
    Font.Style = [fsBold]
  end
  object Body: TPanel
    Left = 8
    Top = 44
    Width = 304
    Height = 148
    BevelOuter = bvLowered
    object Title: TLabel
      Left = 8
      Top = 8
      Caption = 'Nazwisko:'
    end
    object Names: TListBox
      Left = 8
      Top = 28
      Width = 180
      Height = 108
      Items = ( 'Kowalski Jan' 'Nowak Anna' 'Żółkiewska Ewa' )
    end
    object Save: TButton
      Left = 200
      Top = 28
      Width = 92
      Height = 25
      Caption = 'Zapisz'
      OnClick = SaveClick
    end
  end
end
)";

} // namespace

TEST(FormDesign, SampleFormOfStandardControlsRenders)
{
    auto Form = std::make_unique<TSampleForm>(nullptr);
    Form->LoadDesignText(SampleFormDesign, "Sample.form");

    // Always writes sample.png to the working directory. When the environment variable is set, it
    // also writes a copy into that directory.
    ASSERT_TRUE(RenderToPng(Form.get(), "sample.png"));
    if (const char* Dir = std::getenv("VONTERAX_SCREENSHOTS"))
        RenderToPng(Form.get(), AnsiString(Dir) + "/sample-form.png");

    auto Shot = std::make_unique<TBitmap>();
    Shot->LoadFromFile("sample.png");
    EXPECT_EQ(Shot->Width(), 320);
    EXPECT_EQ(Shot->Height(), 200);
    // At (2, 190) the point is left of Body, which starts at x 8, and below Header, which is 36
    // high, so only the form shows there.
    EXPECT_EQ(ColorToRGB(Shot->Canvas()->Pixels(2, 190)), 0x00F0FBFF); // the form's own colour
}
