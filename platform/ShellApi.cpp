#include "platform/ShellApi.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

bool MoveToTrash(const AnsiString& Path)
{
    return QFile::moveToTrash(QString::fromStdString(Path.StdString()));
}

AnsiString SpecialFolderPath(int FolderId)
{
    QString Path;
    switch (FolderId) {
    case 0x0000:
        Path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case 0x0002:
        Path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case 0x0007:
        Path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!Path.isEmpty())
            Path += "/autostart";
        break;
    default:
        break;
    }
    return AnsiString(Path.toStdString());
}
