// The "config.txt" reader: one line per actuator, in the order 1 to 4,
//   k.pos:"NAME";MIN;MAX;"UNIT";STEPS;HOME;BACKLASH
// with the fields found from the right end of the line, so that NAME and UNIT
// may hold semicolons. A tagged line that would break the conversions is
// refused and reported; the actuator then keeps its defaults unless a later
// line with the same tag supplies the entry.
#pragma once

#include "model/ActuatorTable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace steprig {

// Each read takes at most this many characters; a longer line arrives in
// pieces, each taken as a line of its own.
constexpr int kConfigReadSize = 250;

struct ConfigEntry {
    std::string name, unit;
    double min = 0;
    double max = 0;
    int steps = 0;
    int home = 0;
    int backlash = 0;
};

// A tagged line that was not used: its 1-based line number (counted in pieces
// of at most kConfigReadSize - 1 characters), its actuator number 1 ... 4 and
// why it was refused.
struct ConfigRefusal {
    int line;
    int tag;
    std::string reason;
};

struct ConfigFile {
    int count = 0;
    ConfigEntry entries[kActuators];
    std::vector<ConfigRefusal> refused;
};

// Reads entries from an open file until its end or four accepted entries.
// A UTF-8 byte-order mark is skipped; UTF-16 with its mark (either byte
// order, as Notepad saves "Unicode") is read as its text.
ConfigFile ParseConfig(std::FILE* f);
// The same for the file's bytes held in memory.
ConfigFile ParseConfigText(const std::string& bytes);
// Opens, reads and closes the file; a file that cannot be opened gives no
// entries and no refusals.
ConfigFile ReadConfigFile(const char* path = "config.txt");

// The values the window shows in one actuator's panel.
struct PanelValues {
    std::string name, minText, maxText;
    int rangeShown = 0;
    std::string posText;
    int percent = 0;
};

// The window's own defaults for actuator k (index 0 ... 3).
PanelValues DefaultPanel(int k);

// Writes each accepted entry k into the table, puts actuator k at its home and
// fills its panel values. Step limits are left to the caller, who derives them
// for all four actuators afterwards.
void ApplyConfig(const ConfigFile& cfg, CActuatorTable& table, PanelValues panels[kActuators]);

// The message shown at start when tagged lines were refused; empty when none.
std::string DescribeRefusals(const ConfigFile& cfg);

} // namespace steprig
