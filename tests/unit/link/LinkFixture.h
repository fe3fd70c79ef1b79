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
#include <string>
#include <vector>

namespace steprig::test {

// The give-up names the peer's port, whose number differs from platform to
// platform: PortFolded() writes it as "COM?".
constexpr char kNoAnswerText[] = "The controller on COM? does not answer.\nThe move was stopped; "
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

    // `events` with the peer's port name, "COM<n>", as "COM?".
    std::vector<std::string> PortFolded(std::vector<std::string> events) const {
        const std::string name = "COM" + std::to_string(m_peer->PortIndex() + 1) + " ";
        for (std::string& e : events)
            for (std::size_t at = e.find(name); at != std::string::npos; at = e.find(name))
                e.replace(at, name.size(), "COM? ");
        return events;
    }

    FakeClock m_clock;
    FakeOperator m_op;
    CActuatorTable m_table;
    CSerialPort m_port;
    CControllerLink m_link{m_table, m_port, m_op, m_clock};
    std::unique_ptr<RecordingPeer> m_peer;
};

} // namespace steprig::test
