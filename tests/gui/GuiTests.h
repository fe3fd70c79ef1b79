// The window test classes: main() runs the one its argument names, or all of
// them one after the other.
#pragma once

#include "ControllerPeer.h"

#include <QString>

#include <vector>

namespace steprig::test {

int RunStartupTests(int argc, char** argv);
int RunCommandTests(int argc, char** argv);
int RunPositionFileTests(int argc, char** argv);
int RunFieldTests(int argc, char** argv);
int RunFileDialogTests(int argc, char** argv);
int RunStopTests(int argc, char** argv);
int RunPortListTests(int argc, char** argv);
int RunJournalStartTests(int argc, char** argv);
int RunLoginSleepTests(int argc, char** argv);
int RunPlacementTests(int argc, char** argv);

// Moves as "axis:steps" separated by spaces, e.g. "0:250 1:0".
QString MovesText(const std::vector<SeenMove>& moves);

} // namespace steprig::test
