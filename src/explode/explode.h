// explode.h: unpacks one imploded entry from its packed bytes into the output buffer, through
// the 32 KiB sliding window, with the built-in code tables of the entry's table set.
#pragma once

#include <cstdint>

#include "archive/format.h"
#include "explode/decode_table.h"
#include "explode/fast_table.h"
#include "platform/platform.h"

namespace morvex {

inline constexpr uint32_t kWindowSize = 32768;

// What unpacking an entry gives. The front end reports InvalidCode and OverSubscribedCode alike
// as corrupted data.
enum class [[nodiscard]] DecodeResult : int{
    Finished = 0,            // decoded to the end: the CRC check decides about the entry
    InvalidCode = 1,         // an invalid code in the stream, or a built-in code proved incomplete
    OverSubscribedCode = 2,  // a built-in code gave over-subscribed lengths
    NoMemory = 3,            // the heap refused a table
};

// The three sets of built-in codes; which one an entry uses follows from its text flag and size.
enum class TableSet { LongText, ShortText, Binary };

// Long text for a text entry of 5632 bytes or more, short text below that, binary otherwise.
[[nodiscard]] TableSet ChooseTableSet(uint8_t flags, uint32_t unpackedSize);

// Whether this build counts the decoder's steps (a test build does, to see which form of the
// loop ran; elsewhere the counts stay 0 and cost nothing).
#ifdef MORVEX_STEP_COUNTS
inline constexpr bool kCountSteps = true;
#else
inline constexpr bool kCountSteps = false;
#endif

// Symbols decoded by each form of the loop, summed over the entries since the state was made.
struct StepCounts {
  uint64_t fast = 0;     // unchecked steps of the fast loop
  uint64_t checked = 0;  // checked steps of the fast loop, near the ends of its buffers
  uint64_t plain = 0;    // steps of the plain loop
  uint64_t paired = 0;   // fast steps of the direct loop's form with the match-head table
  uint64_t tail = 0;     // single fast steps of the direct loop near the end of the entry
};

// The decoder's state: kept by the caller, reused from entry to entry.
struct ExplodeState {
  uint16_t inputPosition = 0;  // next byte of the input buffer to fetch, 0 to 65280
  uint16_t outputCount = 0;    // bytes stored in the output buffer, 0 to 65280
  uint8_t slidingWindow[kWindowSize] = {};
  StepCounts steps;
};

// The decode tables of one entry, as ExplodeEntry builds them: literal (null in the sets whose
// literals are plain bytes), length and distance, with the root widths that the builder returned.
struct TableSetTables {
  DecodeTable tables[3] = {nullptr, nullptr, nullptr};
  uint32_t widths[3] = {0, 0, 0};
};

// Builds the tables of `set` in the order literal, length, distance, from the built-in codes.
// Returns Complete when all are built; else the first other result of BuildDecodeTable
// (Incomplete or OverSubscribed for a faulty code, NoMemory when the heap refused a table), with
// every table of the set already freed.
[[nodiscard]] BuildResult BuildTableSet(Host& host, TableSet set, TableSetTables& built);

// Builds the packed tables of `set` (fast_table.h) from the built-in codes into the slots that
// `tables` points to, the literal table with its longest codes folded (BuildFoldedLiteralTable);
// the match-head table, where literals are coded, is left to the decoding loop, which builds it
// when it pays. Returns false when they do not fit, which the built-in
// codes never do.
[[nodiscard]] bool BuildFastTableSet(TableSet set, const FastTables& tables);

// Takes the packed tables of `set` from the heap, one block for each code in the order literal,
// length, distance, then one for the match-head table where literals are coded (which the
// decoding loop builds when it pays), and builds the others. Returns Complete when all are built;
// NoMemory when the heap refused a block, and Incomplete when the codes do not fit the packed form,
// both with every block already given back.
[[nodiscard]] BuildResult TakeFastTableSet(Host& host, TableSet set, FastTables& tables);

// Gives the blocks of TakeFastTableSet back, the match-head table's first.
void FreeFastTableSet(Host& host, FastTables& tables);

// Frees the tables of a set, distance first.
void FreeTableSet(Host& host, TableSetTables& built);

// Unpacks `unpackedSize` bytes (0 to 65280) from `input` into `output`; both buffers are
// kEntryBufferSize bytes (the bit reader may look past the packed bytes, up to the buffer's last
// byte). Tables come from the host heap and are freed on every way out.
// Returns Finished when decoded to the end (the CRC decides), InvalidCode for an invalid code,
// OverSubscribedCode for an over-subscribed built-in code, NoMemory when the heap refused a
// table.
[[nodiscard]] DecodeResult ExplodeEntry(ExplodeState& state, Host& host, uint8_t flags,
                                        uint32_t unpackedSize, const uint8_t* input,
                                        uint8_t* output);

}  // namespace morvex
