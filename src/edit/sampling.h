// M: a new time-constant byte for the working copy, written into its header.
#pragma once

void change_sampling();
