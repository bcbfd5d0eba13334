// explode.cc: one imploded entry: picks the table set, builds its decode tables, runs the
// decoding loop and frees the tables again on every way out.
#include "explode/explode.h"

#include "explode/code_tables.h"
#include "explode/decode_table.h"
#include "explode/explode_loop.h"
#include "explode/pair_table.h"

namespace morvex {

namespace {

// A failed build of a built-in table as the decoder reports it; the numbers are the same.
DecodeResult DecodeResultOf(BuildResult result) {
  switch (result) {
    case BuildResult::Complete:
      return DecodeResult::Finished;
    case BuildResult::Incomplete:
      return DecodeResult::InvalidCode;
    case BuildResult::OverSubscribed:
      return DecodeResult::OverSubscribedCode;
    case BuildResult::NoMemory:
      break;
  }
  return DecodeResult::NoMemory;
}

// The built-in codes in canonical order with their symbols' values, sorted at compile time from
// their expanded lengths.
constexpr FastCode kTextLiteralCode =
    OrderFastCode(kTextLiteralLengths.data(), kLiteralSymbols, FastSymbolNumbers{});
constexpr FastCode kTextLengthCode =
    OrderFastCode(kTextLengthLengths.data(), kLengthSymbols,
                  FastBaseValues{kLengthBase3.data(), kExtraBitsTable.data()});
constexpr FastCode kTextDistanceCode =
    OrderFastCode(kTextDistanceLengths.data(), kDistanceSymbols,
                  FastBaseValues{kDistanceBase128.data(), kExtraBitsTable.data()});
constexpr FastCode kShortTextLengthCode =
    OrderFastCode(kShortTextLengthLengths.data(), kLengthSymbols,
                  FastBaseValues{kLengthBase2.data(), kExtraBitsTable.data()});
constexpr FastCode kShortTextDistanceCode =
    OrderFastCode(kShortTextDistanceLengths.data(), kDistanceSymbols,
                  FastBaseValues{kDistanceBase64.data(), kExtraBitsTable.data()});
constexpr FastCode kBinaryLengthCode =
    OrderFastCode(kBinaryLengthLengths.data(), kLengthSymbols,
                  FastBaseValues{kLengthBase2.data(), kExtraBitsTable.data()});
constexpr FastCode kBinaryDistanceCode =
    OrderFastCode(kBinaryDistanceLengths.data(), kDistanceSymbols,
                  FastBaseValues{kDistanceBase64.data(), kExtraBitsTable.data()});
static_assert(kTextLiteralCode.complete && kTextLengthCode.complete && kTextDistanceCode.complete &&
              kShortTextLengthCode.complete && kShortTextDistanceCode.complete &&
              kBinaryLengthCode.complete && kBinaryDistanceCode.complete);

// The ordered codes of a set (no literal code where literals are plain bytes).
struct BuiltInFastCodes {
  const FastCode* literal;
  const FastCode* length;
  const FastCode* distance;
};
const BuiltInFastCodes& FastCodesOf(TableSet set) {
  static constexpr BuiltInFastCodes kLongText{&kTextLiteralCode, &kTextLengthCode,
                                              &kTextDistanceCode};
  static constexpr BuiltInFastCodes kShortText{nullptr, &kShortTextLengthCode,
                                               &kShortTextDistanceCode};
  static constexpr BuiltInFastCodes kBinary{nullptr, &kBinaryLengthCode, &kBinaryDistanceCode};
  switch (set) {
    case TableSet::LongText:
      return kLongText;
    case TableSet::ShortText:
      return kShortText;
    case TableSet::Binary:
      break;
  }
  return kBinary;
}

}  // namespace

TableSet ChooseTableSet(uint8_t flags, uint32_t unpackedSize) {
  if ((flags & 1) == 0) return TableSet::Binary;
  return static_cast<int32_t>(unpackedSize) >= 5632 ? TableSet::LongText : TableSet::ShortText;
}

BuildResult BuildTableSet(Host& host, TableSet set, TableSetTables& built) {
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
    const BuildResult result = BuildDecodeTable(
        host, lengths[kind], literal ? kLiteralSymbols : kLengthSymbols,
        literal ? kLiteralSymbols : 0, bases[kind], literal ? nullptr : kExtraBitsTable.data(),
        built.tables[kind], built.widths[kind]);
    if (result != BuildResult::Complete) {
      // Nothing to free after OverSubscribed or NoMemory.
      if (result != BuildResult::Incomplete) built.tables[kind] = nullptr;
      FreeTableSet(host, built);
      return result;
    }
  }
  return BuildResult::Complete;
}

bool BuildFastTableSet(TableSet set, const FastTables& tables) {
  const BuiltInFastCodes& fast = FastCodesOf(set);
  if (fast.literal != nullptr &&
      !BuildFoldedLiteralTable(*fast.literal, kFastLiteralBits, kLiteralLookupBits, tables.literal,
                               kFastLiteralSlots)) {
    return false;
  }
  return BuildFastTableOfCode(*fast.length, FastLengthBits(fast.literal != nullptr),
                              kLengthLookupBits, tables.length, kFastLengthSlots) &&
         BuildFastTableOfCode(*fast.distance, kFastDistanceBits, kDistanceLookupBits,
                              tables.distance, kFastDistanceSlots);
}

BuildResult TakeFastTableSet(Host& host, TableSet set, FastTables& tables) {
  tables = FastTables{};
  const auto take = [&](uint32_t*& slots, uint32_t count) {
    slots = static_cast<uint32_t*>(AllocateBlock(host, count * sizeof(uint32_t)));
    return slots != nullptr;
  };
  const bool coded = CodesOf(set).literalLengths != nullptr;
  const bool taken = (!coded || take(tables.literal, kFastLiteralSlots)) &&
                     take(tables.length, kFastLengthSlots) &&
                     take(tables.distance, kFastDistanceSlots) &&
                     (!coded || take(tables.pair, kPairTableSlots));
  if (!taken) {
    FreeFastTableSet(host, tables);
    return BuildResult::NoMemory;
  }
  if (!BuildFastTableSet(set, tables)) {
    FreeFastTableSet(host, tables);
    return BuildResult::Incomplete;
  }
  return BuildResult::Complete;
}

void FreeFastTableSet(Host& host, FastTables& tables) {
  ReleaseBlock(host, tables.pair);
  ReleaseBlock(host, tables.distance);
  ReleaseBlock(host, tables.length);
  ReleaseBlock(host, tables.literal);
  tables = FastTables{};
}

void FreeTableSet(Host& host, TableSetTables& built) {
  for (int kind = 2; kind >= 0; --kind) {
    FreeDecodeTable(host, built.tables[kind]);
    built.tables[kind] = nullptr;
  }
}

DecodeResult ExplodeEntry(ExplodeState& state, Host& host, uint8_t flags, uint32_t unpackedSize,
                          const uint8_t* input, uint8_t* output) {
  state.outputCount = 0;
  state.inputPosition = 0;
  const TableSet set = ChooseTableSet(flags, unpackedSize);
  const bool coded = set == TableSet::LongText;
  // The built-in codes are decoded through their packed tables alone, straight into the output;
  // the decode tables of decode_table.h serve where those do not fit.
  ExplodeStreams streams{input,
                         output,
                         static_cast<int32_t>(unpackedSize),
                         nullptr,
                         nullptr,
                         nullptr,
                         coded ? kLiteralLookupBits : 0,
                         kLengthLookupBits,
                         kDistanceLookupBits};
  if (unpackedSize <= kEntryBufferSize && FastStepsFit(streams, coded)) {
    FastTables tables;
    const BuildResult taken = TakeFastTableSet(host, set, tables);
    if (taken == BuildResult::NoMemory) return DecodeResult::NoMemory;
    if (taken == BuildResult::Complete) {
      const DecodeResult result = ExplodeBuiltIn(state, streams, tables, coded);
      FreeFastTableSet(host, tables);
      return result;
    }
  }
  TableSetTables built;
  const BuildResult buildResult = BuildTableSet(host, set, built);
  if (buildResult != BuildResult::Complete) return DecodeResultOf(buildResult);
  streams = {input,           output,          static_cast<int32_t>(unpackedSize),
             built.tables[0], built.tables[1], built.tables[2],
             built.widths[0], built.widths[1], built.widths[2]};
  const DecodeResult result =
      coded ? ExplodeCodedLiterals(state, streams) : ExplodeRawLiterals(state, streams);
  FreeTableSet(host, built);
  return result;
}

}  // namespace morvex
