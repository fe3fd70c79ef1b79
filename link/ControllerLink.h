// The controller protocol: connecting, disconnecting and transmitting one
// move of one actuator, which also advances that actuator's position counter.
// Works on the window's actuator table and the one serial port; reaches the
// operator only through IOperator.
#pragma once

#include "core/Operator.h"
#include "core/PositionRecorder.h"
#include "link/Clock.h"
#include "link/MoveSender.h"
#include "link/SerialPort.h"
#include "link/SleepBlocker.h"
#include "model/ActuatorTable.h"

#include <atomic>

namespace steprig {

class CControllerLink : public IMoveSender {
public:
    // The port's waits run on `clock` too, so that every wait of a move is
    // measured on one clock.
    CControllerLink(CActuatorTable& table, CSerialPort& port, IOperator& op, IClock& clock);
    // Hands the port back to the real clock: the port may outlive the clock.
    ~CControllerLink() override;
    CControllerLink(const CControllerLink&) = delete;
    CControllerLink& operator=(const CControllerLink&) = delete;

    // Called by Connect: opens port `portIndex` and greets both channels.
    // True when connected afterwards; a second call while connected does
    // nothing.
    bool OpenController(int portIndex);
    // Called by Disconnect and EXIT: says goodbye to both channels and closes
    // the port. Always 0.
    int CloseController();
    // Transmits one move and waits until the controller reports it finished.
    // 1 when transmitted, also when a stop ended it early (or for an axis
    // outside 0 ... 3, which sends nothing), 0 when not connected or when the
    // controller stopped answering, in which case the link is disconnected.
    int SendMove(int axis, int delta, int speed) override;
    bool IsConnected() const override { return m_bConnected; }

    // Asks the move that runs to end once its chunk in flight has finished:
    // no further step command goes out, and the motion rule sends no further
    // part or actuator. The counter keeps the steps sent; the connection
    // stays. Meant for a signal handler or another thread.
    void RequestStop() { m_bStop = true; }
    bool StopRequested() const override { return m_bStop; }
    void ClearStop() override {
        m_bStop = false;
        m_recordFailed = false;
    }
    bool RecordFailed() const override { return m_recordFailed; }
    void EndOnRelease(const JogHold* hold) override { m_hold = hold; }

    // Attaches the record told of every chunk; nullptr detaches it.
    void SetRecorder(IPositionRecorder* recorder) { m_recorder = recorder; }
    // The blocker held during each move; DefaultSleepBlocker() until set,
    // nullptr for none.
    void SetSleepBlocker(ISleepBlocker* blocker) { m_sleep = blocker; }

    bool m_bConnected = false;

private:
    struct Channel {
        unsigned char address;
        unsigned char bit;
    };

    // Each returns false when the line broke and the move has to be dropped.
    bool Transmit(int axis, int delta, int k);
    bool Send(const Channel& ch, unsigned char command);
    bool Send(const Channel& ch, unsigned char command, int argument);
    bool SendBytes(const unsigned char* bytes, int count);
    bool AwaitChunk(const Channel& ch, int steps, int waitMs, int k);
    bool PollStatus(const Channel& ch, double busyUntilMs);
    int ReadAnswer();
    bool LineBroken() const;
    // A stop was asked for, or the jog's hold was released: no further step
    // command goes out.
    bool Halted() const { return StopRequested() || (m_hold && !m_hold->Held()); }
    void Drop();

    CActuatorTable& m_table;
    CSerialPort& m_port;
    IOperator& m_op;
    IClock& m_clock;
    std::atomic<bool> m_bStop{false};
    bool m_recordFailed = false;
    // The entry opened last, which the give-up names.
    int m_portIndex = 0;
    IPositionRecorder* m_recorder = nullptr;
    const JogHold* m_hold = nullptr;
    ISleepBlocker* m_sleep = DefaultSleepBlocker();
};

} // namespace steprig
