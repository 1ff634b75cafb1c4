// The transfer check: byte count and SHA-256 against the standard's known
// answers, whatever pieces the bytes are added in.
#include <gtest/gtest.h>

#include <string>

#include "platform/api/digest_api.h"

namespace {

std::string SummaryOf(const LINEDIGEST& digest) {
    char text[DIGEST_SUMMARY_SIZE];
    DigestSummary(&digest, text, sizeof text);
    return text;
}

TEST(LineDigest, KnownAnswersInAnyPieces) {
    struct Case {
        const char* name;
        std::string data;
        size_t piece;  // bytes added at a time
        const char* summary;
    };
    const Case cases[] = {
        {"nothing", "", 1,
         "0 bytes, SHA-256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc whole", "abc", 3,
         "3 bytes, SHA-256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abc a byte at a time", "abc", 1,
         "3 bytes, SHA-256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"a million a's in lines of 8192", std::string(1000000, 'a'), 8192,
         "1000000 bytes, SHA-256 "
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LINEDIGEST digest;
        DigestStart(&digest);
        for (size_t at = 0; at < c.data.size(); at += c.piece) {
            std::string piece = c.data.substr(at, c.piece);
            DigestAdd(&digest, piece.data(), static_cast<UINT>(piece.size()));
        }
        EXPECT_EQ(SummaryOf(digest), c.summary);
        // Asking does not end the check: the same again, and more goes on.
        EXPECT_EQ(SummaryOf(digest), c.summary);
    }
}

// A new start forgets what came before; a summary is cut to its buffer.
TEST(LineDigest, StartsAfreshAndCutsToTheBuffer) {
    LINEDIGEST digest;
    DigestStart(&digest);
    DigestAdd(&digest, "xyz", 3);
    DigestStart(&digest);
    DigestAdd(&digest, "abc", 3);
    EXPECT_EQ(SummaryOf(digest),
              "3 bytes, SHA-256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    char small[10];
    DigestSummary(&digest, small, sizeof small);
    EXPECT_STREQ(small, "3 bytes, ");
}

}  // namespace
