// Window tests on the offscreen platform. Every test runs in a folder of its
// own that is both its working directory and its settings folder.

#include "GuiTests.h"

#include <QApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    // Nor the user's position journal.
    QTemporaryDir state;
    setenv("XDG_STATE_HOME", state.path().toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    // One class when its name is the first argument (as ctest runs them, one
    // entry each), otherwise every class in turn.
    using namespace steprig::test;
    struct ClassRun {
        const char* name;
        int (*run)(int, char**);
    };
    const ClassRun classes[] = {
        {"FieldTest", RunFieldTests},           {"StartupTest", RunStartupTests},
        {"CommandTest", RunCommandTests},       {"PositionFileTest", RunPositionFileTests},
        {"FileDialogTest", RunFileDialogTests}, {"StopTest", RunStopTests},
        {"PortListTest", RunPortListTests},     {"JournalStartTest", RunJournalStartTests},
        {"LoginSleepTest", RunLoginSleepTests}, {"PlacementTest", RunPlacementTests},
    };
    // QApplication keeps argc and argv: the classes get a shifted copy.
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    std::vector<char*> args(argv, argv + argc);
    if (only)
        args.erase(args.begin() + 1);
    args.push_back(nullptr);
    const int count = static_cast<int>(args.size()) - 1;
    int failed = 0;
    bool found = false;
    for (const ClassRun& c : classes) {
        if (only && std::strcmp(only, c.name) != 0)
            continue;
        found = true;
        failed += c.run(count, args.data());
    }
    if (!found) {
        std::fprintf(stderr, "no test class %s\n", only);
        return 2;
    }
    return failed == 0 ? 0 : 1;
}
