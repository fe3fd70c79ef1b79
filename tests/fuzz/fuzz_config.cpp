// Feeds arbitrary bytes to the config.txt reader, applies what it accepts and
// checks that every accepted entry keeps the conversions defined.
#include "model/ConfigFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace steprig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ConfigFile cfg = ParseConfigText(text);
    // The reader must report between 0 and kActuators entries; abort makes the fuzzer keep the
    // input that broke a rule.
    if (cfg.count < 0 || cfg.count > kActuators)
        std::abort();
    for (int k = 0; k < cfg.count; ++k) {
        const ConfigEntry& e = cfg.entries[k];
        // Every entry the reader accepts must have finite and distinct min and max, nonzero steps
        // and a backlash within -100 to 100.
        if (!std::isfinite(e.min) || !std::isfinite(e.max) || e.min == e.max || e.steps == 0)
            std::abort();
        if (e.backlash < -100 || e.backlash > 100)
            std::abort();
    }

    CActuatorTable table;
    PanelValues panels[kActuators];
    for (int k = 0; k < kActuators; ++k)
        panels[k] = DefaultPanel(k);
    // The accepted entries go over the default panels, and the limits are derived before the
    // conversions below use them, at both limits and at the position of each actuator.
    ApplyConfig(cfg, table, panels);
    table.DeriveLimits();
    for (int k = 0; k < kActuators; ++k) {
        (void)table.PercentFromSteps(table.m_nMaxStep[k], k);
        (void)table.PercentFromSteps(table.m_nMinStep[k], k);
        (void)FormatUnits(table.UnitsFromSteps(table.m_nPos[k], k), table.m_szUnit[k]);
    }
    (void)DescribeRefusals(cfg);
    return 0;
}
