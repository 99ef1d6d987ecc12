#pragma once

// The window services of the system the Parts call directly: hidden windows with a procedure
// of their own (AllocateHWnd), window timers (WM_TIMER through the window's procedure),
// posting and sending messages by window id, and WM_TIMECHANGE when the wall clock is set.
//
// A window id (HWND) is either a windowed control's Handle() or a hidden window. Messages to
// a control go through its WindowProc; to a hidden window through its method.
//
//   FWindow = AllocateHWnd([this](TMessage& M) { WndProc(M); });
//   SetTimer(FWindow, 1, 400);           // WM_TIMER with WParam 1 every 400 ms
//   PostMessage(FWindow, WM_USER, 0, 0); // delivered by the main loop later
//   DeallocateHWnd(FWindow);             // WM_DESTROY, then no more messages or timers

#include "platform/Controls.h"
#include "platform/Messages.h"

#include <cstdint>

typedef std::uintptr_t UINT_PTR;
typedef void (*TIMERPROC)(HWND Wnd, unsigned Msg, UINT_PTR IDEvent, Cardinal Time);

// Window timers never run faster than this.
inline constexpr unsigned USER_TIMER_MINIMUM = 10;

// Makes a hidden window whose messages go to Method. Main thread only.
HWND AllocateHWnd(const TWndMethod& Method);
// Sends WM_DESTROY to the window's method, kills its timers and forgets it; messages still
// posted to it are dropped. Safe from inside the window's own method.
void DeallocateHWnd(HWND Wnd);
bool IsWindow(HWND Wnd);

// Starts (or restarts with the new period) timer IDEvent of Wnd: WM_TIMER with WParam =
// IDEvent every Elapse ms (at least USER_TIMER_MINIMUM), or Proc when given. Returns IDEvent,
// or 0 when the window does not exist or the caller is not the main thread.
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, unsigned Elapse, TIMERPROC Proc = nullptr);
// False when there was no such timer.
bool KillTimer(HWND Wnd, UINT_PTR IDEvent);

// Queues the message for the window; the main loop (or a nested one) delivers it. Any thread.
// False when the window does not exist.
bool PostMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam);
// Takes back the oldest message Msg posted to Wnd and not yet delivered; its WParam and
// LParam go to Removed when given. False when none is pending. Any thread.
bool RemovePostedMessage(HWND Wnd, Cardinal Msg, TMessage* Removed = nullptr);
// Delivers the message now (from a worker: on the main thread while the caller waits) and
// returns its Result; 0 when the window does not exist.
LRESULT SendMessage(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam);
// The default handling of a message no procedure wants: nothing, result 0.
LRESULT DefWindowProc(HWND Wnd, Cardinal Msg, WPARAM WParam, LPARAM LParam);

// The scroll bars of a window whose system class draws them (a "LISTBOX"): SB_HORZ or
// SB_VERT. A range of (0, 0) hides the bar until the content changes; a bar that is not
// shown reads (0, 0). False for a window without such bars.
bool SetScrollRange(HWND Wnd, int Bar, int MinPos, int MaxPos, bool Redraw);
bool GetScrollRange(HWND Wnd, int Bar, int* MinPos, int* MaxPos);

// ---- For the layer ----------------------------------------------------------------------------

// A fresh window id; ids are never reused.
HWND NewWindowHandle();
// The wall clock was set: WM_TIMECHANGE to the application window and every windowed control
// (the watch over the system clock calls it; tests may too).
void NotifyTimeChanged();
// Starts watching the wall clock (a timerfd cancelled when the clock is set). Main thread,
// once the toolkit runs; repeated calls do nothing.
void StartTimeChangeWatch();
