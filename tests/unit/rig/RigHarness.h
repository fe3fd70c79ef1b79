// A rig as each front end holds it, against the real steprig-sim, and what
// every front end reports of it: the rig's own record (the window and the
// scripts it serves), a status through the command runner (steprig-cmd alone
// and served), the files as "rigs" reads them, and a start anew (the next
// program). The truth is the simulator's motors plus where they stood when
// the simulator that counts them began.
#pragma once

#include "FakeOperator.h"
#include "SimRunner.h"
#include "TempFolder.h"
#include "files/DurableFiles.h"
#include "rig/Rig.h"
#include "script/CommandRunner.h"
#include "script/ScriptOperator.h"

#include <memory>
#include <string>
#include <vector>

namespace steprig::test {

// A disk that fails every write while `failWith` is set.
class SwitchedDisk : public DurableFile {
public:
    FileResult Replace(const std::string& path, const std::string& bytes) override {
        return failWith.empty() ? DurableFile::Replace(path, bytes) : FileResult::Failed(failWith);
    }
    FileResult Append(const std::string& bytes) override {
        return failWith.empty() ? DurableFile::Append(bytes) : FileResult::Failed(failWith);
    }
    std::string failWith;
};

// What one front end says of one actuator.
struct Claim {
    std::string who;
    int actuator = 0;
    bool certain = false;
    int steps = 0;
    bool rangeKnown = false;
    int lo = 0;
    int hi = 0;
};

// The claims that are false for `truth`: a certain position other than the
// truth, or a range without it; "" when none is.
std::string FalseClaims(const std::vector<Claim>& claims, const int truth[kActuators]);

// The claims of a rig's own record.
std::vector<Claim> RecordClaims(const Rig& rig, const std::string& who);
// The claims of a status through the command runner, with its exit code.
std::vector<Claim> StatusClaims(Rig& rig, ScriptOperator& op, int* exitCode,
                                std::string* err = nullptr);
// The claims "rigs" makes from the files of `folder` alone.
std::vector<Claim> FileClaims(const std::string& folder);

// One program on the rig: the window (Ask, its operator answering with
// `answer`) or steprig-cmd (Refuse).
struct Program {
    // The window's questions go to `asker` when given.
    Program(const CActuatorTable& table, Rig::Doubts how, SwitchedDisk* disk = nullptr,
            IOperator* asker = nullptr)
        : how(how), rig(port, OperatorFor(how, asker), RealClock(), disk) {
        rig.m_table = table;
    }
    bool Start(const std::string& folder) { return rig.Start(folder, how); }
    // A script's request through the command runner.
    CommandResult Run(const Command& cmd, bool accept = false);

    IOperator& OperatorFor(Rig::Doubts h, IOperator* asker) {
        if (h == Rig::Doubts::Refuse)
            return script;
        return asker ? *asker : window;
    }

    Rig::Doubts how;
    CSerialPort port;
    FakeOperator window;
    ScriptOperator script;
    Rig rig;
};

// A table of four actuators of 0 ... 100 mm, 100000 steps, homes at 0, no
// backlash.
CActuatorTable WideTable();

// A move of `steps` of actuator k (0 ... 3).
Command MoveCommand(int k, int steps);
Command VerbCommand(Verb verb);

// The simulator's motors as numbers.
void SimMotors(const SimRunner& sim, int out[kActuators]);

} // namespace steprig::test
