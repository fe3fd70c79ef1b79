// Window tests on the offscreen platform. Every test runs in a folder of its
// own that is both its working directory and its settings folder.

#include "GuiTests.h"

#include <QApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

namespace steprig::test {

QString MovesText(const std::vector<SeenMove>& moves) {
    QStringList parts;
    for (const SeenMove& m : moves)
        parts << QStringLiteral("%1:%2").arg(m.axis).arg(m.steps);
    return parts.join(QLatin1Char(' '));
}

} // namespace steprig::test

int main(int argc, char** argv) {
    // Nothing may reach the user's own settings, not even before a test has
    // pointed the store at its folder.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    using namespace steprig::test;
    int failed = 0;
    failed += RunFieldTests(argc, argv);
    failed += RunStartupTests(argc, argv);
    failed += RunCommandTests(argc, argv);
    failed += RunPositionFileTests(argc, argv);
    failed += RunFileDialogTests(argc, argv);
    failed += RunStopTests(argc, argv);
    failed += RunPortListTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
