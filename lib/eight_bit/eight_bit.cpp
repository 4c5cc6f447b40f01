#include "eight_bit/eight_bit.h"

namespace eight_bit {

double dither::next() {
    // splitmix64: the two halves of one draw are two uniform numbers, and
    // their difference is triangular.
    uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    z ^= z >> 31;
    const double high = static_cast<double>(z >> 32), low = static_cast<double>(z & 0xffffffff);
    return (high - low) / 4294967296.0;
}

}  // namespace eight_bit
