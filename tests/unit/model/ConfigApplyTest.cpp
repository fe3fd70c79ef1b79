/*
 * Checks what reaches the program after parsing. ApplyConfig copies accepted entries into an
 * actuator table and the window's panel values, and DescribeRefusals turns the refused lines into
 * one message. Started repeats the window's start order, so each test sees the table after
 * DeriveLimits has run on the applied ranges. An actuator without an accepted entry must keep its
 * DefaultPanel values and the default scale of one step per unit.
 */
#include "model/ConfigFile.h"

#include <gtest/gtest.h>

#include <string>

namespace steprig {

// Defined in namespace steprig beside PanelValues, so gtest's EXPECT_EQ finds it by
// argument-dependent lookup. A mismatch in any single field fails the comparison.
bool operator==(const PanelValues& a, const PanelValues& b) {
    return a.name == b.name && a.minText == b.minText && a.maxText == b.maxText &&
           a.rangeShown == b.rangeShown && a.posText == b.posText && a.percent == b.percent;
}

// Lets gtest print both sides of a failed panel comparison field by field.
std::ostream& operator<<(std::ostream& os, const PanelValues& p) {
    return os << "{" << p.name << ", " << p.minText << ", " << p.maxText << ", " << p.rangeShown
              << ", " << p.posText << ", " << p.percent << "}";
}

namespace {

// The window's start: defaults, the file, then the limits of all four.
struct Started {
    CActuatorTable table;
    PanelValues panels[kActuators];

    // Panels get their defaults before ApplyConfig, so actuators the file leaves out still show
    // default values. DeriveLimits must run after ApplyConfig, or the step limits would stay those
    // of the default range.
    explicit Started(const std::string& text) {
        for (int k = 0; k < kActuators; ++k)
            panels[k] = DefaultPanel(k);
        ApplyConfig(ParseConfigText(text), table, panels);
        table.DeriveLimits();
    }
};

struct PanelCase {
    const char* label;
    std::string line;
    PanelValues panel;
    int pos, minStep, maxStep, backlash;
};

std::ostream& operator<<(std::ostream& os, const PanelCase& c) {
    return os << c.label;
}

class AppliedPanel : public testing::TestWithParam<PanelCase> {};

// The entry's home step also becomes the starting position, so m_nHome and m_nPos are both checked
// against pos.
TEST_P(AppliedPanel, ShowsTheEntry) {
    const PanelCase& c = GetParam();
    Started s(c.line);
    EXPECT_EQ(s.panels[0], c.panel);
    EXPECT_STREQ(s.table.m_szName[0], c.panel.name.c_str());
    EXPECT_EQ(s.table.m_nRange[0], c.panel.rangeShown);
    EXPECT_EQ(s.table.m_nHome[0], c.pos);
    EXPECT_EQ(s.table.m_nPos[0], c.pos);
    EXPECT_EQ(s.table.m_nMinStep[0], c.minStep);
    EXPECT_EQ(s.table.m_nMaxStep[0], c.maxStep);
    EXPECT_EQ(s.table.m_nBacklash[0], c.backlash);
}

// Worked numbers: -25 to 25 over 50000 steps is 1000 steps per unit, so home 500 shows 0.5mm at 51
// percent. 0 to 360 over 36000 steps is 100 per unit, so 18000 shows 180 at 50 percent, and its
// backlash of -250 is held at -100. 0 to 10 over 100 steps puts home -50 at -5um and -50 percent,
// shown as it is.
INSTANTIATE_TEST_SUITE_P(Table, AppliedPanel,
                         testing::Values(PanelCase{"example",
                                                   "1.pos:\"X stage\";-25;25;\"mm\";50000;0;20",
                                                   {"X stage", "-25mm", "25mm", 50000, "0mm", 50},
                                                   0,
                                                   -25000,
                                                   25000,
                                                   20},
                                         PanelCase{"home 500",
                                                   "1.pos:\"X stage\";-25;25;\"mm\";50000;500;20",
                                                   {"X stage", "-25mm", "25mm", 50000, "0.5mm", 51},
                                                   500,
                                                   -25000,
                                                   25000,
                                                   20},
                                         PanelCase{"no unit, range off zero",
                                                   "1.pos:\"Rot\";0;360;\"\";36000;18000;-250",
                                                   {"Rot", "0", "360", 36000, "180", 50},
                                                   18000,
                                                   0,
                                                   36000,
                                                   -100},
                                         PanelCase{"home outside the range",
                                                   "1.pos:\"Z\";0;10;\"um\";100;-50;0",
                                                   {"Z", "0um", "10um", 100, "-5um", -50},
                                                   -50,
                                                   0,
                                                   100,
                                                   0}));

TEST(ApplyConfig, UnconfiguredActuatorsKeepTheDefaults) {
    // Actuator 1 is refused first and supplied later; 2 is refused; 3 and 4
    // therefore stay unconfigured as well.
    Started s("1.pos:\"X\";5;5;\"mm\";100;7;0\n"
              "1.pos:\"X stage\";-25;25;\"mm\";50000;0;20\n"
              "2.pos:\"Y\";0;10;\"mm\";0;3;0\n"
              "3.pos:\"Z\";0;10;\"mm\";100;3;0\n");
    EXPECT_EQ(s.panels[0].name, "X stage");
    for (int k = 1; k < kActuators; ++k) {
        EXPECT_EQ(s.panels[k], DefaultPanel(k)) << k;
        EXPECT_EQ(s.table.m_nPos[k], 0) << k;
        EXPECT_EQ(s.table.m_nMinStep[k], -10000) << k;
        EXPECT_EQ(s.table.m_nMaxStep[k], 10000) << k;
        // One unit still maps to one step, so no refused line changed the scale of these
        // actuators.
        EXPECT_EQ(s.table.StepsFromUnits(1.0, k), 1) << k;
    }
    // An unconfigured actuator keeps its number as its name in the table too, not only in the
    // panel.
    EXPECT_STREQ(s.table.m_szName[1], "2.");
}

TEST(DefaultPanel, IsTheWindowDefault) {
    EXPECT_EQ(DefaultPanel(0), (PanelValues{"1.", "-10000", "10000", 20000, "0", 50}));
    EXPECT_EQ(DefaultPanel(3).name, "4.");
}

TEST(DescribeRefusals, NamesEachLineAndTheOutcome) {
    struct {
        const char* text;
        const char* message;
    } rows[] = {
        {"1.pos:\"X stage\";-25;25;\"mm\";50000;0;20\n# no refusals\n", ""},
        {"1.pos:\"X\";5;5;\"mm\";100;0;0\n",
         "Some lines of config.txt were not used:\n"
         "line 1, actuator 1: the range ends are equal\n"
         "Actuators #1 to #4 run on the default scale of one step per unit."},
        {"1.pos:\"X\";0;5;\"mm\";0;0;0\n1.pos:\"X\";0;5;\"mm\";10;0;0\n"
         "2.pos:\"Y\" 0 5 mm 10 0 0\n",
         "Some lines of config.txt were not used:\n"
         "line 1, actuator 1: the step count is 0\n"
         "line 3, actuator 2: a semicolon is missing\n"
         "Actuators #2 to #4 run on the default scale of one step per unit."},
        {"1.pos:\"A\";0;5;\"\";10;0;0\n2.pos:\"B\";0;5;\"\";10;0;0\n3.pos:\"C\";0;5;\"\";10;0;0\n"
         "4.pos:\"D\";0;nan;\"\";10;0;0\n",
         "Some lines of config.txt were not used:\n"
         "line 4, actuator 4: a range end is not a finite number\n"
         "Actuator #4 runs on the default scale of one step per unit."},
        {"1.pos:X;0;5;\"\";10;0;0\n1.pos:\"A\";0;5;\"\";10;0;0\n",
         "Some lines of config.txt were not used:\n"
         "line 1, actuator 1: a double quote is missing\n"
         "Later lines supplied these actuators."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DescribeRefusals(ParseConfigText(r.text)), r.message) << r.text;
}

} // namespace
} // namespace steprig
