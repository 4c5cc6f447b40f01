// The position G is given while marking: a sample number, or a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The sample that `entry` names, blanks around it aside: a sample number
// ("12345"), seconds ("1.25s", "1.25 s") or minutes and seconds
// ("0:01.250"), a time taken at the time-constant byte's exact rate,
// 1,000,000 / (256 - byte), and rounded to the nearest sample, halves up.
// Nothing when it is none of those.
std::optional<int64_t> typed_position(const std::string& entry, uint8_t time_constant);
