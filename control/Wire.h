// The control endpoint's wire format: one request per connection, one answer
// back, both line-based and versioned so that a client and a server of
// different releases tell each other plainly instead of misreading.
//
// A request, every line ending in LF:
//     steprig-control 1
//     folder /home/ana/scan        the client's working folder (absolute)
//     option --json                zero or more: the words before the command
//     command move
//     arg 1                        zero or more: the command's own words
//     arg -250
//     end
// An answer:
//     steprig-control 1
//     exit 0
//     out 12                       byte count, LF, that many bytes, LF
//     ...
//     err 0
//
//     end
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace steprig {

constexpr int kControlVersion = 1;
// A request is a command line and a folder; anything longer is not one.
constexpr std::size_t kMaxRequestBytes = 4096;
constexpr std::size_t kMaxRequestWords = 32;
// Bounds what a client buffers from a server that misbehaves.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;

// Exit codes an answer carries, the same as steprig-cmd's own.
constexpr int kAnswerDone = 0;
constexpr int kAnswerBadRequest = 1;
constexpr int kAnswerBusy = 5;

struct ControlRequest {
    std::string folder;
    std::vector<std::string> options;
    std::string command;
    std::vector<std::string> args;
};

struct ControlAnswer {
    int exitCode = kAnswerDone;
    std::string out;
    std::string err;
};

std::string EncodeRequest(const ControlRequest& request);

struct RequestParse {
    enum class State { kIncomplete, kDone, kBad };
    State state = State::kIncomplete;
    ControlRequest request; // when kDone
    std::string error;      // when kBad: what is wrong, one line
};

// Reads the bytes received so far. kIncomplete while a well-formed start has
// not reached its end line; kBad as soon as anything is wrong, the length
// bound included, so a server stops reading at once.
RequestParse ParseRequest(std::string_view bytes);

std::string EncodeAnswer(const ControlAnswer& answer);

// Reads a whole answer (the server closes after it). False with the reason
// in error when the bytes are not one.
bool ParseAnswer(std::string_view bytes, ControlAnswer& answer, std::string& error);

// The answer a malformed request gets.
ControlAnswer BadRequestAnswer(const std::string& error);

} // namespace steprig
