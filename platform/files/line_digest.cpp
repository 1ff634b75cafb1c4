// The transfer check of digest_api.h over the system's SHA-256 (nettle). The
// program's record holds nettle's context as bytes; each call copies it in
// and out, so the record needs no heap and no nettle header.
#include <nettle/sha2.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/api/digest_api.h"

namespace {

static_assert(sizeof(sha256_ctx) <= sizeof(LINEDIGEST::state), "the record holds the context");

sha256_ctx ContextOf(const LINEDIGEST* digest) {
    sha256_ctx ctx;
    std::memcpy(&ctx, digest->state, sizeof ctx);
    return ctx;
}

void Store(LINEDIGEST* digest, const sha256_ctx& ctx) {
    std::memcpy(digest->state, &ctx, sizeof ctx);
}

}  // namespace

void DigestStart(LINEDIGEST* digest) {
    *digest = LINEDIGEST{};
    sha256_ctx ctx;
    sha256_init(&ctx);
    Store(digest, ctx);
}

void DigestAdd(LINEDIGEST* digest, const void* data, UINT count) {
    if (count == 0) {
        return;
    }
    sha256_ctx ctx = ContextOf(digest);
    sha256_update(&ctx, count, static_cast<const uint8_t*>(data));
    Store(digest, ctx);
    digest->bytes += count;
}

void DigestSummary(const LINEDIGEST* digest, LPSTR text, UINT size) {
    if (text == nullptr || size == 0) {
        return;
    }
    sha256_ctx ctx = ContextOf(digest);
    uint8_t hash[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof hash, hash);
    char hex[2 * SHA256_DIGEST_SIZE + 1];
    for (size_t i = 0; i < sizeof hash; ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", hash[i]);
    }
    std::snprintf(text, size, "%" PRIu64 " bytes, SHA-256 %s", digest->bytes, hex);
}
