/*
 * Tests print jobs on the shared printer object by sending each job to a PDF file, then checking
 * the file's page count and bytes. The fixture points the printer at a fresh file before each
 * test. Afterwards it aborts any open job and restores the output file, paper size and
 * orientation, because every test uses the same object. A job runs BeginDoc, drawing, NewPage and
 * EndDoc, and calls made out of that order raise EPrinter.
 */
#include "platform/Printers.h"

#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

namespace {

// The printer is the program's one printer: each test prints into its own PDF and puts the
// printer's settings back.
class TPrinterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Pdf = TestUtil::WorkDir() + "/out.pdf";
        Printer()->SetOutputFileName(AnsiString(Pdf));
    }
    // Abort comes first so that a test ending mid-job, as the out-of-order test does, leaves no
    // open job for the next test.
    void TearDown() override
    {
        if (Printer()->Printing())
            Printer()->Abort();
        Printer()->SetOutputFileName("");
        Printer()->SetPaperSize(210, 297);
        Printer()->SetOrientation(poPortrait);
    }

    // The number of pages of the PDF written (its page objects).
    int PdfPages() const
    {
        // The newline in the pattern keeps '/Type /Pages' from matching. Each search restarts one
        // byte past the previous hit.
        const std::string Bytes = TestUtil::ReadFile(Pdf);
        int Count = 0;
        for (std::size_t At = Bytes.find("/Type /Page\n"); At != std::string::npos;
             At = Bytes.find("/Type /Page\n", At + 1))
            ++Count;
        return Count;
    }

    std::string Pdf;
};

} // namespace

TEST_F(TPrinterTest, AJobWritesOnePdfPagePerPageWithWhatTheCanvasDrew)
{
    Printer()->SetTitle("Karta 001");
    Printer()->BeginDoc();
    EXPECT_TRUE(Printer()->Printing());
    EXPECT_EQ(Printer()->PageNumber(), 1);
    Printer()->Canvas()->TextOut(100, 100, "Strona pierwsza");
    Printer()->NewPage();
    EXPECT_EQ(Printer()->PageNumber(), 2);
    Printer()->Handle()->Rectangle(10, 10, 200, 200);
    Printer()->EndDoc();

    EXPECT_FALSE(Printer()->Printing());
    EXPECT_EQ(PdfPages(), 2);
    std::string Title; // the job's title, as the PDF keeps it: UTF-16 big-endian
    for (const char Letter : std::string("Karta 001"))
        Title += std::string(1, '\0') + Letter;
    EXPECT_NE(TestUtil::ReadFile(Pdf).find(Title), std::string::npos);
}

TEST_F(TPrinterTest, AnEmptyJobEndsWithOnePage)
{
    Printer()->BeginDoc();
    Printer()->EndDoc();

    // EndDoc with nothing drawn still closes one page.
    EXPECT_EQ(PdfPages(), 1);
}

TEST_F(TPrinterTest, PageSizeFollowsPaperAndOrientation)
{
    const int A4Width = Printer()->PageWidth();
    EXPECT_GT(Printer()->PageHeight(), A4Width);
    Printer()->SetOrientation(poLandscape);
    EXPECT_GT(Printer()->PageWidth(), Printer()->PageHeight());
    Printer()->SetOrientation(poPortrait);

    Printer()->SetPaperSize(25.4, 50.8); // one inch by two, no margins
    // With no margins, the page's pixel size is the paper size in inches times the pixels per
    // inch.
    EXPECT_EQ(Printer()->PageWidth(), Printer()->PixelsPerInchX());
    EXPECT_EQ(Printer()->PageHeight(), 2 * Printer()->PixelsPerInchY());
}

TEST_F(TPrinterTest, CallsOutOfOrderRaiseThePrinterErrors)
{
    struct TRow
    {
        const char* Name;
        void (*Call)();
        const char* Message;
    };
    // The first two calls come with no job open. The third opens a job and raises on its second
    // BeginDoc, so that job is still open after the loop, and TearDown aborts it.
    const TRow Rows[] = {
        {"EndDoc", [] { Printer()->EndDoc(); }, "Printer is not currently printing"},
        {"NewPage", [] { Printer()->NewPage(); }, "Printer is not currently printing"},
        {"BeginDoc twice",
         [] {
             Printer()->BeginDoc();
             Printer()->BeginDoc();
         },
         "Printing in progress"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        try {
            Row.Call();
            ADD_FAILURE() << "no error";
        } catch (const EPrinter& Error) {
            EXPECT_EQ(AnsiString(Error.what()), Row.Message);
        }
    }
    EXPECT_TRUE(Printer()->Printing()); // the first job goes on
}

TEST_F(TPrinterTest, WithoutPrinterOrFileBeginDocRaisesNoDefaultPrinter)
{
    // With no output file, BeginDoc looks for a default printer queue instead of writing a PDF.
    Printer()->SetOutputFileName("");
    // The test machine has no printer queue; where one exists the job would go there.
    if (TPrinter::HasDefaultPrinter())
        GTEST_SKIP() << "this machine has a default printer";

    try {
        Printer()->BeginDoc();
        ADD_FAILURE() << "no error";
    } catch (const EPrinter& Error) {
        EXPECT_EQ(AnsiString(Error.what()), "There is no default printer currently selected");
    }
    // The failed BeginDoc leaves no job open.
    EXPECT_FALSE(Printer()->Printing());
}
