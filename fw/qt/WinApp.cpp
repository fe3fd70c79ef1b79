// The program's name on Qt: QCoreApplication's application name, so that
// Qt's own windows carry it too.

#include "fw/WinApp.h"
#include "fw/Backend.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace steprig {

// Without a given name, the name comes from the executable file itself (Qt
// reads /proc/self/exe on Linux), so that a symbolic link or a menu entry
// that spells the command otherwise still gives the same settings key and
// captions.
void StartProgram(const std::string& program) {
    if (!program.empty()) {
        QCoreApplication::setApplicationName(QString::fromStdString(program));
        return;
    }
    const QString path = QCoreApplication::applicationFilePath();
    if (!path.isEmpty())
        QCoreApplication::setApplicationName(QFileInfo(path).baseName());
}

std::string ProgramName() {
    return QCoreApplication::applicationName().toStdString();
}

} // namespace steprig
