// A check of the lines a transfer moved, beside the protocol's 8-bit sum:
// their byte count and SHA-256, each line counted with CR LF, so that the
// two ends of a transfer show the same summary exactly when the file
// arrived as it was sent, whatever line ends either side's file has.
#pragma once

#include "platform/api/win_types.h"

// The state of one check, held by the program; only these functions look
// inside it.
struct LINEDIGEST {
    uint64_t state[16];
    uint64_t bytes;
};

// The room a summary takes: the longest count, the text and 64 hex digits.
#define DIGEST_SUMMARY_SIZE 112

// Starts a check of no bytes.
void DigestStart(LINEDIGEST* digest);
// Adds count bytes at data.
void DigestAdd(LINEDIGEST* digest, const void* data, UINT count);
// "<count> bytes, SHA-256 <64 lower-case hex digits>" of all that was added,
// into text of size bytes (cut to fit); the check itself goes on unchanged.
void DigestSummary(const LINEDIGEST* digest, LPSTR text, UINT size);
