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

int BuildTableSet(Host& platform, TableSet set, TableSetTables& built) {
  const TableSetCodes codes = CodesOf(set);
  built = TableSetTables{};
  built.widths[0] = kLiteralLookupBits;
  built.widths[1] = kLengthLookupBits;
  built.widths[2] = kDistanceLookupBits;
  // The descriptions are constants, so their lengths are expanded at compile time.
  const uint8_t* lengths[3] = {codes.literalLengths, codes.lengthLengths, codes.distanceLengths};
  const uint16_t* bases[3] = {nullptr, codes.lengthBase, codes.distanceBase};
  for (int kind = 0; kind < 3; ++kind) {
    if (lengths[kind] == nullptr) continue;
    const bool literal = kind == 0;
    const int result = BuildDecodeTable(
        platform, lengths[kind], literal ? kLiteralSymbols : kLengthSymbols,
        literal ? kLiteralSymbols : 0, bases[kind], literal ? nullptr : kExtraBitsTable.data(),
        built.tables[kind], built.widths[kind]);
    if (result != 0) {
      if (result != 1) built.tables[kind] = nullptr;  // nothing to free after 2 or 3
      FreeTableSet(platform, built);
      return result;
    }
  }
  return 0;
}

void FreeTableSet(Host& platform, TableSetTables& built) {
  for (int kind = 2; kind >= 0; --kind) {
    FreeDecodeTable(platform, built.tables[kind]);
    built.tables[kind] = nullptr;
  }
}

int ExplodeEntry(ExplodeState& state, Host& platform, uint8_t flags, uint32_t unpackedSize,
                 const uint8_t* input, uint8_t* output) {
  state.outputCount = 0;
  state.inputPosition = 0;
  const TableSet set = ChooseTableSet(flags, unpackedSize);
  TableSetTables built;
  const int buildResult = BuildTableSet(platform, set, built);
  if (buildResult != 0) return buildResult;
  const ExplodeStreams streams{input,           output,          static_cast<int32_t>(unpackedSize),
                               built.tables[0], built.tables[1], built.tables[2],
                               built.widths[0], built.widths[1], built.widths[2]};
  const int result = set == TableSet::LongText ? ExplodeCodedLiterals(state, streams)
                                               : ExplodeRawLiterals(state, streams);
  FreeTableSet(platform, built);
  return result;
}

}  // namespace morvex
