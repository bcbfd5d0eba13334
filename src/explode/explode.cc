// explode.cc: one imploded entry: picks the table set, takes the blocks of its packed tables,
// runs the direct loop and gives the blocks back.
#include "explode/explode.h"

#include "archive/format.h"
#include "explode/builtin_tables.h"
#include "explode/explode_loop.h"
#include "explode/reference_explode_loop.h"

namespace morvex {

TableSet ChooseTableSet(uint8_t flags, uint32_t unpackedSize) {
  if ((flags & 1) == 0) return TableSet::Binary;
  // The comparison is signed: 5631 gives ShortText and 5632 gives LongText, but a size of
  // 0x80000000 or more turns negative and also gives ShortText.
  return static_cast<int32_t>(unpackedSize) >= 5632 ? TableSet::LongText : TableSet::ShortText;
}

DecodeResult ExplodeEntry(ExplodeState& state, Host& host, uint8_t flags, uint32_t unpackedSize,
                          const uint8_t* input, uint8_t* output) {
  state.outputCount = 0;
  state.inputPosition = 0;
  const TableSet set = ChooseTableSet(flags, unpackedSize);
  if (unpackedSize > kEntryBufferSize) {
    // More than the output holds: the rest of the stream still moves the input position, and
    // its matches reach back into bytes that only the window keeps.
    return ExplodeWithDecodeTables(state, host, set, static_cast<int32_t>(unpackedSize), input,
                                   output);
  }
  FastTables tables;
  if (!TakeFastTableSet(host, set, tables)) return DecodeResult::NoMemory;
  const DecodeResult result =
      ExplodeBuiltIn(state, input, output, unpackedSize, tables, set == TableSet::LongText);
  FreeFastTableSet(host, tables);
  return result;
}

}  // namespace morvex
