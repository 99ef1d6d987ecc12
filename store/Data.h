#pragma once

// The patient and treatment data store: the treatment files ./data/dane_NNN.ini, one section
// zabieg_NNN per treatment, flushed sample by sample as the treatment runs.

#include "platform/System.h"

class TStrings;

// The console lends the store the items of its two hidden sorted list boxes at start-up:
// TempListBoxItems receives the section names of the file being walked, GrafListBoxItems the
// lines of the statistics readers. The store never owns them; hand over nullptr before the
// lists are freed. Without a list the store works on a private one.
void SetStoreScratchLists(TStrings* TempListBoxItems, TStrings* GrafListBoxItems);

// ---- Treatment recorder ---------------------------------------------------------------------
//
// One record is open at a time for the whole program, on the main thread only. Every call
// opens the patient's file, makes its writes one batch, flushes it and closes the file again,
// so a record survives a crash or a power loss up to its last returned sample, and each
// sample is there whole or not at all (a record without "stat" reads as interrupted).
//
// A write the system refuses (./data missing or read-only, disk full) raises
// "Unable to write to <file>" to the caller and never leaves a record open that cannot be
// written:
// - a failed Begin opens no record; the start keys it managed to write are taken out again,
//   so the file is as before and the next Begin tries afresh;
// - a failed Append or End closes the record in memory; the file keeps every call that
//   returned before the failure and nothing of the failed one, so the record reads as
//   interrupted. Nothing is retried.

// Opens the next record of patient Nr: the first free section zabieg_NNN from 1 upward in
// ./data/dane_<Nr>.ini (Nr used as it stands, "000" included), and writes the start keys.
// The section names of the file are left in the temporary scratch list. A record still open
// is abandoned as it stands in its file (interrupted).
void BeginTreatmentRecord(AnsiString Nr, AnsiString gdz, AnsiString dat, TDateTime val,
                          AnsiString typ, AnsiString zak, AnsiString pol);

// Adds one sample (current in 0.01 mA, elapsed MMSS) and the running mean (NNNN) to the
// open record. Samples go in chunks of 400: prad<k>/czas<k> hold chunk k, dane_ind the
// chunk begun last. Nr is not used: the record stays with the patient it was opened for.
// Does nothing when no record is open.
void AppendTreatmentSample(AnsiString Nr, AnsiString prad, AnsiString czas, AnsiString srd);

// Closes the open record with its final duration (MMSS), mean (NNNN) and status ("ok" or
// "error"); a record of 3 seconds or less ("0000" to "0003") is erased instead. A duration
// that is not a number raises EConvertError and closes the record without touching the
// file. Nr is not used, as above. Does nothing when no record is open.
void EndTreatmentRecord(AnsiString Nr, AnsiString lcz, AnsiString srd, AnsiString stat);

// True between a successful Begin and the End (or failed write) that closes the record.
bool TreatmentRecordOpen();
