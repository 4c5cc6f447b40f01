// The name of the file named on the command line, at each stage of its
// lookup: for start-up, and for a batch, which names each of its files so.
#pragma once

#include <string>

struct file_names {
    std::string typed;      // as typed
    std::string looked_up;  // with the default extension: looked up as it is, then in any case
    std::string dos;        // the program's name for it, which `filename` holds
    std::string shown;      // upper-cased, as the main screen and its messages show it
    std::string opened;     // where it is opened: `dos` in the folder the user's names are taken from
};

file_names names_of(const std::string& typed);
