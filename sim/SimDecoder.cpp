/*
 * Decodes the received stream one byte at a time: an address byte picks channel A or B, then comes
 * a command byte, then an argument byte for commands that take one. Command and argument bytes
 * carry the channel in kSimChannelBBit, which ValueOf checks and strips. Any error returns the
 * decoder to waiting for an address, and the failing byte is reused when it is itself an address.
 */
#include "sim/SimDecoder.h"

#include <cstdio>

namespace steprig {

namespace {

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

bool IsAddress(std::uint8_t byte) {
    return byte == kSimAddressA || byte == kSimAddressB;
}

bool ArgumentInRange(ESimCommand command, int value) {
    // Step counts must be 1 ... kSimMaxStepCount; every other command with an argument is checked
    // as a speed code.
    if (command == ESimCommand::Step)
        return value >= 1 && value <= kSimMaxStepCount;
    return value >= kSimMinSpeedCode && value <= kSimMaxSpeedCode;
}

} // namespace

const char* SimChannelName(int channel) {
    return channel == 0 ? "A" : "B";
}

SimDecoder::EResult SimDecoder::Feed(std::uint8_t byte, SimCommand& command, std::string& error) {
    switch (m_eExpect) {
    case EExpect::Address:
        return OnAddress(byte, error);
    case EExpect::Command:
        return OnCommand(byte, command, error);
    case EExpect::Argument:
        return OnArgument(byte, command, error);
    }
    return EResult::Pending;
}

SimDecoder::EResult SimDecoder::OnAddress(std::uint8_t byte, std::string& error) {
    if (!IsAddress(byte))
        return Fail(byte, error, "missing address byte before " + Hex(byte));
    // The channel stays in m_nChannel for the command and argument bytes that follow.
    m_nChannel = byte == kSimAddressA ? 0 : 1;
    m_eExpect = EExpect::Command;
    return EResult::Pending;
}

SimDecoder::EResult SimDecoder::OnCommand(std::uint8_t byte, SimCommand& command,
                                          std::string& error) {
    // This check comes before ValueOf, so two address bytes in a row report a missing command, and
    // Fail then starts a new command at the second one.
    if (IsAddress(byte))
        return Fail(byte, error,
                    std::string("channel ") + SimChannelName(m_nChannel) +
                        ": address byte without a command");
    std::uint8_t value = 0;
    if (!ValueOf(byte, value, error, "command"))
        return EResult::Error;
    m_pCommand = FindSimCommand(value);
    if (!m_pCommand)
        return Fail(byte, error,
                    std::string("channel ") + SimChannelName(m_nChannel) + ": " + Hex(byte) +
                        " is no command");
    if (m_pCommand->bArgument) {
        m_eExpect = EExpect::Argument;
        return EResult::Pending;
    }
    // A command without an argument completes here, with argument 0.
    command = {m_nChannel, m_pCommand->eCommand, 0};
    m_eExpect = EExpect::Address;
    return EResult::Command;
}

SimDecoder::EResult SimDecoder::OnArgument(std::uint8_t byte, SimCommand& command,
                                           std::string& error) {
    std::uint8_t value = 0;
    if (!ValueOf(byte, value, error, "argument"))
        return EResult::Error;
    if (!ArgumentInRange(m_pCommand->eCommand, value))
        return Fail(byte, error,
                    std::string("channel ") + SimChannelName(m_nChannel) + ": " +
                        m_pCommand->pszName + " argument " + std::to_string(value) +
                        " out of range");
    command = {m_nChannel, m_pCommand->eCommand, value};
    m_eExpect = EExpect::Address;
    return EResult::Command;
}

bool SimDecoder::ValueOf(std::uint8_t byte, std::uint8_t& value, std::string& error,
                         const char* what) {
    const bool bHigh = (byte & kSimChannelBBit) != 0;
    // Channel B's bytes must have the channel bit set and channel A's must have it clear; a
    // mismatch is an error, not a change of channel.
    const bool bWantHigh = m_nChannel == 1;
    if (bHigh != bWantHigh) {
        Fail(byte, error,
             std::string("channel ") + SimChannelName(m_nChannel) + ": " + what + " byte " +
                 Hex(byte) + (bWantHigh ? " without bit 7" : " with bit 7 set"));
        return false;
    }
    value = byte & static_cast<std::uint8_t>(~kSimChannelBBit);
    return true;
}

SimDecoder::EResult SimDecoder::Fail(std::uint8_t byte, std::string& error, std::string text) {
    error = std::move(text);
    m_eExpect = EExpect::Address;
    // An address byte out of place most likely starts the next command.
    if (IsAddress(byte))
        OnAddress(byte, error);
    return EResult::Error;
}

} // namespace steprig
