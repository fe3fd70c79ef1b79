// Steprig on Windows: positions four stepper-motor actuators through a
// stepper controller on a serial port.

#include "app/ActuatorApp.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return steprig::g_app.Run();
}
