// A steprig-cmd request as parsed from the command line or from one line of
// a sequence file: what to do and with which values, checked and in range,
// so that running it can only meet the controller's own failures.
#pragma once

#include "model/ActuatorTable.h"

#include <string>
#include <vector>

namespace steprig {

enum class Verb {
    Status,
    Move,
    Home,
    Set,
    Save,
    Read,
    Run,
    Wait,
    Stop,
    Serve,
    Quit,
    Rigs,
    Define,
    Accept,
    Positions,
    Mark,
    Unmark,
    Goto,
    Limits
};

// What "positions" does with the list: shows it, or copies it to or from
// the file named.
enum class ListAction { Show, Import, Export };

struct SequenceLine;

struct Command {
    Verb verb = Verb::Status;
    // move: actuator 0 ... 3, the amount in steps or, with units, in the
    // actuator's units; target makes it a target instead of a distance.
    int actuator = 0;
    bool target = false;
    bool units = false;
    int steps = 0;
    double amountUnits = 0;
    // define: actuator 0 ... 3 stands at `steps` or, with units, at
    // `amountUnits`, as above.

    // move, set, read: a target beyond a limit is cut to it, as the window
    // does, instead of refusing the request.
    bool clamp = false;
    // set: the four targets in steps.
    int targets[kActuators] = {};
    // save, read, run: the file named.
    std::string file;
    // wait: seconds.
    double seconds = 0;
    // mark, unmark, goto: the entry's name; mark: its order ("3124"), or
    // empty for 1 2 3 4.
    std::string name;
    std::string order;
    // positions: what it does; import and export name `file`.
    ListAction list = ListAction::Show;
    // limits: for `actuator`, LOW in `steps` or `amountUnits` and HIGH in
    // `high` or `highUnits` (with units); clear removes them; with neither
    // set nor clear (no actuator given) the limits are listed.
    bool limitsGiven = false;
    bool clear = false;
    int high = 0;
    double highUnits = 0;
    // run: the file's commands, read and checked whole.
    std::vector<SequenceLine> lines;
};

// One command of a sequence file with its 1-based line number.
struct SequenceLine {
    int number = 0;
    Command command;
};

// The options given before or after the command.
struct Options {
    int portIndex = -1; // -1: the stored port
    int speed = -1;     // -1: the stored speed
    std::string config = "config.txt";
    bool configGiven = false;
    std::string rig; // without --rig: $STEPRIG_RIG, else "Steprig"
    bool rigGiven = false;
    bool json = false;
    bool acceptPositions = false;
    bool simulator = false; // serve: on the built-in simulator
    bool estimate = false;  // says how long the request takes; sends nothing
    bool help = false;
    bool version = false;
};

struct Invocation {
    Options options;
    Command command;
};

// Parses the program's arguments (without the program name). False with a
// one-line reason in *error when they are not a valid request. A run
// command's file is not read here.
bool ParseArguments(const std::vector<std::string>& args, Invocation* inv, std::string* error);

// Parses one line of a sequence file that is neither blank nor a comment:
// a command as on the command line without options (move keeps --to and
// --units), or "wait SECONDS". False with a reason in *error.
bool ParseSequenceLine(const std::string& line, Command* cmd, std::string* error);

// True for a command that moves the actuators (a run that holds one).
bool Moves(const Command& cmd);
// True for a command that needs positions not in doubt: a move, or a save
// (a run that holds one).
bool NeedsCertainty(const Command& cmd);

} // namespace steprig
