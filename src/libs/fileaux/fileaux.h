#pragma once
// fileaux: auxiliary file operations with a plain C-style contract.
//   lt / gt              program-text loading and lookup
//   randomness_measure   how random a byte string looks (0..1)
//   overwrite_file       overwrites a file's contents in place
//   new_file_creatable   whether a new file can be made under a name

#include <cstdint>

extern "C" {

// Loads a program-text file (UTF-8 path). mode is always 0.
// Result: 1 or more = number of texts loaded; 0 or less = failure code:
//   0 nothing read, -1 cannot open, -2/-8 memory, -3 too much text,
//   -4 text not recovered (a line that is not UTF-8), -6 empty file, -7 read error,
//   -(1500 + L) duplicate at line L, -(1000 + L) text too long at line L (L <= 500),
//   -(500 + L) missing text at line L (L <= 500),
//   -10 text too long and -11 missing text at a line past 500,
//   -12 malformed line (no 16-bit text number, or a '|' inside a text),
//   other values "Error N". A failed load leaves no texts loaded.
[[nodiscard]]
int32_t lt(const char *path, int32_t mode);

// The line (counted from 1) of the fault that the last lt call reported,
// 0 when that call succeeded or its fault belongs to no line.
int32_t lt_fault_line(void);

// Copies text `number` in language `language` (UTF-16 code units) into buffer
// (bufferLength units). Result: length copied, 0 or less = no text.
// flag is always 1.
[[nodiscard]]
int32_t gt(int32_t number, int32_t language, char16_t *buffer, int32_t bufferLength,
           int32_t flag);

// Shannon entropy of the byte values in bits per byte, divided by 8: 0..1,
// 1 being indistinguishable from uniform random bytes, 0 for a single repeated
// value. -1 when there is no data or fewer than minimumSample bytes.
double randomness_measure(const unsigned char *bytes, int64_t length, int32_t minimumSample);

// Overwrites the file's contents with one pass of keystream bytes and syncs it
// to disk; the file keeps its length. count is accepted for the contract
// (always 1000). With a non-zero cluster-size flag and a positive cluster size
// the pass runs on to the end of the last cluster before the file is cut back
// to its length. A symbolic link is never followed.
// Result: 0 overwritten; -1 cannot open (missing, a link, no permission),
// -2 not a regular file, -3 write error, -4 sync error, -5 no memory.
[[nodiscard]]
int16_t overwrite_file(const char *path, int32_t count, int32_t clusterSizeFlag,
                       int32_t clusterSize);

// 1 when a new file can be created under this name (nothing is left behind), else 0.
[[nodiscard]]
int32_t new_file_creatable(const char *path);

}
