#pragma once

// The patient and treatment data store: the card file ./data/pacjenci.ini, one section
// pacjent_NNN per patient, and the treatment files ./data/dane_NNN.ini, one section zabieg_NNN
// per treatment, flushed sample by sample as the treatment runs.

#include "platform/System.h"

class TStrings;

// The console lends the store the items of its two hidden sorted list boxes at start-up:
// TempListBoxItems receives the section names of the file being walked, GrafListBoxItems the
// lines of the statistics readers; TempList receives the note lines of every card loaded.
// The store never owns them; hand over nullptr before the lists are freed. Without a list the
// store works on a private one.
void SetStoreScratchLists(TStrings* TempListBoxItems, TStrings* GrafListBoxItems,
                          TStrings* TempList = nullptr);

// The list form lends the items of its list box while it exists: listing and searching append
// card lines to it (never emptying it). nullptr while there is no list form: the lines go
// nowhere.
void SetStoreCardList(TStrings* ListBox1Items);

// ---- Patient cards ---------------------------------------------------------------------------
//
// A card is a section "pacjent_" + digits of ./data/pacjenci.ini; its number is all of those
// digits as they stand (new cards get three, 001 to 999; an older pacjent_1000 is card
// "1000"). Its list line is the number, a blank, the surname, a blank, the first name. A card
// number also names the patient's treatment file ./data/dane_<number>.ini. Other sections of
// the file are never listed, chosen or deleted.
//
// Each call opens the file, makes its writes one batch and flushes it: a write the system
// refuses raises "Unable to write to ./data/pacjenci.ini" and leaves the file as it was.
// Messages are raised in Polish; the forms translate them. Main thread only.

// A card as the forms receive it. lines is the store's shared note list (the console's
// TempList), refilled by every load; the record does not own it.
struct _DANE
{
    AnsiString nr;
    AnsiString nazw;
    AnsiString imie;
    AnsiString pesl;
    AnsiString adrs;
    AnsiString mias;
    AnsiString kodm;
    AnsiString uwag;
    int nc = 0;
    TStrings* lines = nullptr;
};

// Writes a new card under the first number from 001 to 999 that has neither a card section
// nor a treatment file (a leftover file never passes to a new patient) and returns it. With
// no number free, writes nothing and raises "Kartoteka jest pełna !". A write cut short takes
// the section out again.
AnsiString AddPatient(AnsiString nazw, AnsiString imie, AnsiString pesl, AnsiString adrs,
                      AnsiString mias, AnsiString kodm, AnsiString uwag, TStrings* lines);

// Rewrites card nr in place: the card of exactly that number ("01" is not "001"); a text
// that is no card number raises EConvertError. Note keys beyond the new count stay, as nc
// tells readers where the note ends. A card that is gone is not written again: raises
// "Wpis nie istnieje !".
void UpdatePatient(AnsiString nr, AnsiString nazw, AnsiString imie, AnsiString pesl,
                   AnsiString adrs, AnsiString mias, AnsiString kodm, AnsiString uwag,
                   TStrings* lines);

// The card of number nr (padded to three digits); a missing card gives empty fields, nc 0
// and an emptied note list.
_DANE LoadPatientByNumber(int nr);

// The card of exactly number nr, as its section names it ("01" is not "001"), for a change.
// Raises "Wpis nie istnieje !" when the file has no such card (the note list then emptied),
// EConvertError when nr is no card number.
_DANE LoadPatient(AnsiString nr);

// The card whose list line is exactly line (found by the number before its first blank); a
// line that matches no card, as after the card was edited, gives number "000", empty fields
// and an emptied note list.
_DANE LoadPatientByLine(AnsiString line);

// Appends the list line of every card to the lent card list, in number order.
void ListAllPatients();

// Deletes the card named by the number before the first blank of entry, and its treatment
// file. Raises, with nothing deleted, what CheckPatientDeletable raises, and the write error
// when the card cannot be erased; a treatment file that stays raises "Unable to delete
// <file>" after the card is gone. A card already gone still loses its treatment file. An
// entry without a card number does nothing.
void DeletePatient(AnsiString entry);

// Raises what DeletePatient refuses entry with, deleting nothing: "Wpisu 000 nie można
// usunąć: jego plik zawiera zabiegi zapisane bez wybranego wpisu !" for card 000, whose file
// dane_000.ini holds every treatment recorded without a chosen card (only a hand-edited card
// file has that card), and "Trwa rejestracja zabiegu tego pacjenta !" while that card's
// treatment is being recorded.
void CheckPatientDeletable(AnsiString entry);

// The number of treatments (sections "zabieg_" + digits) in ./data/dane_<nr>.ini, which
// deleting card nr deletes; 0 without the file. The scratch lists are left as they are.
int CountTreatments(AnsiString nr);

// Appends the list line of every card that matches all criteria in use (non-empty), in
// number order. Case is ignored (Polish letters too); the first six match the start of their
// field, uwag anywhere in the remarks. With no criterion in use nothing is listed.
void SearchPatients(AnsiString nazw, AnsiString imie, AnsiString pesl, AnsiString adrs,
                    AnsiString mias, AnsiString kodm, AnsiString uwag);

// The message of a treatment file that cannot be deleted; %s is the file.
inline constexpr const char* SDeleteError = "Unable to delete %s";

// The section the last card write used ("pacjent_NNN"), empty before the first.
const AnsiString& PatientSection();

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

// ---- Treatment readers for the statistics ---------------------------------------------------
//
// They read ./data/dane_<nr>.ini and leave fixed-width lines in the console's statistics list
// (GrafListBox, sorted), the section names they walk in the temporary list (TempListBox). Only
// sections "zabieg_" + digits are treatments. A missing file reads as one without treatments.
// A record that cannot be read (val, srd or lcz no number, val outside the years 1 to 9999)
// is skipped, so one damaged record never hides the others; what the caller passes (the
// window's numbers and times) is converted strictly and raises EConvertError. Every four-digit
// field holds digits: a value wider than four is written as 9999. Main thread only; nothing
// here lets the message loop run.

// The treatments of a year (month, day empty), a month (day empty) or a day that lasted more
// than 3 seconds and hold samples, one 23-character line each in the statistics list:
// mean (srd) 4, start year 4, month 2, day 2, hour 2, minute 2, second 2, type code 1
// (NF O SVU S PS = 0..4, anything else 5), duration (lcz, MMSS) 4. An empty year lists nothing.
void ReadTreatmentsInRange(AnsiString nr, AnsiString year, AnsiString month, AnsiString day);

// Appends to the statistics list (not emptied first) the section names of the treatments
// begun on the date of day whose start minute (hours * 60 + minutes, seconds ignored) lies
// within from..to inclusive, both "hh:mm" with the hours in characters 1-2 and the minutes in
// 4-5 ("-1:20" is -40), and returns their number. Treatments too short to count are listed.
int ListTreatmentsOfDay(AnsiString nr, TDateTime day, AnsiString from, AnsiString to);

// Reads the treatment named by item index of the temporary list (EListError outside it) into
// the emptied statistics list: one line per sample, "iiii cccc mmss" (number from 0001,
// current in 0.01 mA, elapsed MMSS), then the summary: n + 1 (4), a blank, mean (4),
// duration (4), polarity (1, "U" when missing), the first two characters of stat ("un" when
// missing), type code (1), start hhmmss (6), the digits after "zabieg_". Currents and times
// are paired up to the shorter list, up to the first item that is no number and up to 9,998
// samples. Returns the number of sample lines n; 0, with the list left empty, for a treatment
// that does not count or has no samples, or a section that is gone.
int ReadTreatment(AnsiString nr, int index);

// A number written under any one decimal separator: an empty text is 0; a text holding the
// current DecimalSeparator converts as it stands; otherwise the first character that is no
// digit is taken for the separator. Raises EConvertError on a text that is still no number.
double StrToFloatTolerant(AnsiString text);

// value in decimal, left-padded with "0" to width characters (width zeros for 0); a longer
// text is returned whole.
AnsiString ZeroPad(int width, int value);
