/*
 * Table-driven tests push byte streams one byte at a time through a single SimDecoder and compare
 * the resulting event list with each case's expectation. Decode turns every Command result into
 * channel name, command name and, for speed and step only, the argument, and every Error into "! "
 * plus the description, so one ordered list holds both. The parameterised test checks the count
 * first, then matches error events by substring and command events exactly. Most malformed cases
 * end with a good command, which shows the decoder takes up clean input again after a bad byte.
 */
#include "sim/SimDecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace steprig {
namespace {

// Linear scan of kSimCommandBytes; a command with no entry yields "?", which turns up as a
// mismatched event string in the test.
const char* CommandName(ESimCommand command) {
    for (const SimCommandByte& entry : kSimCommandBytes) {
        if (entry.eCommand == command)
            return entry.pszName;
    }
    return "?";
}

// Every finished command as "A step 5", every error as "! <description>".
std::vector<std::string> Decode(const std::vector<int>& bytes) {
    // One decoder serves the whole stream, so whatever a broken command leaves behind carries into
    // the next byte, which the recovery cases depend on.
    SimDecoder decoder;
    std::vector<std::string> events;
    for (int byte : bytes) {
        // Fresh for each byte, so a Pending result leaves nothing from an earlier command to be
        // read.
        SimCommand command;
        std::string error;
        switch (decoder.Feed(static_cast<std::uint8_t>(byte), command, error)) {
        case SimDecoder::EResult::Pending:
            break;
        case SimDecoder::EResult::Error:
            events.push_back("! " + error);
            break;
        case SimDecoder::EResult::Command: {
            std::string text =
                std::string(SimChannelName(command.nChannel)) + " " + CommandName(command.eCommand);
            // Only speed and step carry an argument; for the other commands nArgument is left out
            // of the text.
            if (command.eCommand == ESimCommand::Speed || command.eCommand == ESimCommand::Step)
                text += " " + std::to_string(command.nArgument);
            events.push_back(text);
            break;
        }
        }
    }
    return events;
}

struct DecodeCase {
    const char* name;
    std::vector<int> bytes;
    // Errors match when the description contains the text after "! ".
    std::vector<std::string> events;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class SimDecoderTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(SimDecoderTest, DecodesCommandsAndNamesErrors) {
    const DecodeCase& c = GetParam();
    const std::vector<std::string> events = Decode(c.bytes);
    // ASSERT stops the test before indexing when the sizes differ, and prints the actual events.
    ASSERT_EQ(events.size(), c.events.size()) << testing::PrintToString(events);
    for (size_t i = 0; i < events.size(); ++i) {
        // rfind with position 0 is a starts-with test for an expected error.
        if (c.events[i].rfind("! ", 0) == 0) {
            EXPECT_EQ(events[i].rfind("! ", 0), 0u) << events[i];
            // substr(2) drops the "! ", and the rest must occur anywhere in the actual
            // description.
            EXPECT_NE(events[i].find(c.events[i].substr(2)), std::string::npos) << events[i];
        } else {
            EXPECT_EQ(events[i], c.events[i]);
        }
    }
}

// Each row lists input bytes and the events they must produce, in order; a row may give fewer
// events than commands because errors replace them.
const DecodeCase kDecodeCases[] = {
    {"MoveOnChannelA",
     {0x40, 0x6D, 0x40, 0x44, 0x40, 0x56, 0x04, 0x40, 0x73, 0x64, 0x40, 0x53},
     {"A select first motor", "A direction up", "A speed 4", "A step 100", "A status"}},
    {"MoveOnChannelB",
     {0xC0, 0xED, 0xC0, 0xE4, 0xC0, 0xD6, 0x83, 0xC0, 0xF3, 0x85, 0xC0, 0xD3},
     {"B select first motor", "B direction down", "B speed 3", "B step 5", "B status"}},
    {"RemainingCommands",
     {0x40, 0x52, 0xC0, 0xD2, 0x40, 0x4D, 0xC0, 0xCD, 0x40, 0x72, 0xC0, 0xF2},
     {"A connect", "B connect", "A select second motor", "B select second motor", "A disconnect",
      "B disconnect"}},
    {"ArgumentsLikeAddressBytes",
     {0x40, 0x56, 0x40, 0xC0, 0xD6, 0xC0, 0x40, 0x73, 0x01},
     {"A speed 64", "B speed 64", "A step 1"}},
    {"SpeedCodeLimits",
     {0x40, 0x56, 0x03, 0x40, 0x56, 0x7E, 0x40, 0x56, 0x02, 0xC0, 0xD6, 0xFF},
     {"A speed 3", "A speed 126", "! speed argument 2 out of range",
      "! speed argument 127 out of range"}},
    {"StepCountOutOfRange",
     {0x40, 0x73, 0x00, 0xC0, 0xF3, 0xE5, 0x40, 0x53},
     {"! step argument 0 out of range", "! step argument 101 out of range", "A status"}},
    {"MissingAddressByte",
     {0x53, 0x73, 0x40, 0x53},
     {"! missing address", "! missing address", "A status"}},
    {"NoCommand",
     {0x40, 0x58, 0xC0, 0xC1, 0xC0, 0xD3},
     {"! 0x58 is no command", "! 0xC1 is no command", "B status"}},
    {"ChannelBByteWithoutBit7", {0xC0, 0x53, 0x40, 0x53}, {"! without bit 7", "A status"}},
    {"ChannelAByteWithBit7", {0x40, 0xD3, 0x40, 0x53}, {"! with bit 7 set", "A status"}},
    {"AddressStartsNewCommand",
     {0x40, 0x40, 0x53, 0x40, 0xC0, 0xD3},
     {"! without a command", "A status", "! without a command", "B status"}},
    {"ChannelBArgumentWithoutBit7", {0xC0, 0xF3, 0x40, 0x53}, {"! without bit 7", "A status"}},
};

// The case name becomes the test name suffix, so names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Table, SimDecoderTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig
