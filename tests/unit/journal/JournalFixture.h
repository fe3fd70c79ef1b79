// The journal tests' folder, table and sessions, and a rig started on them.
#pragma once

#include "FakeClock.h"
#include "FakeOperator.h"
#include "TempFolder.h"
#include "files/DurableFiles.h"
#include "journal/PositionJournal.h"
#include "rig/Rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace steprig::test {

inline void RemoveTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::u8path(path), error);
}

// A disk that fails every write with `failWith` once it is set, or once
// `writesLeft` writes have gone through.
class FailingDisk : public DurableFile {
public:
    FileResult Replace(const std::string& path, const std::string& bytes) override {
        return Fails() ? FileResult::Failed(failWith) : DurableFile::Replace(path, bytes);
    }
    FileResult Append(const std::string& bytes) override {
        return Fails() ? FileResult::Failed(failWith) : DurableFile::Append(bytes);
    }
    std::string failWith;
    int writesLeft = -1; // -1: no count

private:
    bool Fails() {
        if (writesLeft == 0 && failWith.empty())
            failWith = "positions.journal: No space left on device";
        if (writesLeft > 0)
            --writesLeft;
        return !failWith.empty();
    }
};

// A disk whose writes land but are reported failed from the `failFrom`th
// on (counted from 0), as when the folder's sync fails after the rename or
// a record's sync fails after its bytes went in.
class LandingDisk : public DurableFile {
public:
    FileResult Replace(const std::string& path, const std::string& bytes) override {
        return Landed(DurableFile::Replace(path, bytes));
    }
    FileResult Append(const std::string& bytes) override {
        return Landed(DurableFile::Append(bytes));
    }
    int failFrom = -1; // -1: never

private:
    FileResult Landed(const FileResult& r) {
        const bool fails = failFrom >= 0 && writes_++ >= failFrom;
        return fails && r.ok ? FileResult::Failed("positions.journal: Input/output error") : r;
    }
    int writes_ = 0;
};

// A rig on `table`'s values, as a front end starts it.
struct StartRig {
    StartRig(const CActuatorTable& table, IOperator& op) : rig(port, op, clock) {
        rig.m_table = table;
    }
    CSerialPort port;
    FakeClock clock;
    Rig rig;
};

class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kActuators; ++i) {
            m_table.m_nHome[i] = 10 * i;
            m_table.m_nPos[i] = 10 * i;
        }
    }

    std::string Folder() const { return m_dir.Path("Steprig"); }
    JournalRead ReadBack() const {
        return ReadJournal(ReadBytes(InFolder(Folder(), PositionJournal::kJournalName)));
    }
    // A session that ends with actuator `axis` moved from its home to `to`
    // in chunks of 100 steps, the last chunk in flight when `cut`.
    void Session(int axis, int to, bool cut) {
        PositionJournal j(m_table, m_op);
        ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
        j.Adopt(m_table.m_nPos);
        int p = m_table.m_nPos[axis];
        while (p != to) {
            const int next = to > p ? std::min(p + 100, to) : std::max(p - 100, to);
            j.ChunkInFlight(axis, p, next);
            if (cut && next == to)
                return;
            j.ChunkDone(axis, next);
            p = next;
        }
    }

    TempFolder m_dir;
    CActuatorTable m_table;
    FakeOperator m_op;
};

} // namespace steprig::test
