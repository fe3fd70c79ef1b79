// Steprig: positions four stepper-motor actuators through a stepper
// controller on a serial port.

#include "app/ActuatorApp.h"
#include "app/LoginSleepBlocker.h"
#include "res/Resources.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(steprig::kFileVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.steprig.Steprig"));
    // Every move keeps the system awake where a login manager can.
    steprig::CLoginSleepBlocker sleepBlocker;
    steprig::InstallSleepBlocker(&sleepBlocker);
    const int status = steprig::g_app.Run();
    steprig::InstallSleepBlocker(nullptr);
    return status;
}
