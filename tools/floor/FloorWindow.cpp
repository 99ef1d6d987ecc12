// The floor the console is measured against: a bare Qt Widgets window of 150 labels covering
// the screen, as a plain Qt program would make it. A developer tool beside the benchmarks, so it
// may use Qt directly.
//   FloorWindow                  reports when its first paint is done (StartupReport.h), ends;
//   FloorWindow --stream FILE    repaints the regions FILE names ("left top width height
//                                period_ms" a line, as StartupProbe --regions writes them),
//                                each at its period, until it is ended.

#include "tests/bench/StartupReport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

class TFloorWindow : public QWidget
{
public:
    bool ReportFirstPaint = true;

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QWidget::paintEvent(Event);
        // The labels paint after their parent in the same pass; a queued call runs after it.
        if (ReportFirstPaint && !FPainted)
            QTimer::singleShot(0, [] { StartupReport::ReportAndExit(); });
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
    if (argc > 2 && QString(argv[1]) == "--stream") {
        Window.ReportFirstPaint = false;
        if (!RepaintRegions(Window, argv[2]))
            return 1;
    }
    Window.show();
    return App.exec();
}
