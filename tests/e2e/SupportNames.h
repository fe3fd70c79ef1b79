// The test support's child-process runner, monotonic clock and hex text, by
// their short names in the end-to-end tests.
#pragma once

#include "ChildProcess.h"
#include "HexBytes.h"

namespace steprig::e2e {

using test::ChildProcess;
using test::EnvChanges;
using test::Hex;
using test::NowMs;
using test::RunTool;
using test::SleepMs;
using test::ToolResult;

} // namespace steprig::e2e
