#include "fileaux.h"

#include <cmath>
#include <cstddef>

// Shannon entropy of the byte values, in bits per byte, divided by 8: 1 when
// every value 0..255 is equally frequent, 0 when all bytes are the same.
double randomness_measure(const unsigned char *bytes, int64_t length, int32_t minimumSample)
{
    if (!bytes || length <= 0 || length < minimumSample)
        return -1.0;
    uint64_t counts[256] = {};
    for (int64_t i = 0; i < length; ++i)
        ++counts[bytes[i]];
    const double n = static_cast<double>(length);
    double bits = 0.0;
    for (uint64_t c : counts) {
        if (c == 0)
            continue;
        const double p = static_cast<double>(c) / n;
        bits -= p * std::log2(p);
    }
    const double figure = bits / 8.0;
    if (figure < 0.0)
        return 0.0; // -0.0 when a single value fills the sample
    return figure > 1.0 ? 1.0 : figure;
}
