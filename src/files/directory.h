// D: the names matching a file specification, listed in a window.
#pragma once

void directory();
