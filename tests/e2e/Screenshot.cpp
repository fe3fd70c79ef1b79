/*
 * Saves PNG pictures of test windows with ImageMagick's import, named after the running test. They
 * go into a folder taken from the environment or a build-time default.
 */
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace steprig::e2e {

namespace {

constexpr int kImportTimeoutMs = 15000;

std::string ScreenshotFolder() {
    const char* chosen = std::getenv("STEPRIG_SCREENSHOT_DIR");
    // A variable that is set but empty falls back to the default folder.
    if (chosen && *chosen)
        return chosen;
    return std::string(STEPRIG_TEST_OUTPUT_DIR) + "/screenshots";
}

} // namespace

std::string CurrentTestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Called outside any running test, this returns "no-test".
    if (!info)
        return "no-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised names contain '/', which would otherwise make a subfolder.
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

std::string SaveScreenshot(const std::string& display, WindowId w, const std::string& name) {
    const std::string folder = ScreenshotFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/" + name + ".png";
    const ToolResult r =
        RunTool({"/usr/bin/import", "-display", display, "-window", std::to_string(w), path}, {},
                kImportTimeoutMs);
    // Success needs both a zero exit status and the file to exist.
    return r.status == 0 && std::filesystem::exists(path) ? path : std::string();
}

} // namespace steprig::e2e
