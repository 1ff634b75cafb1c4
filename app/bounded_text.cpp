/*
 * Copies text byte by byte within a size that counts the NUL; appending finds the end and copies
 * into the rest.
 */
#include "app/bounded_text.h"

size_t CopyText(LPSTR dst, LPCSTR src, size_t dstSize) {
    if (dstSize == 0) {
        return 0;
    }
    size_t i = 0;
    while (i < dstSize - 1 && src[i] != '\0') {
        dst[i] = src[i];
        ++i;
    }
    dst[i] = '\0';
    return i;
}

size_t AddText(LPSTR dst, LPCSTR src, size_t dstSize) {
    if (dstSize == 0) {
        return 0;
    }
    size_t used = 0;
    while (used < dstSize - 1 && dst[used] != '\0') {
        ++used;
    }
    // At least one byte is left for the NUL: 5 characters in 8 bytes leave 3, so two more fit.
    return used + CopyText(dst + used, src, dstSize - used);
}
