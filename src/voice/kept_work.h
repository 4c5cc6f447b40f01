// The recordings kept with unsaved changes, newest first, as Ctrl+R brings
// them back: those earlier runs kept at their end, and those a Load of
// this run replaced. What earlier runs left otherwise goes at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "voice/private_folder.h"

// None, until tidy_history finds them.
void forget_kept_work();
// Once the new working copy is made: what earlier runs left with nothing
// unsaved in it goes; what they kept stays, for Ctrl+R, and so does a run
// folder whose record this version cannot read.
void tidy_history();
// The status line's notes of what was left as it is, and its offer of the
// newest kept recording at start-up, each for two seconds or until the
// first key, which is then acted on as usual.
void offer_kept_recording();

// A recording kept now, the newest.
void add_kept_work(const kept_run& run);
// nullptr when nothing is kept.
const kept_run* newest_kept_work();
// Once this run's record names what it took from the newest, its folder goes.
void remove_newest_kept_work();

// The bytes the kept recordings' histories hold.
int64_t kept_work_bytes();
// Their oldest steps go, those of the oldest recording first, until they
// hold no more than `room`; each record is rewritten before its files go,
// and the recordings themselves stay.
void trim_kept_work(int64_t room);
