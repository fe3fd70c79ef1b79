// Steprig: positions four stepper-motor actuators through a stepper
// controller on a serial port.

#include "app/ActuatorApp.h"
#include "res/Resources.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(steprig::kFileVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.steprig.Steprig"));
    return steprig::g_app.Run();
}
