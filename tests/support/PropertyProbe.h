/*
 * Defines a component with one registered property for each kind that property storage reads and
 * writes: integers, characters, booleans, an enumeration, floating point, a string, a set, a
 * variant, a component reference, a string list and a font. Most properties are a plain getter and
 * setter over their own field. Lines and Font keep objects the probe owns, and Limited refuses
 * negative values. The properties are registered by name once, when the inline variable at the end
 * is initialized.
 */
#pragma once

// A component with a published property of every kind that property storage handles, for the
// storage's tests and its fuzz target.

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/TypInfo.h"
#include "platform/Variants.h"

#include <memory>

class TPropertyProbe : public TComponent
{
public:
    explicit TPropertyProbe(TComponent* AOwner) : TComponent(AOwner) {}

    int Number() const { return FNumber; }
    void SetNumber(int Value) { FNumber = Value; }
    Int64 Big() const { return FBig; }
    void SetBig(Int64 Value) { FBig = Value; }
    char Letter() const { return FLetter; }
    void SetLetter(char Value) { FLetter = Value; }
    bool Flag() const { return FFlag; }
    void SetFlag(bool Value) { FFlag = Value; }
    TAlign Side() const { return FSide; }
    void SetSide(TAlign Value) { FSide = Value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double Value) { FRatio = Value; }
    float Scale() const { return FScale; }
    void SetScale(float Value) { FScale = Value; }
    AnsiString Label() const { return FLabel; }
    void SetLabel(const AnsiString& Value) { FLabel = Value; }
    TAnchors Corners() const { return FCorners; }
    void SetCorners(const TAnchors& Value) { FCorners = Value; }
    Variant Value() const { return FValue; }
    void SetValue(const Variant& Value) { FValue = Value; }
    TComponent* Link() const { return FLink; }
    void SetLink(TComponent* Value) { FLink = Value; }
    TStrings* Lines() const { return FLines.get(); }
    // The probe keeps its own list object: Lines always returns the same pointer, and this setter
    // hands Value to Assign instead of replacing FLines.
    void SetLines(TStrings* Value) { FLines->Assign(Value); }
    TFont* Font() const { return FFont.get(); }
    // Like SetLines, this hands Value to Assign and keeps the probe's own font object.
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    // A setter that refuses values, as some controls' do.
    int Limited() const { return FLimited; }
    // A negative value throws before the field changes, so the old value stays; zero is accepted.
    void SetLimited(int Value)
    {
        if (Value < 0)
            throw EInvalidOperation("Property value out of bounds");
        FLimited = Value;
    }

private:
    // The defaults 7, 'a', 1.0 and 1 are not zero, so writing zero to those properties is a
    // visible change.
    int FNumber = 7;
    Int64 FBig = 0;
    char FLetter = 'a';
    bool FFlag = false;
    TAlign FSide = alNone;
    double FRatio = 0;
    float FScale = 1;
    AnsiString FLabel;
    TAnchors FCorners;
    Variant FValue;
    // Not owned: the probe only points at another component.
    TComponent* FLink = nullptr;
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    int FLimited = 1;
};

// Add pairs each property name with its getter and setter; these names are the ones storage uses.
inline const bool PropertyProbeRegistered =
    RegisterClass<TPropertyProbe, TComponent>([](TProperties<TPropertyProbe>& P) {
        P.Add("Number", &TPropertyProbe::Number, &TPropertyProbe::SetNumber);
        P.Add("Big", &TPropertyProbe::Big, &TPropertyProbe::SetBig);
        P.Add("Letter", &TPropertyProbe::Letter, &TPropertyProbe::SetLetter);
        P.Add("Flag", &TPropertyProbe::Flag, &TPropertyProbe::SetFlag);
        P.Add("Side", &TPropertyProbe::Side, &TPropertyProbe::SetSide);
        P.Add("Ratio", &TPropertyProbe::Ratio, &TPropertyProbe::SetRatio);
        P.Add("Scale", &TPropertyProbe::Scale, &TPropertyProbe::SetScale);
        P.Add("Label", &TPropertyProbe::Label, &TPropertyProbe::SetLabel);
        P.Add("Corners", &TPropertyProbe::Corners, &TPropertyProbe::SetCorners);
        P.Add("Value", &TPropertyProbe::Value, &TPropertyProbe::SetValue);
        P.Add("Link", &TPropertyProbe::Link, &TPropertyProbe::SetLink);
        P.Add("Lines", &TPropertyProbe::Lines, &TPropertyProbe::SetLines);
        P.Add("Font", &TPropertyProbe::Font, &TPropertyProbe::SetFont);
        P.Add("Limited", &TPropertyProbe::Limited, &TPropertyProbe::SetLimited);
    });
