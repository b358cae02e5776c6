#pragma once

#include <cstdint>

// How background work tells the key wait that it ended: a counter that moves, and a
// descriptor that turns readable so that a sleeping wait wakes.

// How many background tasks have ended: a key wait that sees it move returns
// key::kChanged.
std::uint64_t BackgroundNews();
// Moves the counter, then wakes the descriptor. Any thread.
void NoteBackgroundNews();
// Makes the descriptor, once; before the first task starts.
void MakeBackgroundWake();
// The descriptor a key wait sleeps on; -1 before MakeBackgroundWake.
int BackgroundWakeFd();
// Takes what woke the descriptor, so that the next wait sleeps again. A key wait calls
// it whenever its poll finds the descriptor readable, whether or not the counter moved:
// a wake written after the counter was read would otherwise keep the poll from sleeping.
void DrainBackgroundWake();
