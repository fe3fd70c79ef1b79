// The controller link on a real port, with a recording peer on the far end
// of a test pty and fake time.
#pragma once

#include "FakeClock.h"
#include "FakeOperator.h"
#include "RecordingPeer.h"
#include "link/ControllerLink.h"
#include "link/PortNames.h"

#include <gtest/gtest.h>
#include <memory>

namespace steprig::test {

constexpr char kNoAnswerText[] = "The controller on COM1 does not answer.\nThe move was stopped; "
                                 "the positions shown may be off.";

class LinkFixture : public ::testing::Test {
protected:
    void TearDown() override { ClearPortDevices(); }

    // Starts the peer with `script`, connects and forgets the connect bytes.
    void Connect(PeerScript script = {}) {
        m_peer = std::make_unique<RecordingPeer>(std::move(script));
        ASSERT_TRUE(m_link.OpenController(m_peer->PortIndex()));
        m_peer->Received(4);
        m_peer->Forget();
        m_clock.m_sleeps.clear();
    }

    FakeClock m_clock;
    FakeOperator m_op;
    CActuatorTable m_table;
    CSerialPort m_port;
    CControllerLink m_link{m_table, m_port, m_op, m_clock};
    std::unique_ptr<RecordingPeer> m_peer;
};

} // namespace steprig::test
