// Turns the byte stream of the line into controller commands, one byte at a
// time, and names every byte that breaks the protocol.
#pragma once

#include "sim/SimWire.h"

#include <cstdint>
#include <string>

namespace steprig {

struct SimCommand {
    int nChannel = 0; // 0 = channel A, 1 = channel B
    ESimCommand eCommand = ESimCommand::Status;
    int nArgument = 0;
};

class SimDecoder {
public:
    enum class EResult { Pending, Command, Error };

    // Takes one byte. On Command, `command` holds the finished command; on
    // Error, `error` describes the fault. After an error the decoder waits
    // for the next address byte; an address byte in the wrong place both
    // counts as an error and starts a new command.
    EResult Feed(std::uint8_t byte, SimCommand& command, std::string& error);

private:
    enum class EExpect { Address, Command, Argument };

    EResult OnAddress(std::uint8_t byte, std::string& error);
    EResult OnCommand(std::uint8_t byte, SimCommand& command, std::string& error);
    EResult OnArgument(std::uint8_t byte, SimCommand& command, std::string& error);
    // Strips channel B's bit; false when the byte's bit 7 does not fit the channel.
    bool ValueOf(std::uint8_t byte, std::uint8_t& value, std::string& error, const char* what);
    EResult Fail(std::uint8_t byte, std::string& error, std::string text);

    EExpect m_eExpect = EExpect::Address;
    int m_nChannel = 0;
    const SimCommandByte* m_pCommand = nullptr;
};

// "A" or "B".
const char* SimChannelName(int channel);

} // namespace steprig
