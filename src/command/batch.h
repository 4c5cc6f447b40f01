// keldar --batch [-j N] [--dry-run] SCRIPT FILE...: one key script run on
// each of many files, each run as `keldar FILE` started headless with the
// script as KELDAR_KEYS ({NAME} and {STEM} filled in for the file), in a
// scratch folder of its own under $TMPDIR, while the names the script types
// are taken from the file's folder. Runs go side by side, N at once.
#pragma once

#include <string>
#include <vector>

constexpr const char* BATCH_OPTION = "--batch";

// `arguments` are those after --batch; `edit_file` is the session `keldar
// FILE` starts, for a name in the current folder, to the exit status of its
// end. Returns the exit status: 0 when every file's run was done, 1 when one
// was not, 2 for a command line that is wrong.
int batch_main(const std::vector<std::string>& arguments, int (*edit_file)(const std::string& name));
