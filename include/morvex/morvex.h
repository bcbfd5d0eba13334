/* morvex.h: the C interface of libmorvex, the library behind morvex. It opens a Kelpa archive
 * (a single NAME.$Z or the volumes NAME.$Z0 to NAME.$Z9) by name or from volumes held in memory,
 * lists its entries, unpacks and checks each one, gives the Hobeta file morvex would write for
 * it, and gives the text that `morvex -v` and `morvex -t` print, made by the code morvex prints
 * with. Usable from C11 and C++. The library keeps no state of its own outside the handles:
 * distinct handles may be used from different threads at once; one handle, from one thread at
 * a time.
 *
 * Every call that writes into a caller's buffer takes the buffer, its capacity and a pointer
 * that receives the size needed, and follows one rule: the size pointer is never null; a null
 * buffer comes with capacity 0 and asks for the size alone; a null buffer with room, or a null
 * size pointer, is MORVEX_INVALID_ARGUMENT with nothing written; a buffer smaller than the size
 * (the size and its NUL, for a text) is MORVEX_BUFFER_TOO_SMALL with the size set and the buffer
 * left as it was. Flag bits that a call does not name are ignored; pass 0 for them, since a later
 * version may give them a meaning. docs/API.md lists every result of every call. */
#ifndef MORVEX_MORVEX_H
#define MORVEX_MORVEX_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(MORVEX_SHARED_BUILD)
#define MORVEX_API __declspec(dllexport)
#elif defined(__GNUC__)
#define MORVEX_API __attribute__((visibility("default")))
#else
#define MORVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An open archive. Made by morvex_open or morvex_open_memory, given back by morvex_close. */
typedef struct morvex_archive morvex_archive;

/* What a call came to. 1 to 7 are morvex's fatal errors under the numbers of its exit
 * statuses; they end the reading of the archive. */
typedef enum morvex_result {
  MORVEX_OK = 0,
  MORVEX_CANT_OPEN_ARCHIVE = 1, /* no candidate name opens, or the first volume does not */
  MORVEX_INVALID_HOBETA = 2,    /* a volume is no valid Hobeta file */
  MORVEX_UNEXPECTED_END = 3,    /* the archive ends inside an entry */
  MORVEX_MISSING_VOLUME = 4,    /* the next volume is missing inside an entry */
  MORVEX_TOO_MANY_VOLUMES = 5,  /* an eleventh volume would be needed */
  MORVEX_NOT_AN_ARCHIVE = 6,    /* a volume lacks its archive marker */
  MORVEX_NO_MEMORY = 7,         /* the heap refused the archive's buffers or a handle */
  MORVEX_END = 10,              /* no entry of that index: the archive ended cleanly before it */
  MORVEX_UNKNOWN_METHOD = 11,   /* the entry's method is neither stored nor imploded */
  MORVEX_CORRUPTED_DATA = 12,   /* the entry's packed data do not decode */
  MORVEX_NO_MEMORY_TO_PROCESS = 13, /* the heap refused the decoder's tables for the entry */
  MORVEX_CRC_MISMATCH = 14,         /* the entry unpacked, but its CRC differs */
  MORVEX_BUFFER_TOO_SMALL = 20,     /* the caller's buffer is smaller than *size, which says */
  MORVEX_INVALID_ARGUMENT = 21,     /* a null pointer or a volume without a name */
  MORVEX_BAD_IMAGE = 22,            /* a disk image that no reader of its kind reads */
  MORVEX_IMAGE_FULL = 23            /* the files do not fit the disk image's format */
} morvex_result;

/* One volume (a whole Hobeta file) held by the caller. The library copies it. */
typedef struct morvex_volume {
  const char* name;     /* its file name, such as "GAMES.$Z0": the names resolve as files do */
  const uint8_t* bytes; /* may be null when size is 0 */
  size_t size;
} morvex_volume;

/* One entry, with every field of morvex's listing. */
typedef struct morvex_entry {
  uint32_t index;         /* 0 for the first entry of the archive */
  char display_name[11];  /* as listed: 8 name characters, a blank, the type; '?' for a byte
                             below 0x20 or above 0x7F, DEL (0x7F) kept as morvex lists it;
                             NUL-terminated */
  uint8_t name[8];        /* the TR-DOS name as stored, raw */
  uint8_t type;           /* the TR-DOS type byte */
  uint16_t start;         /* TR-DOS start field */
  uint16_t length;        /* TR-DOS length field */
  uint8_t sectors;        /* sectors of the file, 0 to 255 */
  uint8_t method;         /* 0 stored, 3 imploded, anything else unknown */
  int text;               /* 1 for a text entry (listed " text "), 0 for "binary" */
  uint32_t unpacked_size; /* the listing's Length: the bytes the CRC covers, 0 to 65280 */
  uint32_t packed_size;   /* the listing's Size: packed bytes in the archive, 0 to 65535 */
  uint32_t crc;           /* the stored CRC-32, as listed */
} morvex_entry;

/* The library's version, MAJOR.MINOR such as "1.0": a static string, valid for ever. */
MORVEX_API const char* morvex_version(void);

/* A short text for `result`, such as "probably missing volume". Never null. */
MORVEX_API const char* morvex_result_message(morvex_result result);

/* Opens the archive `name` as morvex resolves it: NAME tries NAME.$Z, then NAME.$Z0; NAME.$Z
 * only itself; NAME.$Zn the volumes from NAME.$Z0. Nothing is read yet but the test opens.
 * *archive receives a handle unless the result is MORVEX_INVALID_ARGUMENT or MORVEX_NO_MEMORY
 * for the handle itself: also when the open fails, so that morvex_error_text and the report
 * texts say what morvex would say. Give every handle back with morvex_close. */
MORVEX_API morvex_result morvex_open(const char* name, morvex_archive** archive);

/* Opens an archive from `count` volumes held in memory, the files to resolve `name` among
 * (null: the name of the first volume named NAME.$Z, else of the first named NAME.$Zn, else of
 * the first volume), in any order; a volume not given is missing, as a file that is not there.
 * The volumes are copied: the caller may free them on return. *archive as for morvex_open. */
MORVEX_API morvex_result morvex_open_memory(const morvex_volume* volumes, size_t count,
                                            const char* name, morvex_archive** archive);

/* Gives back the handle and all it holds. Null is allowed. */
MORVEX_API void morvex_close(morvex_archive* archive);

/* The last fatal error of the handle as morvex words it, such as "probably missing volume
 * GAMES.$Z1"; "" when there was none. Valid until the next call with the handle. */
MORVEX_API const char* morvex_error_text(const morvex_archive* archive);

/* The archive's own name (8 characters, shown as display_name shows a name) once its first volume
 * has been read, else "". Valid until the next call with the handle. */
MORVEX_API const char* morvex_archive_name(const morvex_archive* archive);

/* Fills *entry with entry `index`. Entries are read in stream order; an earlier index reads the
 * archive again from its start. Returns MORVEX_OK, MORVEX_END past the last entry, or the fatal
 * error that stops the reading before it (the handle's open error if its open failed). */
MORVEX_API morvex_result morvex_entry_at(morvex_archive* archive, uint32_t index,
                                         morvex_entry* entry);

/* Unpacks and checks entry `index` into `buffer` (`capacity` bytes; null with 0 asks only for
 * the size, a null buffer with room is MORVEX_INVALID_ARGUMENT; a buffer too small is left as it
 * was), with the window and buffers carried over from the entries before it as morvex
 * carries them, so that it comes out as morvex extracts it. *size receives its unpacked size.
 * Returns MORVEX_OK; MORVEX_CRC_MISMATCH with the bytes as they unpacked; MORVEX_BUFFER_TOO_SMALL;
 * MORVEX_UNKNOWN_METHOD, MORVEX_CORRUPTED_DATA or MORVEX_NO_MEMORY_TO_PROCESS with no bytes; or
 * as morvex_entry_at. */
MORVEX_API morvex_result morvex_unpack(morvex_archive* archive, uint32_t index, void* buffer,
                                       size_t capacity, size_t* size);

/* The Hobeta file morvex writes for entry `index`: its 17-byte header and its sectors. For a
 * good entry only; results as morvex_unpack, MORVEX_CRC_MISMATCH without bytes. */
MORVEX_API morvex_result morvex_hobeta_file(morvex_archive* archive, uint32_t index, void* buffer,
                                            size_t capacity, size_t* size);

/* What a file's name says of an archive by its extension alone, as morvex reads names: the place
 * 0 to 9 of a volume NAME.$Z0 to NAME.$Z9, MORVEX_SINGLE_ARCHIVE for NAME.$Z (either case of z;
 * the name before the point may be empty), MORVEX_NO_ARCHIVE_NAME for any other name or null.
 * Only the last part of a path counts. */
#define MORVEX_SINGLE_ARCHIVE (-1)
#define MORVEX_NO_ARCHIVE_NAME (-2)
MORVEX_API int morvex_volume_of_name(const char* name);

/* With MORVEX_NAME_RAW the name is that of the entry's data alone, NAME.T, as morvex-scan --raw
 * writes them. */
#define MORVEX_NAME_RAW 1

/* The name morvex gives the file of entry `index` before any suffix that keeps a name free:
 * NAME.$T, or NAME.T with MORVEX_NAME_RAW. NAME is the entry's eight name characters without
 * trailing blanks (the first one always kept) and T its type, each character that no file name
 * holds (a blank, an unprintable byte, DEL, and \ / : * ? " < > | . , + = [ ] ;) as '_'; morvex,
 * morvex-scan -x and the browser page name files by this rule. The name (at most 11 bytes) goes to
 * `buffer` with a NUL after it; *length receives its length without the NUL. Returns MORVEX_OK,
 * MORVEX_BUFFER_TOO_SMALL, MORVEX_INVALID_ARGUMENT, or as morvex_entry_at. */
MORVEX_API morvex_result morvex_entry_file_name(morvex_archive* archive, uint32_t index, int flags,
                                                char* buffer, size_t capacity, size_t* length);

/* With MORVEX_TEXT_BANNER the texts begin with morvex's two banner lines. */
#define MORVEX_TEXT_BANNER 1

/* The text `morvex -v` prints for the archive (without the banner unless asked for): archive
 * line, column header, a row per entry, totals, and the error morvex would end with. *text is
 * NUL-terminated, *length bytes long, and valid until the next call with the handle. Returns
 * MORVEX_OK when the archive read to its clean end, else the fatal error that ended it. */
MORVEX_API morvex_result morvex_listing_text(morvex_archive* archive, int flags, const char** text,
                                             size_t* length);

/* The text `morvex -t` prints for the archive: each entry unpacked and checked, its verdict on
 * its line. As morvex_listing_text otherwise; failing entries do not change the result. */
MORVEX_API morvex_result morvex_test_text(morvex_archive* archive, int flags, const char** text,
                                          size_t* length);

/* --- Salvage: what a damaged archive still holds -------------------------------------------
 * A salvage reads the volumes of one archive that morvex would stop at (a volume missing, a
 * Hobeta header spoiled, a file cut short, bad sectors) and hands out, in stream order, every
 * entry that comes back (its data pass the CRC check, and its Hobeta file is the one morvex
 * would write), every entry lost (its header was seen, its data fail) and every range of the
 * stream skipped. docs/salvage.md says which volume rules are relaxed and how the stream is
 * searched. */

/* A salvage of one archive. Made by morvex_salvage_open, given back by morvex_salvage_close. */
typedef struct morvex_salvage morvex_salvage;

typedef enum morvex_finding_kind {
  MORVEX_FINDING_RECOVERED = 1, /* an entry that passed its CRC check */
  MORVEX_FINDING_LOST = 2,      /* an entry whose header was seen but whose data fail */
  MORVEX_FINDING_SKIPPED = 3    /* a range of the stream passed over */
} morvex_finding_kind;

/* Why an entry was lost or a range skipped (MORVEX_REASON_NONE for a recovered entry). */
typedef enum morvex_finding_reason {
  MORVEX_REASON_NONE = 0,
  MORVEX_LOST_CORRUPTED_DATA = 1,     /* the decoder met an invalid code */
  MORVEX_LOST_CRC_MISMATCH = 2,       /* unpacked, but the CRC differs */
  MORVEX_LOST_NO_MEMORY = 3,          /* no memory for the decoder's tables */
  MORVEX_LOST_UNKNOWN_METHOD = 4,     /* neither stored nor imploded */
  MORVEX_LOST_DATA_MISSING = 5,       /* its data run into missing bytes */
  MORVEX_LOST_STREAM_ENDS = 6,        /* its data run past the end of the stream */
  MORVEX_SKIPPED_MISSING_VOLUME = 20, /* the volume is not there */
  MORVEX_SKIPPED_REFUSED_VOLUME = 21, /* the volume's file cannot be read as one */
  MORVEX_SKIPPED_CUT_SHORT = 22,      /* the volume's file ends before its share */
  MORVEX_SKIPPED_BROKEN_HEADER = 23,  /* bytes that cannot be an entry header: searched */
  MORVEX_SKIPPED_LEADS_NOWHERE = 24,  /* after an entry whose packed size led nowhere: searched */
  MORVEX_SKIPPED_AFTER_GAP = 25,      /* searched for the first entry after missing bytes */
  MORVEX_SKIPPED_LOST_ENTRY_DATA = 26 /* the rest of a lost entry's data, after missing bytes */
} morvex_finding_reason;

/* One finding. Findings follow each other on the stream without gap or overlap. */
typedef struct morvex_finding {
  morvex_finding_kind kind;
  morvex_finding_reason reason;
  uint32_t volume;     /* where it begins: the volume (0 for a single NAME.$Z) */
  uint32_t offset;     /* and the offset in that volume's data part (the file offset less 17) */
  uint32_t length;     /* stream bytes it covers; a skipped range never crosses a volume's end */
  morvex_entry entry;  /* recovered and lost: the entry, its index counting recovered and lost
                          entries in stream order; zero for a skipped range */
  const uint8_t* file; /* recovered: the Hobeta file morvex would write for the entry (and lost
                          after a CRC mismatch with MORVEX_SALVAGE_KEEP_DAMAGED: the file as it
                          would be had the check passed); else null. Valid until the next call */
  size_t file_size;
} morvex_finding;

/* With MORVEX_SALVAGE_KEEP_DAMAGED lost entries that unpacked but fail their CRC check come
 * with their file, for a caller that keeps them apart from the good ones. */
#define MORVEX_SALVAGE_KEEP_DAMAGED 1

/* Starts a salvage of the `count` volumes held by the caller (copied: the caller may free them
 * on return): one named NAME.$Z, read alone, or volumes NAME.$Z0 to NAME.$Z9 (either case of z)
 * in any order, each taking the place its digit gives; a place without a volume is missing.
 * Returns MORVEX_OK with *salvage set; MORVEX_INVALID_ARGUMENT for a null pointer, a volume
 * without a name, a name that is neither form, or two volumes for one place; MORVEX_NO_MEMORY. */
MORVEX_API morvex_result morvex_salvage_open(const morvex_volume* volumes, size_t count, int flags,
                                             morvex_salvage** salvage);

/* Fills *finding with the next finding. Returns MORVEX_OK, or MORVEX_END once the whole stream
 * has been accounted for. */
MORVEX_API morvex_result morvex_salvage_next(morvex_salvage* salvage, morvex_finding* finding);

/* The archive's own name from its first volume (8 characters, shown as display_name shows a
 * name), or "" when the first volume is missing or refused. Valid until the handle is closed. */
MORVEX_API const char* morvex_salvage_archive_name(const morvex_salvage* salvage);

/* A stable word for `reason`, such as "missing-volume" or "crc-mismatch"; "" for
 * MORVEX_REASON_NONE. Never null. */
MORVEX_API const char* morvex_finding_reason_word(morvex_finding_reason reason);

/* Gives back the salvage and all it holds. Null is allowed. */
MORVEX_API void morvex_salvage_close(morvex_salvage* salvage);

/* The kinds of TR-DOS disk image. docs/disk-images.md says how each is read. */
typedef enum morvex_image_kind {
  MORVEX_IMAGE_AUTO = -1, /* known by its content: an .scl's "SINCLAIR", an .fdi, .udi or
                             TeleDisk header, else a .trd */
  MORVEX_IMAGE_TRD = 0,   /* a .trd disk image: its sectors in order, of any size that holds the
                             catalogue, up to 128 cylinders x 2 sides */
  MORVEX_IMAGE_SCL = 1,   /* an .scl container */
  MORVEX_IMAGE_FDI = 2,   /* an .fdi image: tracks and sectors with their flags */
  MORVEX_IMAGE_UDI = 3,   /* an uncompressed .udi image: raw MFM tracks */
  MORVEX_IMAGE_TD0 = 4    /* a TeleDisk image of one file, normal or advanced compression */
} morvex_image_kind;

/* The archives on a disk image held by the caller: each catalogue file of type 'Z' whose start
 * field holds "IP" is a volume (a later one named with eight asterisks), read as the Hobeta file
 * it becomes when copied off the disk; deleted files are skipped; the volumes of a set follow
 * each other in catalogue order, a later one joining the set before it while that set's last
 * volume is full. *count receives the number of sets. Returns MORVEX_OK, MORVEX_BAD_IMAGE or
 * MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_image_archives(const uint8_t* image, size_t size,
                                               morvex_image_kind kind, uint32_t* count);

/* Opens set `index` (0 for the first) of the disk image as morvex_open_memory opens volumes,
 * its volumes named NAME.$Z0, NAME.$Z1, ... (NAME the set's own name; "********" for a set
 * whose first volume is not on the image, which then does not open). The image is copied.
 * Returns as morvex_open_memory, or MORVEX_BAD_IMAGE, or MORVEX_END when the image holds fewer
 * sets; *archive as for morvex_open. A set that goes on on another disk misses its next
 * volume, as a set of files would. */
MORVEX_API morvex_result morvex_open_image(const uint8_t* image, size_t size,
                                           morvex_image_kind kind, uint32_t index,
                                           morvex_archive** archive);

/* The archives on `count` disk images held by the caller (each a morvex_volume: its name, its
 * bytes; the kind known by its content), taken in the order given as the disks of one
 * collection: a set whose last volume is full at the end of one image goes on with the later
 * volumes that open the next. *sets receives the number of sets. Returns MORVEX_OK,
 * MORVEX_BAD_IMAGE (an image that cannot be read) or MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_images_archives(const morvex_volume* images, size_t count,
                                                uint32_t* sets);

/* Opens set `index` of those images as morvex_open_image opens a set of one. Returns as
 * morvex_open_image. The images are copied. */
MORVEX_API morvex_result morvex_open_images(const morvex_volume* images, size_t count,
                                            uint32_t index, morvex_archive** archive);

/* --- A disk image's catalogue: its files, whatever they hold ------------------------------
 * A plain disk (no archive on it) is listed and unpacked by these calls: every file of its
 * catalogue in order, deleted ones included, with every field, what became of its sectors, and
 * its bytes. docs/disk-images.md says how each kind is read (cut images, damaged sectors). */

/* A disk image read. Made by morvex_image_open, given back by morvex_image_close. */
typedef struct morvex_image morvex_image;

/* What a file of a catalogue is, besides its fields: bits of morvex_image_file.flags. */
#define MORVEX_FILE_DELETED 1 /* its name begins with byte 1: deleted, its sectors in place */
#define MORVEX_FILE_CUT 2     /* some of its sectors lie past the image's end */
#define MORVEX_FILE_DAMAGED 4 /* some of its sectors are missing from the image or damaged */

/* One file of a catalogue. */
typedef struct morvex_image_file {
  uint32_t index;          /* its place in the catalogue, 0 for the first */
  char display_name[11];   /* 8 name characters, a blank, the type; '?' for an unprintable byte;
                              NUL-terminated */
  uint8_t name[8];         /* the TR-DOS name as stored, raw */
  uint8_t type;            /* the TR-DOS type byte */
  uint16_t start;          /* TR-DOS start field */
  uint16_t length;         /* TR-DOS length field */
  uint8_t sectors;         /* sectors of the file, 0 to 255 */
  uint8_t first_sector;    /* on a disk: its place, sector 0 to 15 of its track, as the catalogue
                              gives it; 0 in an .scl container */
  uint8_t first_track;     /* on a disk: its logical track; 0 in an .scl container */
  int on_disk;             /* 1 when first_sector and first_track are a place on a disk */
  uint64_t offset;         /* where its first sector lies in the image, in bytes */
  uint32_t flags;          /* MORVEX_FILE_DELETED, MORVEX_FILE_CUT, MORVEX_FILE_DAMAGED */
  uint8_t cut_sectors;     /* of its sectors, those past the image's end */
  uint8_t missing_sectors; /* those inside the image that it lacks */
  uint8_t damaged_sectors; /* those the image marks as failing their check */
} morvex_image_file;

/* Reads the disk image of `size` bytes (copied: the caller may free it on return) as `kind`,
 * or with MORVEX_IMAGE_AUTO as the kind its content shows. Returns MORVEX_OK with *image set;
 * MORVEX_BAD_IMAGE (no readable image of that kind; *image null), MORVEX_INVALID_ARGUMENT or
 * MORVEX_NO_MEMORY. */
MORVEX_API morvex_result morvex_image_open(const uint8_t* bytes, size_t size,
                                           morvex_image_kind kind, morvex_image** image);

/* The kind the image was read as. */
MORVEX_API morvex_image_kind morvex_image_kind_read(const morvex_image* image);

/* The number of files of its catalogue, deleted ones included. */
MORVEX_API uint32_t morvex_image_file_count(const morvex_image* image);

/* The disk's label (8 characters, '?' for an unprintable byte), or "" for a kind that has none
 * (.scl). Valid while the handle is open. */
MORVEX_API const char* morvex_image_label(const morvex_image* image);

/* Fills *file with file `index` of the catalogue. Returns MORVEX_OK, MORVEX_END past the last
 * file, or MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_image_file_at(const morvex_image* image, uint32_t index,
                                              morvex_image_file* file);

/* With MORVEX_IMAGE_FILE_HOBETA the bytes are the Hobeta file that the file becomes when copied
 * off the disk (its 17-byte header, then its sectors). */
#define MORVEX_IMAGE_FILE_HOBETA 1

/* The bytes of file `index`: its sectors x 256 bytes (zero bytes where they are cut or missing,
 * as read where damaged), or with MORVEX_IMAGE_FILE_HOBETA its Hobeta file. Into `buffer` as
 * morvex_unpack (null with 0 asks only for the size); *size receives the size. Returns
 * MORVEX_OK, MORVEX_BUFFER_TOO_SMALL, MORVEX_END past the last file or
 * MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_image_file_bytes(const morvex_image* image, uint32_t index,
                                                 int flags, void* buffer, size_t capacity,
                                                 size_t* size);

/* The name morvex gives file `index` when it writes it out, by the rule of
 * morvex_entry_file_name (MORVEX_NAME_RAW for NAME.T). Returns as morvex_entry_file_name, or
 * MORVEX_END past the last file. */
MORVEX_API morvex_result morvex_image_file_name(const morvex_image* image, uint32_t index,
                                                int flags, char* buffer, size_t capacity,
                                                size_t* length);

/* Gives back the handle and all it holds. Null is allowed. */
MORVEX_API void morvex_image_close(morvex_image* image);

/* ---- Showing ZX Spectrum files, and disk images ----------------------------------------------
 * The renderers that morvex-view and the browser page share, and the .trd and .scl images that
 * morvex-image writes. Plain functions over the caller's bytes; none keeps any state. */

/* What a file is best shown as. */
typedef enum morvex_view {
  MORVEX_VIEW_SCREEN = 0, /* type C of a screen format's size: a picture (morvex_render_picture) */
  MORVEX_VIEW_BASIC = 1,  /* type B: a BASIC listing */
  MORVEX_VIEW_TEXT = 2,   /* printable ASCII, tabs and line ends: the text */
  MORVEX_VIEW_HEX = 3     /* anything else: a hex dump */
} morvex_view;

/* A ZX Spectrum file to show: a catalogued file (a Hobeta file's) or a raw one. */
typedef struct morvex_zx_file {
  uint8_t type;        /* the TR-DOS type byte */
  uint16_t start;      /* the TR-DOS start field; with has_catalogue only */
  uint16_t length;     /* the TR-DOS length field: the contents' size; with has_catalogue only */
  int has_catalogue;   /* 1: data are the file's sectors; 0: a raw file, all of it contents */
  const uint8_t* data; /* may be null when size is 0 */
  size_t size;
} morvex_zx_file;

/* Milliseconds of each FLASH phase: the machine swaps ink and paper every 16 frames of 50 Hz. */
#define MORVEX_FLASH_MILLISECONDS 320

/* Fills *file from a whole Hobeta file of `size` bytes; file->data points into `bytes`.
 * Returns MORVEX_OK, MORVEX_INVALID_HOBETA (a wrong checksum, sector field or size) or
 * MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_zx_file_from_hobeta(const void* bytes, size_t size,
                                                    morvex_zx_file* file);

/* The view that suits the file: BASIC for type B, SCREEN for type C whose contents are as long as
 * a screen format's files (morvex_screen_format), TEXT when the contents read as text (printable
 * ASCII, tabs and line ends, with at most one other byte in 32), HEX otherwise. */
MORVEX_API morvex_view morvex_view_of(const morvex_zx_file* file);

/* The text of a view: the BASIC listing (line numbers, 48K keywords, numbers as typed, the
 * autostart line named first as "Autostart: LINE n"), the text (each other byte marked as \xNN),
 * or a hex dump (for HEX and SCREEN; addresses from a catalogued code file's start field):
 * printable ASCII and line ends only. It goes to `buffer` (`capacity` bytes; null with
 * 0 asks only for the size) with a NUL after it; *size receives its length without the NUL.
 * Returns MORVEX_OK, MORVEX_BUFFER_TOO_SMALL or MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_view_text(const morvex_zx_file* file, morvex_view view,
                                          char* buffer, size_t capacity, size_t* size);

/* Draws `size` bytes of screen memory (6144 bitmap bytes in the machine's line order, then 768
 * attributes; missing bytes count as 0) as RGBA pixels, 4 bytes each with alpha 255, rows from
 * the top: 256 x `scale` by 192 x `scale`, no smoothing, `scale` 1 to 8, in FLASH phase
 * `flash_phase` (0 as stored, 1 with ink and paper swapped in the flashing cells). *size
 * receives the bytes needed. Returns MORVEX_OK, MORVEX_BUFFER_TOO_SMALL or
 * MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_render_screen(const void* screen, size_t size, int flash_phase,
                                              int scale, uint8_t* rgba, size_t capacity,
                                              size_t* needed);

/* 1 when a cell of the screen has its FLASH bit set (the picture changes with the phase),
 * else 0. */
MORVEX_API int morvex_screen_flashes(const void* screen, size_t size);

/* The screen files of the scene, each known by its size alone (bitmaps in the machine's line
 * order; docs/API.md gives each layout). */
typedef enum morvex_screen_format {
  MORVEX_SCREEN_NONE = -1,
  MORVEX_SCREEN_STANDARD = 0,      /* 6912: bitmap, an attribute per 8 x 8 cell */
  MORVEX_SCREEN_ULA_PLUS = 1,      /* 6976: a screen and its 64-colour palette */
  MORVEX_SCREEN_HI_COLOUR = 2,     /* 12288: Timex hi-colour, an attribute per 8 x 1 */
  MORVEX_SCREEN_HI_RES = 3,        /* 12289: Timex 512 x 192 in two colours */
  MORVEX_SCREEN_GIGASCREEN = 4,    /* 13824: two screens shown in turn, drawn as their mix */
  MORVEX_SCREEN_MULTICOLOUR_2 = 5, /* 9216: an attribute per 8 x 2 */
  MORVEX_SCREEN_MULTICOLOUR_4 = 6, /* 7680: an attribute per 8 x 4 */
  MORVEX_SCREEN_BORDER = 7,        /* 11136: a screen and its border, 384 x 304 */
  MORVEX_SCREEN_TRICOLOUR = 8      /* 18432: red, green and blue bitmaps, drawn as their sum */
} morvex_screen_format;

/* The screen format of the file: that whose size its contents have, for type C; else NONE. */
MORVEX_API morvex_screen_format morvex_screen_format_of(const morvex_zx_file* file);

/* The format whose files are `size` bytes long, or MORVEX_SCREEN_NONE. */
MORVEX_API morvex_screen_format morvex_screen_format_of_size(size_t size);

/* A short English name of the format, such as "Timex hi-colour screen"; "" for NONE. */
MORVEX_API const char* morvex_screen_format_name(morvex_screen_format format);

/* Draws `size` bytes of a screen file of `format` (missing bytes count as 0) as RGBA pixels, 4
 * bytes each with alpha 255, rows from the top, `scale` 1 to 8 pixels per picture pixel each way,
 * in FLASH phase `flash_phase` (0 or 1). `border` is -1 for none, else the border's colour 0 to 7
 * (7 is the machine's own) for a file that does not carry one: a border screen always shows its
 * own, a hi-res screen its paper colour. The picture is 256 x 192 (hi-res 512 x 384, its lines
 * drawn twice), and with a border 320 x 256 (hi-res 640 x 512); a border screen is 384 x 304
 * always. *needed receives the bytes (`rgba` and `capacity` as for every call with a caller's
 * buffer), *width and *height the size before scaling unless they are null. Exactly *needed bytes
 * are written. Returns MORVEX_OK, MORVEX_BUFFER_TOO_SMALL (nothing written) or
 * MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_render_picture(const void* bytes, size_t size,
                                               morvex_screen_format format, int flash_phase,
                                               int border, int scale, uint8_t* rgba,
                                               size_t capacity, size_t* needed, uint32_t* width,
                                               uint32_t* height);

/* 1 when the picture of the file changes with the FLASH phase, else 0 (ULA+, hi-res and
 * tricolour screens never flash). */
MORVEX_API int morvex_picture_flashes(const void* bytes, size_t size, morvex_screen_format format);

/* Draws the BASIC listing of the file (type B: a catalogued file's program by its start and
 * length fields, a raw file's with its trailer) as the machine lists it: 32 columns of 8 x 8
 * characters in the library's own character set, lines wrapped, the colour codes of each line
 * (INK, PAPER, FLASH, BRIGHT, INVERSE) applied up to its end, in FLASH phase `flash_phase`;
 * RGBA as morvex_render_picture, 256 x `scale` wide, 8 x `scale` a row of characters. *needed
 * receives the bytes, *width and *height the size before scaling unless null, *flashes (unless
 * null) 1 when some character flashes. Returns MORVEX_OK, MORVEX_BUFFER_TOO_SMALL or
 * MORVEX_INVALID_ARGUMENT (also for a file that is not of type B). */
MORVEX_API morvex_result morvex_render_listing(const morvex_zx_file* file, int flash_phase,
                                               int scale, uint8_t* rgba, size_t capacity,
                                               size_t* needed, uint32_t* width, uint32_t* height,
                                               int* flashes);

/* The files of a tape held by the caller: a .tap file, or a .tzx file (by its "ZXTape!"
 * signature) whose standard-speed blocks hold the same blocks. Each header block and the data
 * block after it make one file: a Program a BASIC file, Bytes a code file at its start.
 * *count receives the number of files. Returns MORVEX_OK, MORVEX_BAD_IMAGE for a tape that
 * cannot be read (cut short, a check byte that does not match, an unknown .tzx block) or
 * MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_tape_files(const uint8_t* tape, size_t size, uint32_t* count);

/* File `index` of the tape as the Hobeta file it becomes (its name the tape name's first eight
 * characters), into `buffer` as for every call with a caller's buffer. Returns MORVEX_OK,
 * MORVEX_BUFFER_TOO_SMALL, MORVEX_END past the last file, MORVEX_BAD_IMAGE or
 * MORVEX_INVALID_ARGUMENT. */
MORVEX_API morvex_result morvex_tape_hobeta_file(const uint8_t* tape, size_t size, uint32_t index,
                                                 void* buffer, size_t capacity, size_t* file_size);

/* The palette, 16 colours of red, green and blue: index = colour (bit 0 blue, bit 1 red, bit 2
 * green) + 8 at BRIGHT level; each value is 0x00, 0xD7 or (BRIGHT) 0xFF. */
MORVEX_API void morvex_palette(uint8_t rgb[48]);

/* The disk image that morvex-image writes for the archive, of `kind` MORVEX_IMAGE_TRD or
 * MORVEX_IMAGE_SCL: every good entry, in stream order, as the file morvex extracts; a .trd
 * carries the archive's own name as its label. Entries that
 * fail are left out. Into `buffer` as morvex_unpack; *size receives its size. Returns MORVEX_OK,
 * MORVEX_BUFFER_TOO_SMALL, MORVEX_IMAGE_FULL when the files do not fit the format, or the fatal
 * error that stops the archive before its first entry. */
MORVEX_API morvex_result morvex_entries_image(morvex_archive* archive, morvex_image_kind kind,
                                              void* buffer, size_t capacity, size_t* size);

#ifdef __cplusplus
}
#endif

#endif /* MORVEX_MORVEX_H */
