#include "velkor.h"

#include <cassert>

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
    assert(str != nullptr);
    const char fill = static_cast<char>(ch);
    size_t len = 0;
    // Count the room down rather than compare len with size - 1: that
    // subtraction wraps when size is 0. Each byte is tested before it is
    // overwritten, so a NUL fill cannot end the pass early.
    for (size_t room = size; str[len] != '\0' && room > 1; --room) {
        str[len] = fill;
        ++len;
    }
    str[len] = '\0';
    return len + 1;
}
