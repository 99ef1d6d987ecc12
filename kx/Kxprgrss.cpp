/*
 * Keeps a list of control classes that show progress, each with the names of its maximum, minimum
 * and position properties, and writes a value to a control through those names. Lookups scan from
 * the newest entry, so a later registration wins for the controls it matches. Each setter picks
 * the property name, finds the property by run-time type information and writes it according to
 * its kind.
 */
#include "kx/Kxprgrss.h"

#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <vector>

namespace Kxprgrss {

namespace {

struct TProgressProp
{
    TClass ControlClass;
    AnsiString MaxProp;
    AnsiString MinProp;
    AnsiString ProgressProp;
};

enum TProgressProperty { ppMax, ppMin, ppProgress };

std::vector<TProgressProp>& ProgressList()
{
    // Built on first use with TProgressBar. If GetClass returns null, the entry holds null and
    // never matches.
    static std::vector<TProgressProp> List{
        {GetClass("TProgressBar"), "Max", "Min", "Position"}};
    return List;
}

// The last registered entry that fits the control.
const TProgressProp* FindProgressControl(TControl* Control)
{
    if (!Control)
        return nullptr;
    const std::vector<TProgressProp>& List = ProgressList();
    // Newest first: registering a descendant after TProgressBar makes its entry win, but only for
    // that descendant.
    for (auto Entry = List.rbegin(); Entry != List.rend(); ++Entry) {
        if (Entry->ControlClass && Control->InheritsFrom(Entry->ControlClass))
            return &*Entry;
    }
    return nullptr;
}

bool SetProgressProp(TControl* Control, TProgressProperty Which, Int64 Value)
{
    const TProgressProp* Entry = FindProgressControl(Control);
    if (!Entry)
        return false;
    const AnsiString& Name = Which == ppMax ? Entry->MaxProp
                             : Which == ppMin ? Entry->MinProp : Entry->ProgressProp;
    const PPropInfo Prop = GetPropInfo(Control, Name);
    if (!Prop)
        return false;
    // Only integer, 64-bit and float properties are written. Any other kind returns false and
    // leaves the control unchanged.
    switch (Prop->Kind()) {
    case tkInteger:
    case tkInt64:
        SetOrdProp(Control, Prop, Value);
        return true;
    case tkFloat:
        // The conversion to double is exact only up to 2^53.
        SetFloatProp(Control, Prop, double(Value));
        return true;
    default:
        return false;
    }
}

} // namespace

void RegisterProgressControl(TClass AClass, const AnsiString& MaxPropName,
                             const AnsiString& MinPropName, const AnsiString& ProgressPropName)
{
    ProgressList().push_back({AClass, MaxPropName, MinPropName, ProgressPropName});
}

void UnRegisterProgressControl(TClass AClass)
{
    std::erase_if(ProgressList(), [AClass](const TProgressProp& Entry) {
        return Entry.ControlClass && Entry.ControlClass->InheritsFrom(AClass);
    });
}

bool SupportsProgressControl(TControl* Control)
{
    return FindProgressControl(Control) != nullptr;
}

bool SetProgressMax(TControl* Control, Int64 MaxValue)
{
    return SetProgressProp(Control, ppMax, MaxValue);
}

bool SetProgressMin(TControl* Control, Int64 MinValue)
{
    return SetProgressProp(Control, ppMin, MinValue);
}

bool SetProgressValue(TControl* Control, Int64 ProgressValue)
{
    return SetProgressProp(Control, ppProgress, ProgressValue);
}

} // namespace Kxprgrss
