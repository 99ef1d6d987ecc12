#pragma once

// The printer's toolkit side, for the platform's own units (the rich-edit host prints its
// document through this painter). Nothing outside platform/ includes this.

#include "platform/Printers.h"

class QPainter;
class QPrinter;

// The printer device (always valid) and, between BeginDoc and EndDoc, its painter.
QPrinter* PrinterDevice(TPrinter* Printer);
QPainter* PrinterPainter(TPrinter* Printer);
