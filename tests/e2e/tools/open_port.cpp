// A second program that tries to take the controller's port: opens the
// device as the program does and closes it again.
//
//   e2e_open_port DEVICE   exit status = CSerialPort::Open's result
//                          (0 opened, 1 could not be opened); 2 for bad usage.

#include "link/PortNames.h"
#include "link/SerialPort.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_open_port DEVICE\n");
        return 2;
    }
    steprig::SetPortDevice(0, argv[1]);
    steprig::CSerialPort port;
    const int result = port.Open(0, 57600, 8);
    std::printf("%d\n", result);
    port.Close();
    return result;
}
