// The floor the console is measured against: a bare Qt Widgets window of 150 labels covering
// the screen, as a plain Qt program would make it. A developer tool beside the benchmarks, so it
// may use Qt directly.
//   FloorWindow                  reports when its first paint is done (StartupReport.h), ends;
//   FloorWindow --stream FILE    repaints the regions FILE names ("left top width height
//                                period_ms" a line, as StartupProbe --regions writes them),
//                                each at its period, until it is ended;
//   FloorWindow --dialog N       once the window is painted, clicks a button N times; each
//                                click opens a modal dialog of the statistics form's size and
//                                widgets, which closes once painted. Writes one line per click:
//                                milliseconds from the click to the dialog's first paint.

#include "tests/bench/StartupReport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

class TFloorWindow : public QWidget
{
public:
    // Runs once the first paint is done; none: nothing.
    std::function<void()> OnFirstPainted = [] { StartupReport::ReportAndExit(); };

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QWidget::paintEvent(Event);
        // The labels paint after their parent in the same pass; a queued call runs after it.
        if (OnFirstPainted && !FPainted)
            QTimer::singleShot(0, OnFirstPainted);
        FPainted = true;
    }

private:
    bool FPainted = false;
};

void AddLabels(TFloorWindow& Window, const QRect& Screen)
{
    const int Columns = 10;
    const int Rows = 15;
    const int CellWidth = Screen.width() / Columns;
    const int CellHeight = Screen.height() / Rows;
    for (int I = 0; I < Columns * Rows; ++I) {
        auto* Label = new QLabel(QString("Label %1").arg(I + 1), &Window);
        Label->setGeometry(I % Columns * CellWidth, I / Columns * CellHeight, CellWidth - 4,
                           CellHeight - 4);
    }
}

long long DialogPaintedNs = 0;

// The statistics form's kinds and number of widgets at its 1024 x 768 places: a frame, the
// chart's picture (black, as the form paints it), three labels, a date edit, four radio
// buttons, two spin boxes, a combo box, two line edits, four small buttons and the exit button.
// It reports its first paint as the floor window does, then closes.
class TFloorDialog : public QDialog
{
public:
    explicit TFloorDialog(QWidget* Parent) : QDialog(Parent)
    {
        setWindowTitle("Statystyka");
        setFixedSize(913, 672);
        auto* Frame = new QFrame(this);
        Frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        Frame->setGeometry(10, 10, 893, 652);
        QPixmap Chart(873, 557);
        Chart.fill(Qt::black);
        auto* Image = new QLabel(this);
        Image->setGeometry(20, 60, 873, 557);
        Image->setPixmap(Chart);
        Place(new QLabel("000", this), 20, 25, 60, 20);
        Place(new QLabel("Godzina", this), 560, 627, 60, 17);
        Place(new QLabel("Przesuni\u0119cie", this), 680, 627, 90, 17);
        Place(new QDateEdit(this), 20, 625, 110, 21);
        const char* const Periods[] = {"rok", "miesi\u0105c", "dzie\u0144", "godzina"};
        for (int I = 0; I < 4; ++I)
            Place(new QRadioButton(QString::fromUtf8(Periods[I]), this), 200 + 85 * I, 627, 80,
                  17);
        Place(new QSpinBox(this), 620, 625, 40, 21)->hide();
        Place(new QSpinBox(this), 770, 625, 40, 21)->hide();
        Place(new QComboBox(this), 400, 25, 480, 21)->hide();
        Place(new QLineEdit("10", this), 620, 625, 23, 20);
        Place(new QLineEdit("0", this), 770, 625, 30, 20);
        for (int I = 0; I < 4; ++I)
            Place(new QPushButton(this), 645 + (I % 2) * 15 + (I / 2) * 157, 623, 15, 23);
        Place(new QPushButton("Wyj\u015bcie", this), 800, 20, 91, 32);
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QDialog::paintEvent(Event);
        // The children paint after their parent in the same pass; a queued call runs after it.
        if (!FPainted)
            QTimer::singleShot(0, this, [this] {
                DialogPaintedNs = StartupReport::NowNs();
                done(QDialog::Accepted);
            });
        FPainted = true;
    }

private:
    static QWidget* Place(QWidget* Widget, int Left, int Top, int Width, int Height)
    {
        Widget->setGeometry(Left, Top, Width, Height);
        return Widget;
    }

    bool FPainted = false;
};

// Clicks Button Count times through synthesised mouse events; the button opens the dialog
// modally, so each click returns once the dialog has painted and closed.
void ClickDialogOpens(QPushButton* Button, int Count)
{
    std::vector<double> Ms;
    QObject::connect(Button, &QPushButton::clicked, Button, [Button] {
        TFloorDialog Dialog(Button->window());
        Dialog.exec();
    });
    const QPointF At(5, 5);
    for (int I = 0; I < Count; ++I) {
        const long long Clicked = StartupReport::NowNs();
        QMouseEvent Press(QEvent::MouseButtonPress, At, Button->mapToGlobal(At), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent Release(QEvent::MouseButtonRelease, At, Button->mapToGlobal(At),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Button, &Press);
        QCoreApplication::sendEvent(Button, &Release);
        Ms.push_back((DialogPaintedNs - Clicked) / 1e6);
        // What the closed dialog leaves to repaint is no part of the next open.
        QCoreApplication::processEvents();
    }
    for (const double Value : Ms)
        std::printf("%.3f\n", Value);
    std::fflush(stdout);
    _exit(0);
}

bool RepaintRegions(TFloorWindow& Window, const QString& Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream In(&File);
    while (!In.atEnd()) {
        const QStringList Fields = In.readLine().split(' ', Qt::SkipEmptyParts);
        if (Fields.size() != 5)
            continue;
        const QRect Region(Fields[0].toInt(), Fields[1].toInt(), Fields[2].toInt(),
                           Fields[3].toInt());
        auto* Timer = new QTimer(&Window);
        QObject::connect(Timer, &QTimer::timeout, &Window, [&Window, Region] {
            Window.repaint(Region);
        });
        Timer->start(std::max(Fields[4].toInt(), 10));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    TFloorWindow Window;
    const QRect Screen = App.primaryScreen()->geometry();
    Window.setGeometry(Screen);
    AddLabels(Window, Screen);
    if (argc > 2 && QString(argv[1]) == "--dialog") {
        auto* Button = new QPushButton("Statystyka", &Window);
        Button->setGeometry(Screen.width() - 120, Screen.height() - 40, 107, 32);
        const int Count = QString(argv[2]).toInt();
        Window.OnFirstPainted = [Button, Count] { ClickDialogOpens(Button, Count); };
    }
    if (argc > 2 && QString(argv[1]) == "--stream") {
        Window.OnFirstPainted = nullptr;
        if (!RepaintRegions(Window, argv[2]))
            return 1;
    }
    Window.show();
    return App.exec();
}
