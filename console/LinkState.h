#pragma once

// State of the device link that the frame decoder and the treatment recording share: module
// variables of the main form's unit, split over its link and recording files.

#include "platform/System.h"

class TqLED;

namespace LinkState {

// Per-second mean: summed by the frames, taken by Timer7
extern int FrameCurrentSum;
extern int FrameCount;

// Treatment
extern bool ResetPending;
extern int ElapsedSeconds;
extern int ElapsedSecPart;
extern int MeanSum;
extern int MeanCount;
extern AnsiString LastMeanText;
extern AnsiString LastElapsedText;
extern int LastLoggedSample;
// Changes whenever the treatment tick restarts from zero (end of a treatment, link loss).
extern int SessionGeneration;
extern int CountdownSeconds;
extern AnsiString CountdownSecText;
// The countdown went past 00:00; it stays there until a new set time is shown.
extern bool CountdownExpired;
// The patient of the open record: its samples and its close go to that patient's file even
// when another card is chosen meanwhile.
extern AnsiString RecordNr;
// A store write failed during this treatment: no new record until the treatment ends, so the
// failure is reported once and not retried on every frame.
extern bool RecordingBlocked;

// A lamp reloads and redraws its picture on every assignment: switch only on a real change.
void SwitchLamp(TqLED* Lamp, bool On);

} // namespace LinkState
