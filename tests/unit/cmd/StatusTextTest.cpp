// The status output: the text lines and the JSON object.

#include "script/StatusText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace steprig {
namespace {

// Only actuator 1 is filled in, with a quote and a backslash in its name to test escaping. After
// DeriveLimits, its -25 to 25 mm over 50000 steps shows as limits -25000 and 25000 and 0.001 per
// step, so 100 steps read 0.1 units. Actuator 2 keeps its defaults.
CActuatorTable Table() {
    CActuatorTable t;
    std::strcpy(t.m_szName[0], "X \"stage\"\\1");
    std::strcpy(t.m_szUnit[0], "mm");
    t.m_dMin[0] = -25;
    t.m_dMax[0] = 25;
    t.m_nRange[0] = 50000;
    t.m_nHome[0] = 0;
    t.DeriveLimits();
    t.m_nPos[0] = 100;
    t.m_nPos[1] = -7;
    return t;
}

TEST(StatusText, LinesHoldEveryField) {
    const std::string text = StatusLines(Table());
    // Fields are tab-separated: number, raw name, steps, units, unit, min, max, home.
    EXPECT_EQ(text.substr(0, text.find('\n')), "1\tX \"stage\"\\1\t100\t0.1\tmm\t-25000\t25000\t0");
    // Actuator 2 has no unit, so its -7 steps show as -7 units with an empty unit field, and its
    // name is shown as "2.".
    EXPECT_NE(text.find("\n2\t2.\t-7\t-7\t\t-10000\t10000\t0\n"), std::string::npos) << text;
}

TEST(StatusText, JsonEscapesAndCarriesTheResult) {
    const std::string json = StatusJson(Table(), StatusRecord(), "done");
    EXPECT_EQ(json.rfind("{\"actuators\":[{\"actuator\":1,\"name\":\"X \\\"stage\\\"\\\\1\","
                         "\"steps\":100,\"units\":0.1,\"unit\":\"mm\",\"min\":-25000,"
                         "\"max\":25000,\"home\":0,\"per_step\":0.001,\"certain\":true},",
                         0),
              0u)
        << json;
    EXPECT_NE(json.find("],\"certain\":true,\"result\":\"done\",\"doubts\":[],\"moving\":null}\n"),
              std::string::npos)
        << json;
    EXPECT_EQ(JsonString("a\nb\x01"), "\"a\\u000ab\\u0001\"");
}

// "certain" at the end speaks of the actuators that stand still.
TEST(StatusText, JsonCarriesDoubtsAndTheMove) {
    StatusRecord rec;
    // Index 1 is actuator 2: it is uncertain with a known range, so it gets "range":[-7,93].
    // Actuator 3 is uncertain with no range, so it gets null.
    rec.actuator[1].certain = false;
    rec.actuator[1].rangeKnown = true;
    rec.actuator[1].lo = -7;
    rec.actuator[1].hi = 93;
    rec.actuator[2].certain = false;
    rec.doubts = {"a \"chunk\" in flight"};
    // axis is zero-based, so axis 1 appears as "actuator":2 in "moving".
    rec.axis = 1;
    rec.from = -7;
    rec.to = 300;
    rec.chunk = true;
    rec.chunkFrom = -7;
    rec.chunkTo = 93;
    std::string json = StatusJson(Table(), rec, "");
    EXPECT_NE(json.find("\"per_step\":1,\"certain\":false,\"range\":[-7,93]}"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"actuator\":3,"), std::string::npos);
    EXPECT_NE(json.find("\"certain\":false,\"range\":null}"), std::string::npos) << json;
    EXPECT_NE(json.find("],\"certain\":false,\"doubts\":[\"a \\\"chunk\\\" in flight\"],"
                        "\"moving\":{\"actuator\":2,\"from\":-7,\"to\":300,\"chunk\":[-7,93]}}\n"),
              std::string::npos)
        << json;
    // The overall certain becomes true although actuator 2 is still uncertain, because actuator 2
    // is the one moving.
    rec.actuator[2].certain = true;
    rec.chunk = false;
    // The fourth argument adds "journal" between "certain" and "doubts".
    json = StatusJson(Table(), rec, "", "/j");
    EXPECT_NE(json.find("],\"certain\":true,\"journal\":\"/j\",\"doubts\""), std::string::npos)
        << json;
    // With chunk false, the moving object's chunk is null.
    EXPECT_NE(json.find("\"chunk\":null}}\n"), std::string::npos) << json;
}

} // namespace
} // namespace steprig
