// R: the whole recording reversed in time, through the clip file.
#pragma once

void reversefile();
