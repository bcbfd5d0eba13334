// basic_listing.cc: BASIC program lines to listing text.
#include "zxfiles/basic_listing.h"

namespace morvex {
namespace {

constexpr uint8_t kFirstKeyword = 0xA5;  // RND; 0xA3 and 0xA4 are graphics on the 48K machine
constexpr uint8_t kNumberMarker = 0x0E;  // followed by the five-byte form of the number typed
constexpr long kLastLineNumber = 16383;  // a larger number marks the end of the program area

constexpr const char* kKeywords[] = {
    "RND",     "INKEY$", "PI",     "FN",       "POINT",     "SCREEN$", "ATTR",   "AT",
    "TAB",     "VAL$",   "CODE",   "VAL",      "LEN",       "SIN",     "COS",    "TAN",
    "ASN",     "ACS",    "ATN",    "LN",       "EXP",       "INT",     "SQR",    "SGN",
    "ABS",     "PEEK",   "IN",     "USR",      "STR$",      "CHR$",    "NOT",    "BIN",
    "OR",      "AND",    "<=",     ">=",       "<>",        "LINE",    "THEN",   "TO",
    "STEP",    "DEF FN", "CAT",    "FORMAT",   "MOVE",      "ERASE",   "OPEN #", "CLOSE #",
    "MERGE",   "VERIFY", "BEEP",   "CIRCLE",   "INK",       "PAPER",   "FLASH",  "BRIGHT",
    "INVERSE", "OVER",   "OUT",    "LPRINT",   "LLIST",     "STOP",    "READ",   "DATA",
    "RESTORE", "NEW",    "BORDER", "CONTINUE", "DIM",       "REM",     "FOR",    "GO TO",
    "GO SUB",  "INPUT",  "LOAD",   "LIST",     "LET",       "PAUSE",   "NEXT",   "POKE",
    "PRINT",   "PLOT",   "RUN",    "SAVE",     "RANDOMIZE", "IF",      "CLS",    "DRAW",
    "CLEAR",   "RETURN", "COPY",
};
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 0x100 - kFirstKeyword);

// Bytes that a control code takes after itself: INK to OVER one, AT and TAB two.
std::size_t ControlOperandBytes(uint8_t code) {
  if (code >= 0x10 && code <= 0x15) return 1;
  if (code == 0x16 || code == 0x17) return 2;
  if (code == kNumberMarker) return 5;
  return 0;
}

// The machine's spacing: the functions RND to BIN take no blank before them, and the
// comparisons none at all; every other keyword is set off by a blank before it, left out after a
// blank. A blank follows a keyword that ends in a letter or '$', but RND, INKEY$ and PI.
bool BlankBefore(uint8_t code) { return code >= 0xC5 && (code < 0xC7 || code > 0xC9); }
bool BlankAfter(uint8_t code) {
  if (code <= 0xA7) return false;
  const char* keyword = kKeywords[code - kFirstKeyword];
  char last = '\0';
  for (; *keyword != '\0'; ++keyword) last = *keyword;
  return (last >= 'A' && last <= 'Z') || last == '$';
}

struct ListingWriter {
  TextSink& sink;
  char last = '\0';

  void Put(const char* text) {
    for (; *text != '\0'; ++text) Put(*text);
  }
  void Put(char c) {
    AppendChar(sink, c);
    last = c;
  }
};

// One quarter of a block graphic per bit: 0 top right, 1 top left, 2 bottom right, 3 bottom left.
char BlockHalf(bool top, bool bottom) {
  if (top) return bottom ? ':' : '\'';
  return bottom ? '.' : ' ';
}

void PutCharacter(ListingWriter& writer, uint8_t code) {
  if (code >= kFirstKeyword) {
    if (BlankBefore(code) && writer.last != ' ') writer.Put(' ');
    writer.Put(kKeywords[code - kFirstKeyword]);
    if (BlankAfter(code)) writer.Put(' ');
  } else if (code >= 0x90) {
    writer.Put('\\');
    writer.Put(static_cast<char>('a' + (code - 0x90)));
  } else if (code >= 0x80) {
    writer.Put('\\');
    writer.Put(BlockHalf((code & 2) != 0, (code & 8) != 0));
    writer.Put(BlockHalf((code & 1) != 0, (code & 4) != 0));
  } else if (code == 0x7F) {
    writer.Put("\\*");
  } else if (code == '\\') {
    writer.Put("\\\\");
  } else if (code >= 0x20) {
    writer.Put(static_cast<char>(code));
  }
}

}  // namespace

const char* BasicKeyword(uint8_t code) {
  return code >= kFirstKeyword ? kKeywords[code - kFirstKeyword] : nullptr;
}

BasicProgram BasicFromTrdosFile(const uint8_t* data, std::size_t size, uint16_t start,
                                uint16_t length) {
  const std::size_t program = start < length ? start : length;
  const std::size_t total = start < length ? length : start;
  BasicProgram result;
  result.bytes = data;
  result.programLength = program < size ? program : size;
  if (total + 4 <= size && data[total] == 0x80 && data[total + 1] == 0xAA) {
    const long line = data[total + 2] | (data[total + 3] << 8);
    if (line < 32768) result.autostartLine = line;
  }
  return result;
}

BasicProgram BasicFromRaw(const uint8_t* data, std::size_t size) {
  BasicProgram result;
  result.bytes = data;
  result.programLength = size;
  if (size >= 4 && data[size - 4] == 0x80 && data[size - 3] == 0xAA) {
    result.programLength = size - 4;
    const long line = data[size - 2] | (data[size - 1] << 8);
    if (line < 32768) result.autostartLine = line;
  }
  return result;
}

void ListBasic(const BasicProgram& program, TextSink& sink) {
  ListingWriter writer{sink};
  if (program.autostartLine != kNoAutostart) {
    writer.Put("Autostart: LINE ");
    AppendDecimal(sink, static_cast<unsigned long>(program.autostartLine), 1);
    writer.Put('\n');
  }
  const uint8_t* bytes = program.bytes;
  const std::size_t end = program.programLength;
  std::size_t offset = 0;
  // Line layout: number (2 bytes, high byte first), length of the rest (2 bytes, low byte
  // first), then the text, which ends with 0x0D.
  while (end - offset >= 4) {
    const long number = (bytes[offset] << 8) | bytes[offset + 1];
    if (number > kLastLineNumber) break;
    const std::size_t stated =
        static_cast<std::size_t>(bytes[offset + 2] | (bytes[offset + 3] << 8));
    const std::size_t text = offset + 4;
    const std::size_t lineEnd = stated < end - text ? text + stated : end;
    AppendDecimal(sink, static_cast<unsigned long>(number), 5);
    writer.last = '0';
    for (std::size_t at = text; at < lineEnd; ++at) {
      const uint8_t code = bytes[at];
      if (code < 0x20) {
        const std::size_t skip = ControlOperandBytes(code);
        at = skip < lineEnd - at ? at + skip : lineEnd;
        continue;
      }
      PutCharacter(writer, code);
    }
    writer.Put('\n');
    if (stated >= end - text) break;
    offset = text + stated;
  }
}

}  // namespace morvex
