#include "platform/TestHost.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdlib>

void StartTestHost(int& argc, char** argv)
{
    // Tests never need a display; the offscreen platform renders into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* Host = new QApplication(argc, argv);
    (void)Host;
}

void PumpTestEvents(int MaxMilliseconds)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, MaxMilliseconds);
}
