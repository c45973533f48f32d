#pragma once
// digestlib: MD5 (RFC 1321) with a plain C-style contract.
//
//   MD5Context2 ctx;
//   MD5Init2(&ctx);
//   MD5Update2(&ctx, bytes, count);   // any number of times
//   MD5Final2(digest, &ctx);          // 16 bytes
//
// The 88-byte context record holds a QCryptographicHash object built in place
// by MD5Init2 (the hash keeps its working state on the heap). MD5Final2 writes
// the digest, destroys that object and wipes the record, so every MD5Init2
// must be followed by MD5Final2. A record that MD5Init2 did not set up is
// ignored by MD5Update2 and gives an all-zero digest from MD5Final2.

#include <cstddef>
#include <cstdint>

struct MD5Context2 {
    alignas(8) unsigned char record[88];
};

extern "C" {

void MD5Init2(MD5Context2 *context);
void MD5Update2(MD5Context2 *context, const unsigned char *bytes, size_t count);
void MD5Final2(unsigned char digest[16], MD5Context2 *context);

}
