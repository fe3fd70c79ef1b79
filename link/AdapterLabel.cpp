#include "link/AdapterLabel.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace steprig {

namespace {

// A by-id name taken apart: "usb" - "FTDI_FT232R_USB_UART_A50285BI" - "if00".
struct ByIdParts {
    std::string bus;
    std::string ident;
    std::string iface;
};

bool IsDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

ByIdParts Parse(const std::string& name) {
    ByIdParts p;
    const size_t dash = name.find('-');
    std::string rest = name;
    if (dash != std::string::npos && dash > 0) {
        p.bus = name.substr(0, dash);
        rest = name.substr(dash + 1);
    }
    // The interface part comes last but for "-port<n>": "-if00-port0".
    for (size_t at = rest.rfind("-if"); at != std::string::npos && at > 0;
         at = rest.rfind("-if", at - 1)) {
        const size_t end = rest.find('-', at + 1);
        const std::string digits =
            rest.substr(at + 3, end == std::string::npos ? end : end - at - 3);
        if (IsDigits(digits)) {
            p.iface = "if" + digits;
            rest = rest.substr(0, at);
            break;
        }
    }
    p.ident = rest;
    return p;
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && Upper(text.substr(0, start.size())) == Upper(start);
}

// The product's first word names the chip or the board ("FT232R USB UART",
// "CP2102 USB to UART Bridge Controller", "Arduino Uno"). Without it, the
// by-id name starts with the vendor and the model, joined by underscores.
std::string Model(const AdapterFacts& a, const ByIdParts& p) {
    const std::vector<std::string> words = Split(a.product, ' ');
    if (!words.empty())
        return words.front();
    const std::vector<std::string> tokens = Split(p.ident, '_');
    if (tokens.empty())
        return a.byIdName;
    return tokens.size() == 1 ? tokens[0] : tokens[0] + " " + tokens[1];
}

std::string BaseLabel(const AdapterFacts& a) {
    const ByIdParts p = Parse(a.byIdName);
    const std::string model = Model(a, p);
    if (p.bus.empty() || StartsWithNoCase(model, p.bus))
        return model;
    return Upper(p.bus) + " " + model;
}

// udev ends the identity with the serial number when the device has one.
std::string Distinction(const AdapterFacts& a) {
    const ByIdParts p = Parse(a.byIdName);
    std::string serial = a.serial;
    if (serial.empty()) {
        const std::vector<std::string> tokens = Split(p.ident, '_');
        if (tokens.size() > 1)
            serial = tokens.back();
    }
    std::string text = serial;
    if (!p.iface.empty() && p.iface != "if00")
        text += (text.empty() ? "" : " ") + p.iface;
    return text;
}

} // namespace

std::vector<std::string> AdapterLabels(const std::vector<AdapterFacts>& adapters) {
    std::vector<std::string> labels;
    std::map<std::string, int> count;
    for (const AdapterFacts& a : adapters) {
        labels.push_back(BaseLabel(a));
        ++count[labels.back()];
    }
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (count[labels[i]] < 2)
            continue;
        const std::string more = Distinction(adapters[i]);
        if (!more.empty())
            labels[i] += " " + more;
    }
    return labels;
}

} // namespace steprig
