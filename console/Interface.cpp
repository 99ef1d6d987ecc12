#include "console/Interface.h"

#include "platform/System.h"

double LayoutScaleX = 1.0;
double LayoutScaleY = 1.0;
double ScreenScaleY = 1.0;
int BaseFontSize = -1;

int ScaleX(int Value)
{
    return static_cast<int>(Round(Value * LayoutScaleX));
}

int ScaleY(int Value)
{
    return static_cast<int>(Round(Value * LayoutScaleY));
}
