#pragma once

// The class library's printer: one print job at a time on the default printer, or, when an
// output file is set, into a PDF file (what the tests and a machine without a printer use).
// Pixels are device pixels of the printable page.

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/System.h"

#include <memory>

class EPrinter : public Exception
{
public:
    using Exception::Exception;
};

enum TPrinterOrientation { poPortrait, poLandscape };

struct TPrinterState; // the toolkit's printer and painter, defined in Printers.cpp

class TPrinter : public TObject
{
public:
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Starts a job titled Title; EPrinter "There is no default printer currently selected"
    // when there is neither a printer nor an output file, "Printing in progress" during a job.
    void BeginDoc();
    // Ends the job and writes the last page; EPrinter "Printer is not currently printing"
    // outside a job (as NewPage).
    void EndDoc();
    void NewPage();
    // Drops the job: nothing more is drawn, the output file keeps what was written.
    void Abort();

    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    int PageNumber() const { return FPageNumber; }
    AnsiString Title() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation Value);

    // The printable page in device pixels.
    int PageWidth() const;
    int PageHeight() const;
    // Device pixels per inch.
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;

    // The page being printed (a transparent layer laid over what the toolkit drew).
    TCanvas* Canvas();
    // The device context of the page: its canvas.
    HDC Handle() { return Canvas(); }

    // Printing goes into this PDF file instead of the default printer ("" = the printer).
    AnsiString OutputFileName() const { return FOutputFileName; }
    void SetOutputFileName(const AnsiString& Value);
    // The paper size in millimetres (the printer's setting; A4 unless set).
    void SetPaperSize(double WidthMM, double HeightMM);
    // True when the system has a default printer.
    static bool HasDefaultPrinter();

    // The toolkit's side, for the platform's own units (platform/PrintersQt.h).
    TPrinterState* State() const { return FState.get(); }

private:
    void CheckPrinting() const;
    void FlushCanvas();

    std::unique_ptr<TPrinterState> FState;
    std::unique_ptr<TCanvas> FCanvas;
    AnsiString FTitle;
    AnsiString FOutputFileName;
    TPrinterOrientation FOrientation = poPortrait;
    bool FPrinting = false;
    bool FAborted = false;
    int FPageNumber = 0;
};

// The program's printer, made on first use.
TPrinter* Printer();
