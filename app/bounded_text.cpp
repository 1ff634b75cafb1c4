#include "app/bounded_text.h"

#include <cstring>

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
    return used + CopyText(dst + used, src, dstSize - used);
}

#define ELLIPSIS "..."
#define ELLIPSIS_LENGTH (sizeof ELLIPSIS - 1)

// Whether c continues a UTF-8 character begun before it: a cut never falls
// there, so a shortened name holds whole characters.
static int16_t ContinuesCharacter(char c) {
    return ((BYTE)c & 0xC0) == 0x80;
}

size_t ShortenName(LPSTR dst, LPCSTR name, size_t dstSize) {
    size_t length = std::strlen(name);
    if (length < dstSize || dstSize < ELLIPSIS_LENGTH + 3) {
        return CopyText(dst, name, dstSize);
    }
    // The characters kept of the name: about half from its end, at least
    // its extension (from its last dot) when that leaves one at the start.
    size_t kept = dstSize - 1 - ELLIPSIS_LENGTH;
    LPCSTR dot = std::strrchr(name, '.');
    size_t extension = (dot != nullptr && dot != name) ? length - (size_t)(dot - name) : 0;
    size_t tail = kept / 2;
    if (extension > tail) {
        tail = extension < kept ? extension : kept - 1;
    }
    size_t head = kept - tail;
    while (head > 0 && ContinuesCharacter(name[head])) {
        head--;
    }
    size_t from = length - tail;
    while (from < length && ContinuesCharacter(name[from])) {
        from++;
    }
    std::memcpy(dst, name, head);
    std::memcpy(dst + head, ELLIPSIS, ELLIPSIS_LENGTH);
    return head + ELLIPSIS_LENGTH + CopyText(dst + head + ELLIPSIS_LENGTH, name + from, tail + 1);
}
