// Steprig: positions four stepper-motor actuators through a stepper
// controller on a serial port.

#include "app/ActuatorApp.h"
#include "app/LoginSleepBlocker.h"
#include "app/WindowArguments.h"
#include "res/Resources.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(steprig::kFileVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.steprig.Steprig"));
    std::vector<std::string> args;
    for (const QString& a : QApplication::arguments().mid(1))
        args.push_back(a.toStdString());
    std::string rig;
    if (!steprig::RigFromCommandLine(args, &rig))
        return 1;
    // Every move keeps the system awake where a login manager can.
    steprig::CLoginSleepBlocker sleepBlocker;
    steprig::InstallSleepBlocker(&sleepBlocker);
    const int status = steprig::g_app.Run(rig);
    steprig::InstallSleepBlocker(nullptr);
    return status;
}
