#pragma once

// Test support of the platform layer: starting the toolkit offscreen, pumping events, a
// pretended screen size, screenshots and simulated input on controls.

#include "platform/Classes.h"
#include "platform/System.h"
#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>

class TControl;

// Starts the toolkit for a test program: the offscreen platform and one application object
// that lives until the program ends. The program's port list then holds only the paths of
// VONTERAX_PORTS, never the machine's own ports. Tests call it once from their main.
void StartTestHost(int& argc, char** argv);

// Runs pending toolkit events for at most MaxMilliseconds (tests waiting for a condition).
void PumpTestEvents(int MaxMilliseconds);

// Screen->Width/Height report Width x Height from now on; (0, 0) returns to the real size
// (the offscreen platform reports 800 x 800).
void SetTestScreenSize(int Width, int Height);

// Draws Control with its children as the screen shows them (a form: its client area, with the
// pop-ups it shows over it) and writes the picture to Path as PNG. False when the file cannot
// be written. Given Parts, only those rectangles are drawn, over white, as an update of
// several areas draws them.
bool RenderToPng(TControl* Control, const AnsiString& Path, const std::vector<TRect>& Parts = {});

// The part of Control's window that the screen shows, in screen coordinates: its rectangle cut
// by each window it lies inside; empty while it is hidden.
TRect ShownScreenRect(TControl* Control);

// The smallest and largest size to which the user can resize Control's window.
void WindowSizeLimits(TControl* Control, TSize& MinSize, TSize& MaxSize);
// Runs Action from the event loop as soon as it next runs, e.g. inside a modal loop that the
// test starts right after: PostTestAction([&] { Form->Close(); }); Form->ShowModal();
void PostTestAction(std::function<void()> Action);

// Simulated input through the control's window, as the user would give it: a press and a
// release of Button at client position (X, Y); a double click (press, release, double-click,
// release); a key press and release (Text: what the key types, e.g. "a"; empty for none).
void ClickControl(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
void DoubleClickControl(TControl* Control, int X, int Y);
void MoveMouseOver(TControl* Control, int X, int Y, TShiftState Buttons = TShiftState());
// A press alone, and a release alone, of Button at client position (X, Y) (a drag between).
void PressMouse(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
void ReleaseMouse(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
void PressKey(TControl* Control, Word Key, TShiftState Shift = TShiftState(),
              const AnsiString& Text = AnsiString());
// Whether Control's window shows its scroll bar Bar (SB_HORZ or SB_VERT); Enabled: whether
// the bar can be used.
bool ScrollBarShown(TControl* Control, int Bar, bool& Enabled);
// The pointer's shape once the mouse moved over client point (X, Y) of Control: "arrow",
// "ibeam", "hand", or "drawn" for a picture of the program's own.
AnsiString CursorShapeOver(TControl* Control, int X, int Y);
// Text that an input method commits at once into Control's window (e.g. a composed word).
void CommitInputMethodText(TControl* Control, const AnsiString& Text);

// Files dragged from the desktop and dropped at client point (X, Y) of Control, as the
// toolkit delivers them (drag enter, then drop). True when the control took the drop.
bool DropFilesOnControl(TControl* Control, const std::vector<AnsiString>& Paths, int X = 5,
                        int Y = 5);

// What the clipboard holds, dragged and dropped at client point (X, Y) of Control: moved
// (as a drag inside the control that the copy came from) or copied. True when it was taken.
bool DropClipboardOnControl(TControl* Control, int X, int Y, bool Move);

// The context-menu request a right click at client point (X, Y) of Control gives.
void ContextMenuOnControl(TControl* Control, int X, int Y);
// Turns the mouse wheel over Control's client point (X, Y) by Delta (120 a notch; negative
// towards the user).
void WheelOnControl(TControl* Control, int X, int Y, int Delta,
                    TShiftState Shift = TShiftState());

// Puts Text on the clipboard as plain text only ("" empties the clipboard).
void SetTestClipboardText(const AnsiString& Text);
// Puts Bytes on the clipboard in the one format MimeType (e.g. "text/html"), as another
// program may offer them.
void SetTestClipboardData(const AnsiString& MimeType, const std::string& Bytes);

// The pop-up menu that is open now (inside TPopupMenu::Popup): chooses its Index-th item
// (separators not counted) as the keyboard would, or closes it with Esc for -1. False when no
// menu is open.
bool ChooseOpenMenuItem(int Index);
// A left click at client point (X, Y) of Control while a pop-up menu is open: the toolkit gives
// the press to the menu, which closes. False when no menu is open.
bool ClickOutsideOpenMenu(TControl* Control, int X, int Y);

// Called with each rectangle (client coordinates) of a painted control that the screen gets
// from it, whether drawn straight or copied from the control's kept image; an empty watcher
// stops it. For measuring what a running program repaints.
void WatchControlPaints(std::function<void(TControl*, const TRect&)> Watcher);
