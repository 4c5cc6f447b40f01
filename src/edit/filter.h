// F: a noise gate over the whole recording, through the clip file.
#pragma once

void filter();
