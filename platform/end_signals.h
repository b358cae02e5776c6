#pragma once

// The signals that end QIM.
//
// SIGTERM, SIGHUP, SIGINT and SIGQUIT ask for a clean end: their handler only sets a
// flag and wakes the key wait, which ends the program. Another one while QIM is
// already ending changes nothing, so the clean-up always runs to its end.
//
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT take a last step made of async-signal-safe
// calls only: the terminal back in its normal modes, every file still being written
// under its temporary name and the run's temporary directory removed. Then the process
// dies by the same signal.
//
// The handlers are in place while anybody holds them: the program from its start to
// the end of its clean-up, the terminal console while its screen is up. When the last
// holder lets go, the dispositions from before come back.

void HoldEndSignals();
void ReleaseEndSignals();
// True while anybody holds them.
bool EndSignalsHeld();

// Holds the handlers for the life of a scope.
class ScopedEndSignals {
 public:
  ScopedEndSignals() { HoldEndSignals(); }
  ~ScopedEndSignals() { ReleaseEndSignals(); }
  ScopedEndSignals(const ScopedEndSignals&) = delete;
  ScopedEndSignals& operator=(const ScopedEndSignals&) = delete;
};

// True once one of the clean-end signals came; it stays true.
bool EndSignalled();
// Forgets that one came, for a test that sends another.
void ForgetEndSignal();

// A descriptor the clean-end handler writes a byte to, so that a wait on its other end
// wakes; -1 for none.
void SetEndSignalWakeFd(int fd);

// The process group of the child running now (0: none). The last step of a crash, and
// EndRunningChildGroup, end it with SIGKILL, so that the child does not live on.
void SetRunningChildGroup(int pgid);
// Async-signal-safe.
void EndRunningChildGroup();

// Files being written under a temporary name (a copy in progress), by the handle of
// their directory and their name there, so that the last step can remove them. The
// handle must stay open while the file is noted. Returns a note to forget it by, or -1
// when too many are noted at once.
int NotePartialFile(int dir_fd, const char* name);
void ForgetPartialFile(int note);
// Removes every noted file; async-signal-safe.
void RemovePartialFiles();
