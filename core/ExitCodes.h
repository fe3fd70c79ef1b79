// The exit codes of steprig-cmd, which a served answer carries too: the one
// list every front end and the endpoint use.
#pragma once

namespace steprig {

constexpr int kExitDone = 0;
// A request that cannot be carried out as asked; nothing was sent.
constexpr int kExitBadRequest = 1;
// The controller or the running Steprig cannot be reached, or gave up.
constexpr int kExitController = 2;
constexpr int kExitStopped = 3;
// The positions are in doubt; nothing was sent.
constexpr int kExitInDoubt = 4;
// The running Steprig carries out another request.
constexpr int kExitBusy = 5;
// The positions cannot be recorded; nothing further was sent.
constexpr int kExitNotRecorded = 6;

} // namespace steprig
