// basic_listing.cc: BASIC program lines to listing text.
#include "zxfiles/basic_listing.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace morvex {
namespace {

constexpr uint8_t kFirstKeyword = 0xA5;  // RND; 0xA3 and 0xA4 are graphics on the 48K machine
constexpr uint8_t kNumberMarker = 0x0E;  // followed by the five-byte form of the number typed
constexpr long kLastLineNumber = 16383;  // a larger number marks the end of the program area
constexpr uint8_t kLineEnd = 0x0D;
constexpr uint8_t kBinToken = 0xC4;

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

}  // namespace

std::size_t ControlOperandBytes(uint8_t code) {
  if (code >= 0x10 && code <= 0x15) return 1;
  if (code == 0x16 || code == 0x17) return 2;
  if (code == kNumberMarker) return 5;
  return 0;
}

bool KeywordBlankBefore(uint8_t code) { return code >= 0xC5 && (code < 0xC7 || code > 0xC9); }
bool KeywordBlankAfter(uint8_t code) {
  if (code <= 0xA7) return false;
  const char* keyword = kKeywords[code - kFirstKeyword];
  char last = '\0';
  for (; *keyword != '\0'; ++keyword) last = *keyword;
  return (last >= 'A' && last <= 'Z') || last == '$';
}

namespace {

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
    if (KeywordBlankBefore(code) && writer.last != ' ') writer.Put(' ');
    writer.Put(kKeywords[code - kFirstKeyword]);
    if (KeywordBlankAfter(code)) writer.Put(' ');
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

bool NextBasicLine(const BasicProgram& program, std::size_t& offset, BasicLine& line) {
  // Line layout: number (2 bytes, high byte first), length of the rest (2 bytes, low byte
  // first), then the text, which ends with 0x0D.
  const uint8_t* bytes = program.bytes;
  const std::size_t end = program.programLength;
  if (offset > end || end - offset < 4) return false;
  line.number = (bytes[offset] << 8) | bytes[offset + 1];
  if (line.number > kLastLineNumber) return false;
  const std::size_t stated = static_cast<std::size_t>(bytes[offset + 2] | (bytes[offset + 3] << 8));
  line.text = offset + 4;
  // A length that runs past the program area: the line is listed up to that end, the last one.
  line.end = stated < end - line.text ? line.text + stated : end;
  offset = stated < end - line.text ? line.end : end;
  return true;
}

bool LooksLikeBasic(const uint8_t* data, std::size_t size) {
  std::size_t offset = 0;
  std::size_t lines = 0;
  while (size - offset >= 4) {
    const long number = (data[offset] << 8) | data[offset + 1];
    if (number > kLastLineNumber) break;
    const std::size_t stated = static_cast<std::size_t>(data[offset + 2] | (data[offset + 3] << 8));
    if (stated == 0 || stated > size - offset - 4 || data[offset + 3 + stated] != kLineEnd) {
      return false;
    }
    offset += 4 + stated;
    ++lines;
  }
  return lines > 0 && (offset == size || size - offset >= 4);
}

double StoredNumberValue(const uint8_t form[5]) {
  if (form[0] == 0) {
    // Small integer: 0, the sign (0 or 0xFF), the value low byte first, 0.
    const long value = form[2] | (form[3] << 8);
    return form[1] == 0xFF ? static_cast<double>(value - 65536) : static_cast<double>(value);
  }
  const uint32_t mantissa = (static_cast<uint32_t>(form[1] | 0x80) << 24) |
                            (static_cast<uint32_t>(form[2]) << 16) |
                            (static_cast<uint32_t>(form[3]) << 8) | form[4];
  const double value = std::ldexp(static_cast<double>(mantissa), form[0] - 128 - 32);
  return (form[1] & 0x80) != 0 ? -value : value;
}

bool IsHiddenNumber(double stored, double printed) {
  return std::fabs(stored - printed) > std::ldexp(std::fabs(stored), -30);
}

namespace {

bool IsNumberCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The characters shown just before a number's stored form: those that may belong to its
// digits, with where each lies, and the byte shown before them. Control codes and their operands
// between them show nothing, so they are passed over, as the digits read on the screen.
struct ShownRun {
  std::string characters;
  std::vector<std::size_t> places;
  uint8_t before = 0;  // the byte shown before the run (blanks passed over), 0 for none
};

void Show(ShownRun& run, const uint8_t* bytes, std::size_t at) {
  const uint8_t c = bytes[at];
  if (IsNumberCharacter(c)) {
    run.characters += static_cast<char>(c);
    run.places.push_back(at);
    return;
  }
  if (c == ' ' && run.characters.empty()) return;
  run.characters.clear();
  run.places.clear();
  run.before = c;
}

// The printed digits of the number whose stored form follows the run: its longest end that reads
// whole as a number (after BIN as binary digits; BIN alone is 0). Returns the index in the run
// where the digits begin, or the run's length when none do and the number shows no value.
std::size_t PrintedNumber(const ShownRun& run, double& value, bool& shown) {
  const bool binary = run.before == kBinToken;
  for (std::size_t from = 0; from < run.characters.size(); ++from) {
    const char first = run.characters[from];
    if (!((first >= '0' && first <= '9') || first == '.')) continue;
    const std::string digits = run.characters.substr(from);
    char* end = nullptr;
    value = binary ? static_cast<double>(std::strtoul(digits.c_str(), &end, 2))
                   : std::strtod(digits.c_str(), &end);
    if (end != nullptr && *end == '\0') {
      shown = true;
      return from;
    }
  }
  value = 0;
  shown = binary;  // BIN with no digits reads as 0
  return run.characters.size();
}

void PutCode(ListingWriter& writer, uint8_t code) {
  static const char kDigits[] = "0123456789abcdef";
  writer.Put("\\{0x");
  writer.Put(kDigits[code >> 4]);
  writer.Put(kDigits[code & 0x0F]);
  writer.Put('}');
}

void PutOperand(ListingWriter& writer, uint8_t operand) {
  writer.Put("\\{");
  AppendDecimal(writer.sink, operand, 1);
  writer.Put('}');
}

// The text of one line in the marked style: [text, lineEnd) without its final line end.
void PutMarkedLine(ListingWriter& writer, const uint8_t* bytes, std::size_t text,
                   std::size_t lineEnd) {
  // The hidden numbers' printed digits, found first, so that they are written as codes too.
  std::string hidden(lineEnd - text, '\0');
  ShownRun run;
  for (std::size_t at = text; at < lineEnd; ++at) {
    const uint8_t code = bytes[at];
    if (code == kNumberMarker && lineEnd - at > 5) {
      double printed = 0;
      bool shown = false;
      const std::size_t from = PrintedNumber(run, printed, shown);
      if (!shown || IsHiddenNumber(StoredNumberValue(bytes + at + 1), printed)) {
        const std::size_t first = from < run.places.size() ? run.places[from] : at;
        for (std::size_t marked = first; marked <= at + 5; ++marked) hidden[marked - text] = 1;
      }
      at += 5;
      run = ShownRun{};
    } else if (code < 0x20) {
      at += ControlOperandBytes(code) < lineEnd - at ? ControlOperandBytes(code) : lineEnd - at;
    } else {
      Show(run, bytes, at);
    }
  }
  for (std::size_t at = text; at < lineEnd; ++at) {
    const uint8_t code = bytes[at];
    if (hidden[at - text] != 0) {
      PutCode(writer, code);
    } else if (code == kNumberMarker) {
      at = lineEnd - at > 5 ? at + 5 : lineEnd;
    } else if (code == kLineEnd && at + 1 == lineEnd) {
      break;
    } else if (code < 0x20) {
      PutCode(writer, code);
      for (std::size_t operand = 0; operand < ControlOperandBytes(code) && at + 1 < lineEnd;
           ++operand) {
        PutOperand(writer, bytes[++at]);
      }
    } else {
      PutCharacter(writer, code);
    }
  }
}

}  // namespace

void ListBasic(const BasicProgram& program, TextSink& sink, ListingStyle style) {
  ListingWriter writer{sink};
  if (program.autostartLine != kNoAutostart) {
    writer.Put(style.marks ? "# Autostart: LINE " : "Autostart: LINE ");
    AppendDecimal(sink, static_cast<unsigned long>(program.autostartLine), 1);
    writer.Put('\n');
  }
  const uint8_t* bytes = program.bytes;
  BasicLine line;
  for (std::size_t offset = 0; NextBasicLine(program, offset, line);) {
    const std::size_t lineEnd = line.end;
    AppendDecimal(sink, static_cast<unsigned long>(line.number), 5);
    writer.last = '0';
    if (style.marks) {
      PutMarkedLine(writer, bytes, line.text, lineEnd);
    } else {
      for (std::size_t at = line.text; at < lineEnd; ++at) {
        const uint8_t code = bytes[at];
        if (code < 0x20) {
          const std::size_t skip = ControlOperandBytes(code);
          at = skip < lineEnd - at ? at + skip : lineEnd;
          continue;
        }
        PutCharacter(writer, code);
      }
    }
    writer.Put('\n');
  }
}

}  // namespace morvex
