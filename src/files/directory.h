// D: the names matching a filespec (a wildcard pattern), listed in a window.
#pragma once

void directory();
