/*
 * Turns how a request ended into the word and the exit code a script sees. ExitCodeOf maps each
 * end straight to a code. For a refusal it asks RefusalCode, which picks the code by the reason. A
 * value that no case names gets the empty word or kExitBadRequest.
 */
#include "rig/MoveResult.h"

namespace steprig {

const char* EndWord(MoveEnd end) {
    switch (end) {
    case MoveEnd::Done:
        return "done";
    case MoveEnd::Stopped:
        return "stopped";
    case MoveEnd::GaveUp:
        return "gave up";
    case MoveEnd::NotRecorded:
        return "not recorded";
    case MoveEnd::Refused:
        return "refused";
    }
    // Reached only for a value that no case names, so the answer then gives an empty word.
    return "";
}

namespace {

int RefusalCode(Refusal why) {
    switch (why) {
    case Refusal::None:
        // A Refused result with Refusal::None breaks out to the bad-request code below, so the
        // script still fails.
        break;
    case Refusal::InDoubt:
        return kExitInDoubt;
    case Refusal::CannotRecord:
        return kExitNotRecorded;
    case Refusal::NotConnected:
        return kExitController;
    case Refusal::BeyondLimit:
    case Refusal::BadFile:
        return kExitBadRequest;
    case Refusal::Declined:
        // The operator ended it before anything went out, as a stop does.
        return kExitStopped;
    }
    return kExitBadRequest;
}

} // namespace

int ExitCodeOf(const MoveResult& r) {
    switch (r.end) {
    case MoveEnd::Done:
        return kExitDone;
    case MoveEnd::Stopped:
        return kExitStopped;
    case MoveEnd::GaveUp:
        return kExitController;
    case MoveEnd::NotRecorded:
        return kExitNotRecorded;
    case MoveEnd::Refused:
        return RefusalCode(r.refusal);
    }
    return kExitBadRequest;
}

} // namespace steprig
