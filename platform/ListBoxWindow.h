#pragma once

// The "LISTBOX" system window class: what a windowed control whose CreateParams name it gets
// as its window. It keeps the items (text and data), the single or multiple selection, the top
// index, columns, tab stops and the horizontal extent, answers the LB_* messages, draws the
// items (owner-drawn styles through CN_MEASUREITEM and CN_DRAWITEM to the control) and its
// scroll bars, selects by mouse and keys and reports LBN_SELCHANGE and LBN_DBLCLK to the
// control as CN_COMMAND (with LBS_NOTIFY, for the user's changes only).

#include "platform/Controls.h"

#include <memory>

std::unique_ptr<TSystemWindow> CreateListBoxWindow(TWinControl* Control);

// A list's scroll bar in Bar: arrow buttons at both ends and a thumb for Pos in 0..Range
// showing Page of Page + Range.
void PaintListScrollBar(TCanvas* Canvas, const TRect& Bar, bool Vertical, int Pos, int Page,
                        int Range);
