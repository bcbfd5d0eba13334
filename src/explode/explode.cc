// explode.cc: one imploded entry: picks the table set, builds its decode tables, runs the
// decoding loop and frees the tables again on every way out.
#include "explode/explode.h"

#include "explode/code_tables.h"
#include "explode/decode_table.h"
#include "explode/explode_loop.h"

namespace morvex {

TableSet ChooseTableSet(uint8_t flags, uint32_t unpackedSize) {
  if ((flags & 1) == 0) return TableSet::Binary;
  return static_cast<int32_t>(unpackedSize) >= 5632 ? TableSet::LongText : TableSet::ShortText;
}

int ExplodeEntry(ExplodeState& state, Platform& platform, uint8_t flags, uint32_t unpackedSize,
                 const uint8_t* input, uint8_t* output) {
  state.outputCount = 0;
  state.inputPosition = 0;
  const TableSet set = ChooseTableSet(flags, unpackedSize);
  const TableSetCodes codes = CodesOf(set);

  // Built in the order literal, length, distance; freed in the opposite order.
  DecodeTable tables[3] = {nullptr, nullptr, nullptr};
  uint32_t widths[3] = {kLiteralLookupBits, kLengthLookupBits, kDistanceLookupBits};
  const uint8_t* trees[3] = {codes.literalTree, codes.lengthTree, codes.distanceTree};
  const uint16_t* bases[3] = {nullptr, codes.lengthBase, codes.distanceBase};
  uint8_t lengths[kLiteralSymbols];
  int result = 0;
  for (int kind = 0; kind < 3; ++kind) {
    if (trees[kind] == nullptr) continue;
    const bool literal = kind == 0;
    const uint32_t symbolCount = literal ? kLiteralSymbols : kLengthSymbols;
    (void)ExpandTreeDescription(lengths, symbolCount, trees[kind]);  // constants: always 0
    result =
        BuildDecodeTable(platform, lengths, symbolCount, literal ? kLiteralSymbols : 0, bases[kind],
                         literal ? nullptr : kExtraBitsTable.data(), tables[kind], widths[kind]);
    if (result != 0) {
      if (result != 1) tables[kind] = nullptr;  // nothing to free after 2 or 3
      break;
    }
  }
  if (result == 0) {
    const ExplodeStreams streams{input,     output,    static_cast<int32_t>(unpackedSize),
                                 tables[0], tables[1], tables[2],
                                 widths[0], widths[1], widths[2]};
    result = codes.literalTree != nullptr ? ExplodeCodedLiterals(state, streams)
                                          : ExplodeRawLiterals(state, streams);
  }
  for (int kind = 2; kind >= 0; --kind) FreeDecodeTable(platform, tables[kind]);
  return result;
}

}  // namespace morvex
