// page_core.cc: the browser page's door to the core, compiled to WebAssembly: a folder of files
// held in memory that the page fills, morvex's runs over it (the listing, the test and the
// extraction, with the same text and the same Hobeta files as on the command line), the disk
// images of the extracted files, and the renderers for the previews. Plain C functions over
// byte buffers, so that the page's script calls them without any binding layer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/hobeta_header.h"
#include "frontend/run.h"
#include "platform/memory_host.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"
#include "trdos/trd_writer.h"
#include "zxfiles/file_preview.h"
#include "zxfiles/screen_image.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define PAGE_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define PAGE_EXPORT extern "C"
#endif

namespace {

// The one page session: the files handed in, and what the last run printed and wrote. The page
// runs one thing at a time, so one record serves it.
struct PageSession {
  std::vector<morvex::MemoryFile> files;   // the page's files, under the names morvex opens
  std::size_t inputCount = 0;              // files[0, inputCount) were handed in
  std::string console;                     // what the last run printed
  std::vector<uint8_t> image;              // the last disk image built
  std::string text;                        // the last preview text
  std::vector<std::string> imageArchives;  // the archive names found on the last disk image
  std::string imageError;                  // why the last disk image could not be read
};

PageSession& Session() {
  static PageSession session;
  return session;
}

}  // namespace

// Forgets every file and every result.
PAGE_EXPORT void page_clear() {
  PageSession& session = Session();
  session.files.clear();
  session.inputCount = 0;
  session.console.clear();
  session.image.clear();
}

// Adds a file of `size` bytes under `name` to the folder that morvex reads.
PAGE_EXPORT void page_add_file(const char* name, const uint8_t* bytes, std::size_t size) {
  PageSession& session = Session();
  session.files.resize(session.inputCount);  // drops what an earlier extraction wrote
  morvex::MemoryFile file;
  file.name = name;
  file.bytes.assign(bytes, bytes + size);
  session.files.push_back(std::move(file));
  session.inputCount = session.files.size();
}

// Runs morvex over the folder with `option` ("-v", "-t", or "" to extract) and the archive
// name `archive`, as `morvex option archive` runs. Returns its exit status; page_console gives
// what it printed, page_output_* the files an extraction wrote.
PAGE_EXPORT int page_run(const char* option, const char* archive) {
  PageSession& session = Session();
  session.files.resize(session.inputCount);
  session.console.clear();
  morvex::MemoryHost host;
  host.memoryFiles = &session.files;
  host.console = &session.console;
  std::string program = "morvex";
  std::string optionText = option;
  std::string archiveText = archive;
  std::vector<char*> argv = {program.data()};
  if (!optionText.empty()) argv.push_back(optionText.data());
  argv.push_back(archiveText.data());
  return morvex::RunMorvex(host, static_cast<int>(argv.size()), argv.data());
}

PAGE_EXPORT const char* page_console() { return Session().console.c_str(); }
PAGE_EXPORT std::size_t page_console_size() { return Session().console.size(); }

// The files that the last extraction wrote, in the order written.
PAGE_EXPORT std::size_t page_output_count() {
  return Session().files.size() - Session().inputCount;
}
PAGE_EXPORT const char* page_output_name(std::size_t index) {
  return Session().files[Session().inputCount + index].name.c_str();
}
PAGE_EXPORT const uint8_t* page_output_data(std::size_t index) {
  return Session().files[Session().inputCount + index].bytes.data();
}
PAGE_EXPORT std::size_t page_output_size(std::size_t index) {
  return Session().files[Session().inputCount + index].bytes.size();
}

// Builds a disk image of every Hobeta file in the folder, in its order: `format` 0 a .trd image
// with the 8-byte `label`, 1 an .scl container. Returns its size (page_image gives its bytes),
// or 0 when the files do not fit.
PAGE_EXPORT std::size_t page_build_image(int format, const char* label) {
  PageSession& session = Session();
  std::vector<morvex::TrdosFile> files;
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    morvex::TrdosFile file;
    const std::vector<uint8_t>& bytes = session.files[i].bytes;
    if (morvex::ReadHobetaFile(bytes.data(), bytes.size(), file) == morvex::kTrdosOk) {
      files.push_back(std::move(file));
    }
  }
  session.image.clear();
  if (format == 1) {
    if (morvex::BuildSclContainer(files, session.image) != morvex::kSclWritten) return 0;
  } else {
    std::array<uint8_t, 8> diskLabel;
    diskLabel.fill(' ');
    for (std::size_t i = 0; i < diskLabel.size() && label[i] != '\0'; ++i) {
      diskLabel[i] = static_cast<uint8_t>(label[i]);
    }
    if (morvex::BuildTrdImage(files, diskLabel, session.image) != morvex::kTrdWritten) return 0;
  }
  return session.image.size();
}
PAGE_EXPORT const uint8_t* page_image() { return Session().image.data(); }

namespace {

// A volume's type and start fields read "ZIP"; a later volume's name is eight asterisks.
bool IsVolume(const morvex::TrdosFile& file) {
  uint8_t header[morvex::kHobetaHeaderSize];
  morvex::WriteHobetaHeader(file, header);
  return std::memcmp(header + morvex::kFirstVolumeMarkerOffset, morvex::kFirstVolumeMarker,
                     morvex::kFirstVolumeMarkerSize) == 0;
}

bool IsLaterVolume(const morvex::TrdosFile& file) {
  uint8_t header[morvex::kHobetaHeaderSize];
  morvex::WriteHobetaHeader(file, header);
  return std::memcmp(header, morvex::kLaterVolumeMarker, morvex::kLaterVolumeMarkerSize) == 0;
}

// The Hobeta file that a catalogue file becomes when copied off the disk.
std::vector<uint8_t> HobetaOf(const morvex::TrdosFile& file) {
  std::vector<uint8_t> bytes(morvex::kHobetaHeaderSize + file.sectors * morvex::kSectorSize);
  morvex::WriteHobetaHeader(file, bytes.data());
  morvex::CopyFileSectors(file, bytes.data() + morvex::kHobetaHeaderSize);
  return bytes;
}

std::string TrimmedName(const morvex::TrdosFile& file) {
  std::string name(file.name.begin(), file.name.end());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E || c == '/' || c == '\\') c = '_';
  }
  return name.empty() ? std::string("ARCHIVE") : name;
}

}  // namespace

// Reads a .trd image (`scl` 0) or an .scl container (`scl` 1) and puts the Kelpa archives on it
// into the folder as Hobeta volumes: a first volume (type 'Z', start "IP") with the later
// volumes (named "********") that follow it in catalogue order while each one before is full.
// A set of one volume is NAME.$Z, a longer one NAME.$Z0 to NAME.$Z9. Returns the number of
// archives (page_image_archive names each, as morvex is to be given it), or -1 when the image
// cannot be read (page_image_error says why).
PAGE_EXPORT int page_open_image(const uint8_t* bytes, std::size_t size, int scl) {
  PageSession& session = Session();
  session.files.clear();
  session.inputCount = 0;
  session.imageArchives.clear();
  std::vector<morvex::TrdosFile> files;
  morvex::TrdDiskInfo disk;
  const int result = scl != 0 ? morvex::ReadSclContainer(bytes, size, files)
                              : morvex::ReadTrdImage(bytes, size, files, disk);
  if (result != morvex::kTrdosOk) {
    session.imageError = morvex::TrdosErrorMessage(result);
    return -1;
  }
  for (std::size_t first = 0; first < files.size(); ++first) {
    if (!IsVolume(files[first]) || IsLaterVolume(files[first])) continue;
    std::size_t last = first;
    while (last + 1 < files.size() && last - first + 1 < morvex::kMaxVolumes &&
           files[last].length == morvex::kMaxFileBytes && IsLaterVolume(files[last + 1])) {
      ++last;
    }
    std::string name = TrimmedName(files[first]);
    for (const std::string& taken : session.imageArchives) {
      if (taken.rfind(name + ".$Z", 0) == 0) name += "_";
    }
    for (std::size_t volume = first; volume <= last; ++volume) {
      morvex::MemoryFile file;
      file.name = name + ".$Z" + (last == first ? std::string() : std::to_string(volume - first));
      file.bytes = HobetaOf(files[volume]);
      session.files.push_back(std::move(file));
    }
    session.imageArchives.push_back(name + (last == first ? ".$Z" : ".$Z0"));
  }
  return static_cast<int>(session.imageArchives.size());
}
PAGE_EXPORT const char* page_image_archive(int index) {
  return Session().imageArchives[static_cast<std::size_t>(index)].c_str();
}
PAGE_EXPORT const char* page_image_error() { return Session().imageError.c_str(); }

// The preview of a Hobeta file of `size` bytes: its PreviewKind (0 screen, 1 BASIC, 2 text,
// 3 hex), or -1 when it is no whole Hobeta file. page_preview_text then holds the text view.
PAGE_EXPORT int page_preview(const uint8_t* hobeta, std::size_t size) {
  PageSession& session = Session();
  morvex::TrdosFile trdos;
  session.text.clear();
  if (morvex::ReadHobetaFile(hobeta, size, trdos) != morvex::kTrdosOk) return -1;
  morvex::ZxFile file;
  file.type = trdos.type;
  file.start = trdos.start;
  file.length = trdos.length;
  file.hasCatalogue = true;
  file.data = trdos.data.data();
  file.size = trdos.data.size();
  const morvex::PreviewKind kind = morvex::ChoosePreview(file);
  if (kind != morvex::PreviewKind::Screen) {
    morvex::TextSink counter;
    morvex::WritePreviewText(file, kind, counter);
    session.text.resize(counter.length);
    morvex::TextSink sink{session.text.data(), session.text.size()};
    morvex::WritePreviewText(file, kind, sink);
  }
  return static_cast<int>(kind);
}
PAGE_EXPORT const char* page_preview_text() { return Session().text.c_str(); }
PAGE_EXPORT std::size_t page_preview_text_size() { return Session().text.size(); }

// Draws `size` bytes of screen memory in FLASH phase `phase` into 256 x 192 RGBA pixels.
PAGE_EXPORT void page_render_screen(const uint8_t* screen, std::size_t size, int phase,
                                    uint8_t* rgba) {
  morvex::RenderScreenRgba(screen, size, phase, 1, rgba);
}
PAGE_EXPORT int page_screen_has_flash(const uint8_t* screen, std::size_t size) {
  return morvex::ScreenHasFlash(screen, size) ? 1 : 0;
}
