#include "app/LoginSleepBlocker.h"

#include <QDBusMessage>
#include <QVariant>

namespace steprig {

namespace {

// A login manager answers at once; one that does not is taken as absent.
constexpr int kReplyTimeoutMs = 1000;

} // namespace

CLoginSleepBlocker::CLoginSleepBlocker(const QDBusConnection& bus) : m_bus(bus) {}

void CLoginSleepBlocker::Hold() {
    if (m_bUnavailable || m_lock.isValid())
        return;
    if (!m_bus.isConnected()) {
        m_bUnavailable = true;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // What, who, why, mode: sleep is held off for as long as the lock lives.
    call << QStringLiteral("sleep") << QStringLiteral("Steprig")
         << QStringLiteral("A move of the actuators is running") << QStringLiteral("block");
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kReplyTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
        m_lock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().at(0));
    if (!m_lock.isValid())
        m_bUnavailable = true;
}

// The last copy of the descriptor closes it, which ends the inhibitor.
void CLoginSleepBlocker::Release() {
    m_lock = QDBusUnixFileDescriptor();
}

} // namespace steprig
