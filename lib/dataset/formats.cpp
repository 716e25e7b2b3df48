/*
 * Holds the single program-wide Formats, created on first use and changeable by callers.
 */
#include "lib/dataset/formats.h"

namespace ds {

Formats& formats()
{
    static Formats f;
    return f;
}

} // namespace ds
