// The base of the window test classes that give each test function a fresh
// WindowSession: Qt Test calls init() and cleanup() around every function
// and finds them here.
#pragma once

#include "WindowSession.h"

#include <QObject>

#include <memory>

namespace steprig::test {

class WindowTestClass : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<WindowSession> m_s;

private slots:
    void init() { m_s = std::make_unique<WindowSession>(); }
    void cleanup() { m_s.reset(); }
};

} // namespace steprig::test
