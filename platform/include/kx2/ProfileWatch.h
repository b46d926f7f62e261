// Watching a profile file for change without reading it on every use.
//
// A caller that keeps what it read from a profile file asks the watch whether the file may
// have changed since. Every write this process makes through the profile calls is seen at
// once; a change made on disk by another process (the file's identity, change time or
// size) is looked for at most about once per millisecond of monotonic time, so a check
// costs a counter load and a coarse clock read in between.
#pragma once

#include "win/types.h"

typedef struct Kx2ProfileWatch {
  ULONGLONG writes;     // this process's profile write count when last looked at
  ULONGLONG checkedNs;  // monotonic time of the last look at the file on disk
  ULONGLONG fileStamp;  // what that look saw; 0 for no file
  BOOL primed;          // FALSE until the first call
} Kx2ProfileWatch;

// TRUE when lpFileName (named as for GetPrivateProfileStringW) may have changed since this
// watch last answered TRUE; the first call on a zeroed watch answers TRUE.
KX2_EXPORT BOOL Kx2ProfileWatchChanged(Kx2ProfileWatch* watch, LPCWSTR lpFileName);
