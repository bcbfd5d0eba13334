// page_core.cc: the browser page's door to the library, compiled to WebAssembly: plain C
// functions over the C interface (morvex/morvex.h) that the page's script calls without any
// binding layer. The page hands in its files; the archive is opened from them in memory, its
// texts, entries, files and disk images come from the interface, and so do the previews.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "morvex/morvex.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define PAGE_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define PAGE_EXPORT extern "C"
#endif

namespace {

// The page's one archive and what it last asked for. The page does one thing at a time, so one
// record serves it; it lives as long as the page.
struct PageSession {
  std::vector<std::string> names;  // the files handed in, and their bytes
  std::vector<std::vector<uint8_t>> files;
  morvex_archive* archive = nullptr;
  morvex_image* disk = nullptr;  // the last plain disk opened, its files listed
  uint32_t imageArchives = 0;    // archives on the last image opened
  std::string text;              // the last text asked for
  std::vector<uint8_t> bytes;    // the last bytes asked for
  std::vector<uint8_t> shown;    // the file previewed last, and what it is
  morvex_zx_file file{};
  morvex_view view = MORVEX_VIEW_HEX;
  uint32_t width = 0;  // of the last picture drawn
  uint32_t height = 0;
  std::vector<std::vector<uint8_t>> found;  // the recovered files of the last salvage
};

PageSession& Session() {
  static PageSession session;
  return session;
}

void CloseArchive(PageSession& session) {
  morvex_close(session.archive);
  session.archive = nullptr;
  morvex_image_close(session.disk);
  session.disk = nullptr;
}

// The words morvex -t ends an entry's line with, for the result of unpacking it.
const char* Verdict(morvex_result result) {
  switch (result) {
    case MORVEX_OK:
      return "OK";
    case MORVEX_CRC_MISMATCH:
      return "error: file fails CRC check";
    case MORVEX_NO_MEMORY_TO_PROCESS:
      return "error: no memory to process";
    case MORVEX_UNKNOWN_METHOD:
      return "unknown method: skipped";
    default:
      return "error: corrupted data";
  }
}

void AppendJsonString(std::string& json, const char* text) {
  json += '"';
  for (; *text != '\0'; ++text) {
    const auto c = static_cast<unsigned char>(*text);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json += static_cast<char>(c);
    }
  }
  json += '"';
}

}  // namespace

// Forgets every file and the archive.
PAGE_EXPORT void page_clear() {
  PageSession& session = Session();
  CloseArchive(session);
  session.names.clear();
  session.files.clear();
}

// Hands in a file of `size` bytes under `name`.
PAGE_EXPORT void page_add_file(const char* name, const uint8_t* bytes, std::size_t size) {
  PageSession& session = Session();
  session.names.emplace_back(name);
  session.files.emplace_back(bytes, bytes + size);
}

// Opens the archive `name` among the files handed in, as morvex resolves it. Returns the
// interface's result (0 when it opened).
PAGE_EXPORT int page_open(const char* name) {
  PageSession& session = Session();
  CloseArchive(session);
  std::vector<morvex_volume> volumes;
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    volumes.push_back({session.names[i].c_str(), session.files[i].data(), session.files[i].size()});
  }
  return morvex_open_memory(volumes.data(), volumes.size(), name, &session.archive);
}

// Opens archive number `which` on a disk image of `size` bytes, of `kind` (a morvex_image_kind:
// MORVEX_IMAGE_AUTO for the kind its content shows). Returns the interface's result;
// page_image_archives gives the number of archives on it.
PAGE_EXPORT int page_open_image(const uint8_t* bytes, std::size_t size, int imageKind, int which) {
  const auto kind = static_cast<morvex_image_kind>(imageKind);
  PageSession& session = Session();
  CloseArchive(session);
  session.imageArchives = 0;
  const morvex_result counted = morvex_image_archives(bytes, size, kind, &session.imageArchives);
  if (counted != MORVEX_OK) return counted;
  return morvex_open_image(bytes, size, kind, static_cast<uint32_t>(which), &session.archive);
}
PAGE_EXPORT int page_volume_of_name(const char* name) { return morvex_volume_of_name(name); }
PAGE_EXPORT int page_image_archives() { return static_cast<int>(Session().imageArchives); }
// Opens set `which` of the disk images handed in with page_add_file, taken in the order they
// were handed in as the disks of one collection. Returns the interface's result;
// page_image_archives gives the number of sets over them.
PAGE_EXPORT int page_open_images(int which) {
  PageSession& session = Session();
  CloseArchive(session);
  std::vector<morvex_volume> images;
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    images.push_back({session.names[i].c_str(), session.files[i].data(), session.files[i].size()});
  }
  session.imageArchives = 0;
  const morvex_result counted =
      morvex_images_archives(images.data(), images.size(), &session.imageArchives);
  if (counted != MORVEX_OK) return counted;
  return morvex_open_images(images.data(), images.size(), static_cast<uint32_t>(which),
                            &session.archive);
}

// Opens a disk image of `size` bytes for its catalogue, of the kind its content shows. Returns
// the interface's result.
PAGE_EXPORT int page_disk_open(const uint8_t* bytes, std::size_t size) {
  PageSession& session = Session();
  CloseArchive(session);
  return morvex_image_open(bytes, size, MORVEX_IMAGE_AUTO, &session.disk);
}

// The catalogue of the disk opened, into the text, as JSON: {"kind": its morvex_image_kind,
// "label": "...", "files": [{"index", "name", "type", "start", "length", "sectors", "where",
// "deleted", "cut", "damaged", "file": the name morvex gives it}, ...]}.
PAGE_EXPORT void page_disk_files() {
  PageSession& session = Session();
  std::string json =
      "{\"kind\": " + std::to_string(morvex_image_kind_read(session.disk)) + ", \"label\": ";
  AppendJsonString(json, morvex_image_label(session.disk));
  json += ", \"files\": [";
  morvex_image_file file;
  for (uint32_t index = 0; morvex_image_file_at(session.disk, index, &file) == MORVEX_OK; ++index) {
    if (index > 0) json += ", ";
    char type[2] = {file.display_name[9], '\0'};
    std::string name(file.display_name, 8);
    json += "{\"index\": " + std::to_string(index) + ", \"name\": ";
    AppendJsonString(json, name.c_str());
    json += ", \"type\": ";
    AppendJsonString(json, type);
    const std::string where = file.on_disk != 0
                                  ? "track " + std::to_string(file.first_track) + ", sector " +
                                        std::to_string(file.first_sector)
                                  : "offset " + std::to_string(file.offset);
    json += ", \"start\": " + std::to_string(file.start) +
            ", \"length\": " + std::to_string(file.length) +
            ", \"sectors\": " + std::to_string(file.sectors) + ", \"where\": ";
    AppendJsonString(json, where.c_str());
    json += std::string(", \"deleted\": ") +
            ((file.flags & MORVEX_FILE_DELETED) != 0 ? "true" : "false") +
            ", \"cut\": " + ((file.flags & MORVEX_FILE_CUT) != 0 ? "true" : "false") +
            ", \"damaged\": " + ((file.flags & MORVEX_FILE_DAMAGED) != 0 ? "true" : "false") +
            ", \"file\": ";
    char fileName[16] = {};
    std::size_t length = 0;
    (void)morvex_image_file_name(session.disk, index, 0, fileName, sizeof fileName, &length);
    AppendJsonString(json, fileName);
    json += "}";
  }
  json += "]}";
  session.text = std::move(json);
}

// The Hobeta file that file `index` of the disk opened becomes, into the bytes. Returns the
// interface's result.
PAGE_EXPORT int page_disk_file(int index) {
  PageSession& session = Session();
  std::size_t size = 0;
  session.bytes.clear();
  const auto at = static_cast<uint32_t>(index);
  morvex_result result =
      morvex_image_file_bytes(session.disk, at, MORVEX_IMAGE_FILE_HOBETA, nullptr, 0, &size);
  if (result != MORVEX_BUFFER_TOO_SMALL) return result;
  session.bytes.resize(size);
  result = morvex_image_file_bytes(session.disk, at, MORVEX_IMAGE_FILE_HOBETA, session.bytes.data(),
                                   size, &size);
  return result;
}

// The texts of the open archive, into the text: what morvex -v and morvex -t print (banner
// included), its fatal error as morvex words it, its own name, the message of a result.
PAGE_EXPORT int page_listing_text() {
  const char* text = "";
  std::size_t length = 0;
  const morvex_result result =
      morvex_listing_text(Session().archive, MORVEX_TEXT_BANNER, &text, &length);
  Session().text.assign(text, length);
  return result;
}
PAGE_EXPORT int page_test_text() {
  const char* text = "";
  std::size_t length = 0;
  const morvex_result result =
      morvex_test_text(Session().archive, MORVEX_TEXT_BANNER, &text, &length);
  Session().text.assign(text, length);
  return result;
}
PAGE_EXPORT void page_error_text() { Session().text = morvex_error_text(Session().archive); }
PAGE_EXPORT void page_archive_name() { Session().text = morvex_archive_name(Session().archive); }
PAGE_EXPORT void page_result_message(int result) {
  Session().text = morvex_result_message(static_cast<morvex_result>(result));
}

// Every entry of the open archive as JSON, into the text: an array of records with the
// listing's fields, the names of its files and the verdict of unpacking the entry, in stream order,
// up to the clean end or the fatal error that stops the reading.
PAGE_EXPORT void page_entries_json() {
  PageSession& session = Session();
  std::string json = "[";
  morvex_entry entry;
  for (uint32_t index = 0; morvex_entry_at(session.archive, index, &entry) == MORVEX_OK; ++index) {
    std::size_t size = 0;
    const morvex_result unpacked = morvex_unpack(session.archive, index, nullptr, 0, &size);
    std::vector<uint8_t> buffer(entry.unpacked_size);
    const morvex_result result =
        unpacked == MORVEX_BUFFER_TOO_SMALL || unpacked == MORVEX_OK
            ? morvex_unpack(session.archive, index, buffer.data(), buffer.size(), &size)
            : unpacked;
    char name[9] = {};
    for (int i = 0; i < 8; ++i) {
      const uint8_t c = entry.name[i];
      name[i] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?';
    }
    if (index > 0) json += ',';
    json += "{\"index\":" + std::to_string(index) + ",\"shownName\":";
    AppendJsonString(json, entry.display_name);
    json += ",\"name\":";
    AppendJsonString(json, name);
    const char type[2] = {
        entry.type >= 0x20 && entry.type <= 0x7E ? static_cast<char>(entry.type) : '?', '\0'};
    json += ",\"type\":";
    AppendJsonString(json, type);
    json +=
        ",\"start\":" + std::to_string(entry.start) +
        ",\"lengthField\":" + std::to_string(entry.length) +
        ",\"sectors\":" + std::to_string(entry.sectors) +
        ",\"method\":" + std::to_string(entry.method) + ",\"text\":" + std::to_string(entry.text) +
        ",\"length\":" + std::to_string(entry.unpacked_size) +
        ",\"size\":" + std::to_string(entry.packed_size) + ",\"crc\":" + std::to_string(entry.crc) +
        ",\"good\":" + (result == MORVEX_OK ? "true" : "false") + ",\"verdict\":";
    AppendJsonString(json, Verdict(result));
    // The names morvex gives its files: the Hobeta file and the data alone.
    for (const auto& [key, flags] :
         {std::pair{",\"fileName\":", 0}, {",\"rawName\":", MORVEX_NAME_RAW}}) {
      char fileName[16] = {};
      std::size_t length = 0;
      static_cast<void>(morvex_entry_file_name(session.archive, index, flags, fileName,
                                               sizeof fileName, &length));
      json += key;
      AppendJsonString(json, fileName);
    }
    json += '}';
  }
  json += ']';
  session.text = json;
}

// The bytes of entry `index`, into the bytes: `what` 0 the Hobeta file morvex writes for it, 1
// its unpacked data. Returns the interface's result.
PAGE_EXPORT int page_entry_bytes(int index, int what) {
  PageSession& session = Session();
  std::size_t size = 0;
  const auto number = static_cast<uint32_t>(index);
  const auto call = [&](void* buffer, std::size_t capacity) {
    return what == 0 ? morvex_hobeta_file(session.archive, number, buffer, capacity, &size)
                     : morvex_unpack(session.archive, number, buffer, capacity, &size);
  };
  session.bytes.clear();
  morvex_result result = call(nullptr, 0);
  if (result != MORVEX_BUFFER_TOO_SMALL && result != MORVEX_OK) return result;
  session.bytes.resize(size);
  result = call(session.bytes.data(), session.bytes.size());
  session.bytes.resize(size);
  return result;
}

// The disk image morvex-image writes for the archive, into the bytes, of `kind` (a
// morvex_image_kind: MORVEX_IMAGE_TRD or MORVEX_IMAGE_SCL).
PAGE_EXPORT int page_entries_image(int imageKind) {
  const auto kind = static_cast<morvex_image_kind>(imageKind);
  PageSession& session = Session();
  std::size_t size = 0;
  session.bytes.clear();
  morvex_result result = morvex_entries_image(session.archive, kind, nullptr, 0, &size);
  if (result != MORVEX_BUFFER_TOO_SMALL) return result;
  session.bytes.resize(size);
  result = morvex_entries_image(session.archive, kind, session.bytes.data(), size, &size);
  return result;
}

namespace {

// Takes `file` as the file previewed (its bytes copied) and puts the text of its view, when
// that is text, into the text. Returns the view.
int Preview(PageSession& session, const uint8_t* bytes, std::size_t size, morvex_zx_file file,
            std::size_t dataOffset) {
  session.shown.assign(bytes, bytes + size);
  file.data = session.shown.data() + dataOffset;
  session.file = file;
  session.view = morvex_view_of(&file);
  session.text.clear();
  if (session.view != MORVEX_VIEW_SCREEN) {
    std::size_t length = 0;
    if (morvex_view_text(&file, session.view, nullptr, 0, &length) == MORVEX_BUFFER_TOO_SMALL) {
      session.text.assign(length + 1, '\0');
      (void)morvex_view_text(&file, session.view, session.text.data(), session.text.size(),
                             &length);
      session.text.resize(length);
    }
  }
  return session.view;
}

}  // namespace

// The preview of a Hobeta file: its view (0 screen, 1 BASIC, 2 text, 3 hex; -1 no whole Hobeta
// file), with the text of a view that is text in the text. The file stays for page_picture.
PAGE_EXPORT int page_preview(const uint8_t* hobeta, std::size_t size) {
  PageSession& session = Session();
  morvex_zx_file file;
  session.text.clear();
  if (morvex_zx_file_from_hobeta(hobeta, size, &file) != MORVEX_OK) return -1;
  return Preview(session, hobeta, size, file, static_cast<std::size_t>(file.data - hobeta));
}

// The same for a raw file of `type` (0: none known), all of whose bytes are its contents.
PAGE_EXPORT int page_preview_raw(const uint8_t* bytes, std::size_t size, int type) {
  morvex_zx_file file{};
  file.type = static_cast<uint8_t>(type);
  file.size = size;
  return Preview(Session(), bytes, size, file, 0);
}

// The picture of the file previewed, into the bytes as RGBA, in FLASH phase `phase`: a screen
// (with its border when `border` is 0 to 7, the border's colour) or a BASIC listing. Returns 1
// when the picture flashes, 0 when it does not, -1 when the file is neither.
// page_picture_width and page_picture_height give its size.
PAGE_EXPORT int page_picture(int phase, int border) {
  PageSession& session = Session();
  std::size_t needed = 0;
  int flashes = 0;
  session.bytes.clear();
  session.width = session.height = 0;
  if (session.view == MORVEX_VIEW_SCREEN) {
    const morvex_screen_format format = morvex_screen_format_of(&session.file);
    const std::size_t size =
        session.file.has_catalogue != 0 && session.file.length < session.file.size
            ? session.file.length
            : session.file.size;
    if (morvex_render_picture(session.file.data, size, format, phase, border, 1, nullptr, 0,
                              &needed, &session.width,
                              &session.height) != MORVEX_BUFFER_TOO_SMALL) {
      return -1;
    }
    session.bytes.resize(needed);
    (void)morvex_render_picture(session.file.data, size, format, phase, border, 1,
                                session.bytes.data(), needed, &needed, nullptr, nullptr);
    return morvex_picture_flashes(session.file.data, size, format);
  }
  if (session.view == MORVEX_VIEW_BASIC) {
    if (morvex_render_listing(&session.file, phase, 1, nullptr, 0, &needed, &session.width,
                              &session.height, &flashes) != MORVEX_BUFFER_TOO_SMALL) {
      return -1;
    }
    session.bytes.resize(needed);
    (void)morvex_render_listing(&session.file, phase, 1, session.bytes.data(), needed, &needed,
                                nullptr, nullptr, nullptr);
    return flashes;
  }
  return -1;
}
PAGE_EXPORT int page_picture_width() { return static_cast<int>(Session().width); }
PAGE_EXPORT int page_picture_height() { return static_cast<int>(Session().height); }

// The screen format's name of the file previewed, into the text ("" for none).
PAGE_EXPORT void page_screen_format_name() {
  PageSession& session = Session();
  session.text = morvex_screen_format_name(morvex_screen_format_of(&session.file));
}

// The number of files on a tape (.tap or .tzx), or -1 when it cannot be read.
PAGE_EXPORT int page_tape_files(const uint8_t* tape, std::size_t size) {
  uint32_t count = 0;
  return morvex_tape_files(tape, size, &count) == MORVEX_OK ? static_cast<int>(count) : -1;
}

// File `index` of a tape as a Hobeta file, into the bytes. Returns the interface's result.
PAGE_EXPORT int page_tape_file(const uint8_t* tape, std::size_t size, int index) {
  PageSession& session = Session();
  std::size_t length = 0;
  session.bytes.clear();
  morvex_result result =
      morvex_tape_hobeta_file(tape, size, static_cast<uint32_t>(index), nullptr, 0, &length);
  if (result != MORVEX_BUFFER_TOO_SMALL) return result;
  session.bytes.resize(length);
  return morvex_tape_hobeta_file(tape, size, static_cast<uint32_t>(index), session.bytes.data(),
                                 length, &length);
}

// A salvage of the files handed in (the volumes of one archive), into the text as JSON: an array
// of findings in stream order, each with its kind ("recovered", "lost", "skipped"), its reason
// word, where it begins, its length, and for an entry its listed name and, when recovered, the
// number of its file for page_salvaged_file. Returns the interface's result of the open.
PAGE_EXPORT int page_salvage() {
  PageSession& session = Session();
  std::vector<morvex_volume> volumes;
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    volumes.push_back({session.names[i].c_str(), session.files[i].data(), session.files[i].size()});
  }
  session.found.clear();
  session.text = "[]";
  morvex_salvage* salvage = nullptr;
  const morvex_result opened = morvex_salvage_open(volumes.data(), volumes.size(), 0, &salvage);
  if (opened != MORVEX_OK) return opened;
  std::string json = "[";
  morvex_finding finding;
  static const char* const kKinds[] = {"", "recovered", "lost", "skipped"};
  for (bool first = true; morvex_salvage_next(salvage, &finding) == MORVEX_OK; first = false) {
    if (!first) json += ',';
    json += "{\"kind\":\"";
    json += kKinds[finding.kind];
    json += "\",\"reason\":";
    AppendJsonString(json, morvex_finding_reason_word(finding.reason));
    json += ",\"volume\":" + std::to_string(finding.volume) +
            ",\"offset\":" + std::to_string(finding.offset) +
            ",\"length\":" + std::to_string(finding.length);
    if (finding.kind != MORVEX_FINDING_SKIPPED) {
      json += ",\"name\":";
      AppendJsonString(json, finding.entry.display_name);
      json += ",\"bytes\":" + std::to_string(finding.entry.unpacked_size);
    }
    if (finding.kind == MORVEX_FINDING_RECOVERED && finding.file != nullptr) {
      json += ",\"file\":" + std::to_string(session.found.size());
      session.found.emplace_back(finding.file, finding.file + finding.file_size);
    }
    json += '}';
  }
  json += ']';
  morvex_salvage_close(salvage);
  session.text = json;
  return MORVEX_OK;
}

// Recovered file `number` of the last salvage (a Hobeta file), into the bytes.
PAGE_EXPORT void page_salvaged_file(int number) {
  PageSession& session = Session();
  session.bytes.clear();
  if (number >= 0 && static_cast<std::size_t>(number) < session.found.size()) {
    session.bytes = session.found[static_cast<std::size_t>(number)];
  }
}

// What the calls above left: the text and the bytes.
PAGE_EXPORT const char* page_text() { return Session().text.c_str(); }
PAGE_EXPORT std::size_t page_text_size() { return Session().text.size(); }
PAGE_EXPORT const uint8_t* page_bytes() { return Session().bytes.data(); }
PAGE_EXPORT std::size_t page_bytes_size() { return Session().bytes.size(); }
