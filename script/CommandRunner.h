// Runs one parsed steprig-cmd request over a rig and says what came of it:
// the text for standard output and error and the exit code. It holds no
// console or process state of its own, so the same requests can be carried
// out wherever a rig is held.
#pragma once

#include "core/Speed.h"
#include "link/Clock.h"
#include "motion/MoveEstimate.h"
#include "motion/NamedPositions.h"
#include "rig/MoveEngine.h"
#include "rig/MoveResult.h"
#include "rig/Rig.h"
#include "script/Command.h"
#include "script/MoveProgress.h"
#include "script/ScriptOperator.h"
#include "script/StatusText.h"

#include <functional>
#include <string>

namespace steprig {

struct CommandResult {
    int exitCode = kExitDone;
    std::string out;
    std::string err;
};

// Where the position files of save and read are: the files themselves where
// the command runs alone, the client's side where a Steprig serves it.
class IPositionFiles {
public:
    virtual ~IPositionFiles() = default;
    // Writes `pos` as the position file `file`; false with the message
    // ("Can't create file", "Can't write file") in *why.
    virtual bool Save(const std::string& file, const int pos[kActuators], std::string* why) = 0;
    // Reads `file` into targets[0 ... *lines - 1] by the script's strict
    // rule; false with the reason in *why ("Can't open file", "LINE: ...").
    virtual bool Read(const std::string& file, int targets[kActuators], int* lines,
                      std::string* why) = 0;
};

// The position files themselves, named from the working folder.
class LocalPositionFiles : public IPositionFiles {
public:
    bool Save(const std::string& file, const int pos[kActuators], std::string* why) override;
    bool Read(const std::string& file, int targets[kActuators], int* lines,
              std::string* why) override;
};

// "FILE: why", or "FILE:LINE: ..." when `why` starts with a line number.
std::string FileLineText(const std::string& file, const std::string& why);

struct RunSettings {
    int portIndex = 0;
    int speed = kDefaultSpeed;
    bool json = false;
    bool acceptPositions = false;
    // False where the holder keeps the connection (the window): a request
    // that needs the controller while there is none is refused.
    bool connects = true;
    // Says how long the request would take instead of running it.
    bool estimate = false;
    // The position files; null: LocalPositionFiles.
    IPositionFiles* files = nullptr;
};

class CommandRunner {
public:
    // `op` is the operator the rig was made with; `interrupted` tells when
    // the user asked to stop (the rig's link has been asked to stop too).
    CommandRunner(Rig& rig, ScriptOperator& op, IClock& clock, const RunSettings& settings,
                  std::function<bool()> interrupted);

    // Connects when the request needs the controller and leaves the
    // connection open for the next request; the holder disconnects.
    CommandResult Execute(const Command& cmd);

    // While a move runs, status shows where `progress` says the actuators
    // stand rather than the counters, which hold each move's end already.
    void ShowPositionsFrom(const MoveProgress* progress) { m_progress = progress; }
    // While the engine runs a request, status reads the rig as the engine
    // last told it, never the rig itself.
    void StatusFrom(const RigSnapshot* shown) { m_shown = shown; }

private:
    // The record of positions a status shows, with the move that runs.
    StatusRecord Record() const;
    // "define": says where an actuator stands; sends nothing.
    int Define(const Command& cmd, std::string* err);
    // One request; its failure, if any, goes into *err line by line.
    int Step(const Command& cmd, std::string* err);
    int Sequence(const Command& run, std::string* err);
    int Connect(std::string* err);
    // Runs the request `cmd` names over the rig.
    MoveResult Request(const Command& cmd, const int targets[kActuators], int lines);
    // Says how request `r` ended; its exit code.
    int Outcome(const MoveResult& r, std::string* err);
    int Wait(double seconds, std::string* err);
    // "positions", "mark", "unmark", "limits": the rig's files; nothing sent.
    int ShowPositions(std::string* err);
    int Mark(const Command& cmd, std::string* err);
    int Unmark(const Command& cmd, std::string* err);
    int Limits(const Command& cmd, std::string* err);
    // The targets and order of the entry `cmd` names; false, said, when
    // the list has no such entry or cannot be read.
    bool Named(const Command& cmd, NamedPosition* entry, std::string* err);
    // --estimate: the request's time by the motion rule, told in m_out.
    int Estimate(const Command& cmd, std::string* err);
    // Adds `cmd`'s time to `e`; a request that would be refused is.
    int EstimateStep(const Command& cmd, MoveEstimate& e, double* waits, std::string* err);
    // An ending that is no request's result: `code`, said by `text`; the
    // answer's word follows from the code.
    int Refuse(int code, const std::string& text, std::string* err);
    IPositionFiles& Files();

    Rig& m_rig;
    ScriptOperator& m_op;
    IClock& m_clock;
    RunSettings m_settings;
    std::function<bool()> m_interrupted;
    // The controller has been reached for one of the requests.
    bool m_connected = false;
    const MoveProgress* m_progress = nullptr;
    const RigSnapshot* m_shown = nullptr;
    // The word of the last ending met, for the answer's "result"; a target
    // was clamped in one of the requests.
    std::string m_word;
    bool m_clamped = false;
    LocalPositionFiles m_local;
    // The order of the named position a goto drives to.
    int m_order[kActuators] = {0, 1, 2, 3};
    // Output of its own (a list, an estimate) in place of the status.
    std::string m_out;
};

} // namespace steprig
