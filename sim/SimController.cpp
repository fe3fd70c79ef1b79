/*
 * Feeds each received byte to the decoder and, when a whole command arrives, updates per-channel
 * state or queues motor steps. It appends answers and injected faults to the caller's transmit
 * buffer. Counters and a bounded list of error texts record what was seen.
 */
#include "sim/SimController.h"

namespace steprig {

SimController::SimController(const SimFaults& faults) : m_faults(faults) {}

bool SimController::Feed(std::uint8_t byte, std::vector<std::uint8_t>& tx) {
    ++m_counters.nBytesRx;
    // With the echo fault, each received byte goes back first, ahead of any answer it produces.
    if (m_faults.bEcho) {
        tx.push_back(byte);
        ++m_counters.nBytesTx;
    }
    SimCommand command;
    std::string error;
    switch (m_decoder.Feed(byte, command, error)) {
    case SimDecoder::EResult::Pending:
        return false;
    case SimDecoder::EResult::Error:
        AddError(std::move(error));
        return true;
    case SimDecoder::EResult::Command: {
        const size_t before = tx.size();
        Execute(command, tx);
        // Only the bytes Execute appended are counted; earlier bytes in tx were already counted or
        // belong to the caller.
        m_counters.nBytesTx += static_cast<long>(tx.size() - before);
        return true;
    }
    }
    return false;
}

void SimController::Execute(const SimCommand& command, std::vector<std::uint8_t>& tx) {
    const int ch = command.nChannel;
    switch (command.eCommand) {
    case ESimCommand::Connect:
        ++m_counters.nConnect;
        m_bConnected[ch] = true;
        break;
    case ESimCommand::Disconnect:
        ++m_counters.nDisconnect;
        m_bConnected[ch] = false;
        break;
    case ESimCommand::SelectFirst:
    case ESimCommand::SelectSecond:
        ++m_counters.nSelect;
        m_nSelected[ch] = command.eCommand == ESimCommand::SelectFirst ? 0 : 1;
        break;
    case ESimCommand::DirectionUp:
    case ESimCommand::DirectionDown:
        ++m_counters.nDirection;
        m_nDirection[ch] = command.eCommand == ESimCommand::DirectionUp ? 1 : -1;
        break;
    case ESimCommand::Speed:
        ++m_counters.nSpeed;
        m_nSpeed[ch] = command.nArgument;
        break;
    case ESimCommand::Step:
        ++m_counters.nSteps;
        if (m_motors.Moving(ch))
            ++m_counters.nStepsWhileMoving;
        // Each channel drives two motors, so channel B's second motor is index 1 * 2 + 1 = 3.
        m_motors.Queue(ch * 2 + m_nSelected[ch], m_nDirection[ch], command.nArgument, m_nSpeed[ch]);
        break;
    case ESimCommand::Status:
        AnswerStatus(ch, tx);
        return;
    }
    if (m_faults.bGarbage)
        tx.push_back(Garbage());
}

void SimController::AnswerStatus(int channel, std::vector<std::uint8_t>& tx) {
    // The query is counted before either silence fault, so nBusy counts every status query,
    // answered or not.
    const long query = ++m_counters.nStatus;
    if (m_faults.bNeverAnswer)
        return;
    if (m_faults.nStopAfter >= 0 && m_nAnswered >= m_faults.nStopAfter)
        return;
    ++m_nAnswered;
    if (m_faults.bGarbage)
        tx.push_back(Garbage());
    // When nBusy is below zero, every answer is busy (1). Otherwise the first nBusy queries answer
    // 1: with nBusy = 2, queries 1 and 2 say busy and query 3 reports the motor.
    if (m_faults.nBusy < 0 || query <= m_faults.nBusy)
        tx.push_back(1);
    else
        tx.push_back(m_motors.Moving(channel) ? 1 : 0);
}

void SimController::AddError(std::string text) {
    ++m_counters.nErrors;
    m_errors.push_back(std::move(text));
    // Only the kSimKeptErrors most recent texts stay, while nErrors still counts all of them.
    if (m_errors.size() > static_cast<size_t>(kSimKeptErrors))
        m_errors.pop_front();
}

std::uint8_t SimController::Garbage() {
    // The result is always 1 ... 255, never the 0 that a status answer sends for a stopped motor.
    return static_cast<std::uint8_t>(1 + m_random() % 255);
}

} // namespace steprig
