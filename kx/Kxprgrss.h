#pragma once

// The registry of progress controls: which classes show progress and the names of their
// maximum, minimum and position properties, so that a routine can drive any of them.
// TProgressBar ("Max", "Min", "Position") is registered from the start.

#include "platform/Classes.h"
#include "platform/System.h"

class TControl;

namespace Kxprgrss {

void RegisterProgressControl(TClass AClass, const AnsiString& MaxPropName,
                             const AnsiString& MinPropName, const AnsiString& ProgressPropName);
// Removes the entries of AClass and of its descendants.
void UnRegisterProgressControl(TClass AClass);
// True when Control's class is, or descends from, a registered class.
bool SupportsProgressControl(TControl* Control);

// Write through the registered property (integer, float or variant kind); true when written.
bool SetProgressMax(TControl* Control, Int64 MaxValue);
bool SetProgressMin(TControl* Control, Int64 MinValue);
bool SetProgressValue(TControl* Control, Int64 ProgressValue);

} // namespace Kxprgrss
