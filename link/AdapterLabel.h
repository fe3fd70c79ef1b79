// The short text that tells one serial adapter from another in the port
// list, made from what /dev/serial/by-id and sysfs say about it.
#pragma once

#include <string>
#include <vector>

namespace steprig {

struct AdapterFacts {
    // The name in /dev/serial/by-id, "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0".
    std::string byIdName;
    // The USB device's product and serial strings; empty when unknown.
    std::string product;
    std::string serial;
};

// One label per adapter, in the same order: the bus and the first word of
// the product ("USB FT232R"), else a guess from the by-id name. Adapters that
// would share a label get their serial number (and interface, when not the
// first) added, so that two adapters of one model stay apart.
std::vector<std::string> AdapterLabels(const std::vector<AdapterFacts>& adapters);

} // namespace steprig
