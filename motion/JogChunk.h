// How far a held jog moves between two looks at its hold. The link sends no
// step command once the hold is released, so what still moves after the
// release is at most the chunk in flight: its line time and motor time
// together stay within kJogEndMs.
#pragma once

namespace steprig {

// A held jog's motor stops within this of the release, at any speed.
constexpr int kJogEndMs = 200;

// The steps of one jog chunk at `speed` (clamped to 1 ... 100): at least
// one, so speed 1 (126 ms a step) moves one step a chunk.
int JogChunkSteps(int speed);

// The longest a jog's motor runs on after the release at `speed`: the
// chunk in flight from its step command on.
double JogRunOnMs(int speed);

} // namespace steprig
