/*
 * Checks that the simulator's built-in kExampleTable equals the example table file the build
 * names, when it names one. Also checks that SimulatorOptionProblem refuses options choosing
 * another rig, a port or a table, naming the option in its message, and says nothing for the
 * simulator's own rig name or a speed.
 */
#include "cmd/Simulator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace steprig {
namespace {

#ifdef STEPRIG_EXAMPLE_CONFIG
// The simulator serves the table the package ships as its example.
TEST(Simulator, TableIsThePackagesExample) {
    // Binary mode keeps line endings untranslated, so the comparison with kExampleTable is byte
    // for byte.
    std::ifstream in(STEPRIG_EXAMPLE_CONFIG, std::ios::binary);
    ASSERT_TRUE(in) << STEPRIG_EXAMPLE_CONFIG;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), kExampleTable);
}
#endif

TEST(Simulator, PicksItsOwnRigPortAndTable) {
    struct Row {
        const char* what;
        Options options;
        const char* problem;
    };
    Options rig;
    rig.rigGiven = true;
    rig.rig = "Lab";
    // It copies rig, so rigGiven stays true and only the name differs.
    Options same = rig;
    same.rig = kSimulatorRig;
    Options port;
    port.portIndex = 2;
    Options config;
    config.configGiven = true;
    Options speed;
    speed.speed = 40;
    const Row rows[] = {
        {"another rig", rig, "--rig"},   {"its own rig", same, ""}, {"a port", port, "--port"},
        {"a table", config, "--config"}, {"a speed", speed, ""},
    };
    for (const Row& r : rows) {
        const std::string problem = SimulatorOptionProblem(r.options);
        // An empty problem in a row means no complaint is expected. Otherwise the named option
        // must appear in the message.
        if (*r.problem)
            EXPECT_NE(problem.find(r.problem), std::string::npos) << r.what << ": " << problem;
        else
            EXPECT_EQ(problem, "") << r.what;
    }
}

} // namespace
} // namespace steprig
