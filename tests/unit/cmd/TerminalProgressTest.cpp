// The move's progress line on a terminal: one line, rewritten per chunk,
// gone at the end; nothing at all where it is not shown.
#include "cmd/TerminalProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace steprig {
namespace {

std::string Drawn(bool shown) {
    std::FILE* f = std::tmpfile();
    {
        TerminalProgress line(f, shown);
        line.Span(2, 100, -200);
        line.Progress(2, 0);
        line.Progress(3, 50); // not the actuator that moves
        line.Chunk(1, 0, 400, 400);
    }
    std::rewind(f);
    std::string drawn;
    for (int c; (c = std::fgetc(f)) != EOF;)
        drawn += static_cast<char>(c);
    std::fclose(f);
    return drawn;
}

TEST(TerminalProgress, OneLineRewrittenPerChunkAndClearedAtTheEnd) {
    const std::string drawn = Drawn(true);
    EXPECT_EQ(drawn.find("\ractuator 2: 100 of 300 steps, "), 0u) << drawn;
    EXPECT_NE(drawn.find(" s left\x1b[K\ractuator 1: 400 of 400 steps, 0 s left\x1b[K"),
              std::string::npos)
        << drawn;
    EXPECT_EQ(drawn.find("actuator 3"), std::string::npos);
    EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K");
    EXPECT_EQ(Drawn(false), "");
    EXPECT_EQ(TerminalProgress::Text(4, 0, 100, -1), "actuator 4: 0 of 100 steps");
}

} // namespace
} // namespace steprig
