// A run of a batch (keldar --batch) tells the batch how it ended, in a
// report written to a descriptor the batch reads once the run is over:
//
//   done | failed | admitted     how it ended
//   unsaved | saved              whether the recording shown had changes
//                                that were not saved
//   the text                     why it failed (as the screen said it), or
//                                for "admitted" what its admission did
//   flush FILE                   a line for each file it saved without
//                                flushing it (dos::defer_flushes)
//
// A run ends as failed, at once and before the program takes another key,
// where a status-line error waits for its key (its three bells rang), where
// a question waits for an answer the script does not give, and where the
// script runs out. A run that ends otherwise, by a fatal error, writes no
// report: the batch reads why from what it wrote.
#pragma once

#include <string>

// Makes this run report to `descriptor`: from here on the run is a batch's.
// With `admission_only` it ends once its file is admitted (--dry-run).
void batch_report_to(int descriptor, bool admission_only);
bool batch_reporting();
bool batch_admission_only();

// Once there is a recording: the errors, questions and the script's end are
// watched from here on; `unsaved` tells whether the recording has unsaved
// changes.
void batch_report_start(bool (*unsaved)());

// A question on the status line that only Y or N answers; "" once it is
// answered.
void batch_report_asking(const std::string& question);

// Q: the run is done. It goes on to end as usual.
void batch_report_quit();

// --dry-run: the file was admitted, and `note` says how; the run ends.
[[noreturn]] void batch_report_admitted(const std::string& note);
