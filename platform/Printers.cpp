/*
 * Prints through the toolkit's printer. A TPrinterState holds the device, its painter and a lazily
 * made canvas layer. BeginDoc chooses the default printer or a PDF file and starts the painter.
 * Drawing on Canvas goes into a transparent page-sized image, which FlushCanvas lays over the page
 * at NewPage and EndDoc, and which Abort drops. Settings throw EPrinter during a job, and job
 * calls throw it outside one.
 */
#include "platform/Printers.h"

#include "platform/GraphicsQt.h"
#include "platform/PrintersQt.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Messages of the EPrinter exceptions thrown below.
const char* const SNoDefaultPrinter = "There is no default printer currently selected";
const char* const SPrinting = "Printing in progress";
const char* const SNotPrinting = "Printer is not currently printing";

// 300 dpi keeps a page's canvas layer at a few megapixels while text stays sharp.
constexpr int PrintResolution = 300;

} // namespace

struct TPrinterState
{
    QPrinter Device{QPrinter::HighResolution};
    QPainter Painter;
    QImage Page; // the canvas layer, made when the canvas is first drawn on during a page
};

TPrinter::TPrinter() : FState(std::make_unique<TPrinterState>()), FCanvas(std::make_unique<TCanvas>())
{
    // Fixes the device pixels per inch, so the page size and PixelsPerInch calls all work at 300.
    FState->Device.setResolution(PrintResolution);
    // Painting is placed within the printable area inside the margins, not at the paper edge.
    FState->Device.setFullPage(false);
    FState->Device.setPageSize(QPageSize(QPageSize::A4));
}

TPrinter::~TPrinter()
{
    // A job still running when the printer is destroyed is aborted rather than ended.
    if (FPrinting)
        Abort();
}

void TPrinter::SetOutputFileName(const AnsiString& Value)
{
    if (FPrinting)
        throw EPrinter(SPrinting);
    FOutputFileName = Value;
}

void TPrinter::SetPaperSize(double WidthMM, double HeightMM)
{
    if (FPrinting)
        throw EPrinter(SPrinting);
    // ExactMatch keeps the given size instead of a nearby standard paper size.
    FState->Device.setPageSize(
        QPageSize(QSizeF(WidthMM, HeightMM), QPageSize::Millimeter, QString(),
                  QPageSize::ExactMatch));
    // A paper smaller than the default margins would leave no printable page.
    FState->Device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void TPrinter::SetOrientation(TPrinterOrientation Value)
{
    if (FPrinting)
        throw EPrinter(SPrinting);
    FOrientation = Value;
    FState->Device.setPageOrientation(Value == poLandscape ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait);
}

int TPrinter::PageWidth() const
{
    // The printable area at the device resolution, so it follows paper size, margins and
    // orientation.
    return FState->Device.pageLayout().paintRectPixels(FState->Device.resolution()).width();
}

int TPrinter::PageHeight() const
{
    return FState->Device.pageLayout().paintRectPixels(FState->Device.resolution()).height();
}

int TPrinter::PixelsPerInchX() const
{
    return FState->Device.resolution();
}

int TPrinter::PixelsPerInchY() const
{
    return FState->Device.resolution();
}

void TPrinter::BeginDoc()
{
    if (FPrinting)
        throw EPrinter(SPrinting);
    QPrinter& Device = FState->Device;
    if (FOutputFileName.IsEmpty()) {
        const QPrinterInfo Default = QPrinterInfo::defaultPrinter();
        if (Default.isNull()) // checked here: the toolkit would print to a file named after nothing
            throw EPrinter(SNoDefaultPrinter);
        Device.setOutputFormat(QPrinter::NativeFormat);
        Device.setPrinterName(Default.printerName());
    } else {
        Device.setOutputFormat(QPrinter::PdfFormat);
        Device.setOutputFileName(QString::fromStdString(FOutputFileName.StdString()));
    }
    Device.setDocName(QString::fromStdString(FTitle.StdString()));
    // Beginning the painter starts the job, so output format and name must be set first; a failure
    // is reported with the no-default-printer message.
    if (!FState->Painter.begin(&Device))
        throw EPrinter(SNoDefaultPrinter);
    FPrinting = true;
    FAborted = false;
    FPageNumber = 1;
}

void TPrinter::EndDoc()
{
    CheckPrinting();
    // Flushed before the painter ends, so what was drawn on the canvas reaches the last page.
    FlushCanvas();
    FState->Painter.end();
    FPrinting = false;
    FPageNumber = 0;
}

void TPrinter::NewPage()
{
    CheckPrinting();
    // The layer belongs to the current page, so it is drawn before the page is ejected; the next
    // Canvas call makes a fresh one.
    FlushCanvas();
    FState->Device.newPage();
    ++FPageNumber;
}

void TPrinter::Abort()
{
    CheckPrinting();
    // The canvas is detached before its image is freed, so it is never left pointing at a released
    // image.
    SetCanvasImage(FCanvas.get(), nullptr);
    FState->Page = QImage();
    FState->Device.abort();
    // Ended only if still active, since the device's abort may already have ended painting.
    if (FState->Painter.isActive())
        FState->Painter.end();
    FPrinting = false;
    FAborted = true;
    FPageNumber = 0;
}

TCanvas* TPrinter::Canvas()
{
    // Made on the first Canvas call of each page; outside a job, the canvas comes back with no
    // page image attached.
    if (FPrinting && FState->Page.isNull()) {
        FState->Page = QImage(PageWidth(), PageHeight(), QImage::Format_ARGB32_Premultiplied);
        FState->Page.fill(Qt::transparent);
        SetCanvasImage(FCanvas.get(), &FState->Page);
    }
    return FCanvas.get();
}

void TPrinter::CheckPrinting() const
{
    if (!FPrinting)
        throw EPrinter(SNotPrinting);
}

void TPrinter::FlushCanvas()
{
    if (FState->Page.isNull())
        return;
    // Transparent pixels leave what the toolkit drew on the page visible under the canvas layer.
    FState->Painter.drawImage(0, 0, FState->Page);
    SetCanvasImage(FCanvas.get(), nullptr);
    FState->Page = QImage();
}

bool TPrinter::HasDefaultPrinter()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

TPrinter* Printer()
{
    // Made on the first call and destroyed at program exit, which aborts a job still running.
    static TPrinter ThePrinter;
    return &ThePrinter;
}

QPrinter* PrinterDevice(TPrinter* Printer)
{
    return &Printer->State()->Device;
}

QPainter* PrinterPainter(TPrinter* Printer)
{
    // Null outside a job, so callers get a painter only while one is active.
    return Printer->Printing() ? &Printer->State()->Painter : nullptr;
}
