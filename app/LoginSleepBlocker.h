// The login manager's sleep inhibitor on the system bus, held during each
// move: the manager keeps the system awake while the inhibitor's file
// descriptor is open. Where there is no bus or no login manager on it, it
// does nothing, and after the first refusal it asks no more.
#pragma once

#include "link/SleepBlocker.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

namespace steprig {

class CLoginSleepBlocker : public ISleepBlocker {
public:
    explicit CLoginSleepBlocker(const QDBusConnection& bus = QDBusConnection::systemBus());

    void Hold() override;
    void Release() override;
    // Whether an inhibitor is held now.
    bool Holding() const { return m_lock.isValid(); }

private:
    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_lock;
    bool m_bUnavailable = false;
};

} // namespace steprig
