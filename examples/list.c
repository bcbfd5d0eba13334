/* list.c: lists a Kelpa archive through libmorvex, in the layout of `morvex -v` (without its
 * banner), from the fields of each entry; with --text, prints the listing text that the library
 * makes with morvex's own code instead. Ends with morvex's exit status: 0, or the number of the
 * fatal error that ended the listing.
 *
 *   cc -std=c11 list.c $(pkg-config --cflags --libs morvex) -o list
 *   ./list GAMES          (GAMES.$Z, or the volumes GAMES.$Z0 to GAMES.$Z9) */
#include <morvex/morvex.h>
#include <stdio.h>
#include <string.h>

/* The saving in tenths of a percent, printed as "%3d.%1d%%" prints it; a negative one with one
 * minus sign in front of its whole part. */
static void print_ratio(long packed, long unpacked) {
  const long ratio = unpacked == 0 ? 0 : 1000 - packed * 1000 / unpacked;
  if (ratio >= 0) {
    printf("%3ld.%1ld%%", ratio / 10, ratio % 10);
  } else {
    char whole[24];
    snprintf(whole, sizeof whole, "-%ld", -ratio / 10);
    printf("%3s.%1ld%%", whole, -ratio % 10);
  }
}

static const char* method_word(uint8_t method) {
  return method == 0 ? "Stored " : method == 3 ? "Implode" : "Unknown";
}

static int list_fields(morvex_archive* archive, morvex_result opened) {
  long rows = 0, total_length = 0, total_size = 0;
  morvex_result result = opened;
  morvex_entry entry;
  uint32_t index = 0;
  while (result == MORVEX_OK && (result = morvex_entry_at(archive, index, &entry)) == MORVEX_OK) {
    if (index == 0) {
      printf("\nKelpa archive: %s\n\n", morvex_archive_name(archive));
      printf(
          " Length   Method    Size    Ratio   CRC-32    Type      Name\n"
          "-------  --------  ------  ------  --------  ------  ----------\n");
    }
    printf(" %6ld   %s  %6ld  ", (long)entry.unpacked_size, method_word(entry.method),
           (long)entry.packed_size);
    print_ratio((long)entry.packed_size, (long)entry.unpacked_size);
    printf("  %8lx  %s  %s\n", (unsigned long)entry.crc, entry.text ? " text " : "binary",
           entry.display_name);
    ++rows;
    total_length += (long)entry.unpacked_size;
    total_size += (long)entry.packed_size;
    ++index;
  }
  if (rows > 0) {
    printf(
        "-------            ------  ------                    ----------\n %6ld            %6ld  ",
        total_length, total_size);
    print_ratio(total_size, total_length);
    printf("                         %5ld\n", rows);
  }
  if (result == MORVEX_END) return 0;
  printf("\nError: %s\n", morvex_error_text(archive));
  return (int)result;
}

static int list_text(morvex_archive* archive) {
  const char* text = NULL;
  size_t length = 0;
  const morvex_result result = morvex_listing_text(archive, MORVEX_TEXT_BANNER, &text, &length);
  fwrite(text, 1, length, stdout);
  return (int)result;
}

int main(int argc, char** argv) {
  const int text = argc == 3 && strcmp(argv[1], "--text") == 0;
  if (argc != 2 && !text) {
    fprintf(stderr, "usage: list [--text] ARCHIVE\n");
    return 2;
  }
  morvex_archive* archive = NULL;
  const morvex_result opened = morvex_open(argv[argc - 1], &archive);
  if (archive == NULL) {
    fprintf(stderr, "list: %s\n", morvex_result_message(opened));
    return (int)opened;
  }
  const int status = text ? list_text(archive) : list_fields(archive, opened);
  morvex_close(archive);
  return status;
}
