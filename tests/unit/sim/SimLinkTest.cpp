/*
 * Tests PlaceSimLink and RemoveSimLink in a fresh temporary directory per test, which holds the
 * link path and an existing target file. Placement must replace a dangling symlink, and must
 * refuse both a symlink to an existing file and a regular file, with a message and without
 * touching either. Removal must leave a link alone when it points somewhere other than the given
 * target.
 */
#include "sim/SimLink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace steprig {
namespace {

class SimLinkTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/steprig-simlink-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_link = m_dir + "/COM1";
        m_target = m_dir + "/target";
        // The target must exist so that a link to it counts as live.
        std::ofstream(m_target) << "t";
    }
    void TearDown() override {
        std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string LinkTarget() const {
        char buffer[512];
        // readlink does not null-terminate, so n gives the length; a failed read yields an empty
        // string that never equals m_target.
        const ssize_t n = readlink(m_link.c_str(), buffer, sizeof buffer);
        return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
    }

    std::string m_dir, m_link, m_target;
    std::string m_error;
};

TEST_F(SimLinkTest, PlacesAndRemovesItsLink) {
    ASSERT_TRUE(PlaceSimLink(m_link, m_target, m_error)) << m_error;
    EXPECT_EQ(LinkTarget(), m_target);
    RemoveSimLink(m_link, m_target);
    struct stat info {};
    // lstat looks at the link itself, so even a dangling link left behind would make this call
    // succeed.
    EXPECT_NE(lstat(m_link.c_str(), &info), 0);
}

TEST_F(SimLinkTest, ReplacesAStaleLink) {
    ASSERT_EQ(symlink((m_dir + "/gone").c_str(), m_link.c_str()), 0);
    ASSERT_TRUE(PlaceSimLink(m_link, m_target, m_error)) << m_error;
    EXPECT_EQ(LinkTarget(), m_target);
}

TEST_F(SimLinkTest, LeavesALiveLinkAndRegularFileAlone) {
    ASSERT_EQ(symlink(m_target.c_str(), m_link.c_str()), 0);
    // This target is only a different path; placement must fail before it matters.
    EXPECT_FALSE(PlaceSimLink(m_link, "/dev/pts/99", m_error));
    EXPECT_NE(m_error.find("which exists"), std::string::npos) << m_error;
    EXPECT_EQ(LinkTarget(), m_target);

    ASSERT_EQ(unlink(m_link.c_str()), 0);
    std::ofstream(m_link) << "keep";
    EXPECT_FALSE(PlaceSimLink(m_link, m_target, m_error));
    EXPECT_NE(m_error.find("not a symlink"), std::string::npos) << m_error;
    std::string content;
    std::ifstream(m_link) >> content;
    EXPECT_EQ(content, "keep");
}

TEST_F(SimLinkTest, RemovesOnlyALinkThatIsStillItsOwn) {
    ASSERT_EQ(symlink(m_target.c_str(), m_link.c_str()), 0);
    RemoveSimLink(m_link, "/dev/pts/99");
    EXPECT_EQ(LinkTarget(), m_target);
}

} // namespace
} // namespace steprig
