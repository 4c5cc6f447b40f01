// The rows the marker line, the box and the playhead span.
#pragma once

constexpr int MARK_TOP = 80;
constexpr int MARK_BOTTOM = 320;
