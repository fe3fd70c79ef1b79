// The simulator's own table of the controller's wire bytes. It is kept apart
// from the link's constants on purpose: a mistake in one shows up against the
// other.
#pragma once

#include <cstdint>

namespace steprig {

constexpr std::uint8_t kSimAddressA = 0x40;
constexpr std::uint8_t kSimAddressB = 0xC0;
// Every byte after channel B's address byte carries this bit.
constexpr std::uint8_t kSimChannelBBit = 0x80;
constexpr int kSimChannels = 2;
constexpr int kSimMotors = 4;
constexpr int kSimMaxStepCount = 100;
// Speed codes a client can produce: 124 / speed + 2 for speed 1 ... 100.
constexpr int kSimMinSpeedCode = 3;
constexpr int kSimMaxSpeedCode = 126;
// Step time in ms before the first speed command of a channel.
constexpr int kSimDefaultSpeedCode = 4;

enum class ESimCommand {
    Connect,
    Disconnect,
    SelectFirst,
    SelectSecond,
    DirectionUp,
    DirectionDown,
    Speed,
    Step,
    Status,
};

struct SimCommandByte {
    char cByte;
    ESimCommand eCommand;
    bool bArgument;
    const char* pszName;
};

constexpr SimCommandByte kSimCommandBytes[] = {
    {'R', ESimCommand::Connect, false, "connect"},
    {'r', ESimCommand::Disconnect, false, "disconnect"},
    {'m', ESimCommand::SelectFirst, false, "select first motor"},
    {'M', ESimCommand::SelectSecond, false, "select second motor"},
    {'D', ESimCommand::DirectionUp, false, "direction up"},
    {'d', ESimCommand::DirectionDown, false, "direction down"},
    {'V', ESimCommand::Speed, true, "speed"},
    {'s', ESimCommand::Step, true, "step"},
    {'S', ESimCommand::Status, false, "status"},
};

// The entry for a command byte (bit 7 already removed), or nullptr.
inline const SimCommandByte* FindSimCommand(std::uint8_t value) {
    for (const SimCommandByte& entry : kSimCommandBytes) {
        if (static_cast<std::uint8_t>(entry.cByte) == value)
            return &entry;
    }
    return nullptr;
}

} // namespace steprig
