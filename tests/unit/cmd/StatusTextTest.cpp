// The status output: the text lines and the JSON object.

#include "script/StatusText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace steprig {
namespace {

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
    EXPECT_EQ(text.substr(0, text.find('\n')), "1\tX \"stage\"\\1\t100\t0.1\tmm\t-25000\t25000\t0");
    EXPECT_NE(text.find("\n2\t2.\t-7\t-7\t\t-10000\t10000\t0\n"), std::string::npos) << text;
}

TEST(StatusText, JsonEscapesAndCarriesTheResult) {
    const std::string json = StatusJson(Table(), true, "done");
    EXPECT_EQ(json.rfind("{\"actuators\":[{\"actuator\":1,\"name\":\"X \\\"stage\\\"\\\\1\","
                         "\"steps\":100,\"units\":0.1,\"unit\":\"mm\",\"min\":-25000,"
                         "\"max\":25000,\"home\":0,\"per_step\":0.001},",
                         0),
              0u)
        << json;
    EXPECT_NE(json.find("],\"certain\":true,\"result\":\"done\"}\n"), std::string::npos);
    EXPECT_NE(StatusJson(Table(), false, "").find("],\"certain\":false}\n"), std::string::npos);
    EXPECT_EQ(JsonString("a\nb\x01"), "\"a\\u000ab\\u0001\"");
}

} // namespace
} // namespace steprig
