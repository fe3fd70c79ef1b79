// The application object: selects the settings store, maps the serial ports
// from the settings and runs the operator window.
#pragma once

#include "fw/WinApp.h"
#include "link/SerialPort.h"

namespace steprig {

class CActuatorApp : public CWinApp {
public:
    bool InitInstance() override;
};

extern CActuatorApp g_app;
// The one serial port; open exactly while the controller is connected. Its
// destruction at program end closes it without sending a byte.
extern CSerialPort g_port;

} // namespace steprig
