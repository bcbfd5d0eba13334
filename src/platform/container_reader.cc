// container_reader.cc: containers read through libarchive, when the build has it. The file is
// read through the host, so that a test can serve it from memory and count its opens.
#include "platform/container_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/name_charset.h"
#include "platform/platform.h"

#if MORVEX_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#if defined(_WIN32)
#include <cwchar>
#else
#include <locale.h>
#include <clocale>
#endif
#endif

namespace morvex {

#if MORVEX_HAVE_LIBARCHIVE

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr char kDefaultCharset[] = "CP437";

#if !defined(_WIN32)
// libarchive converts names to the charset of the calling thread's locale: UTF-8 while it works
// for us, whatever locale the program runs in, and without touching any other thread's.
class Utf8Names {
 public:
  explicit Utf8Names(locale_t utf8) : before(utf8 != locale_t{} ? uselocale(utf8) : locale_t{}) {}
  ~Utf8Names() {
    if (before != locale_t{}) uselocale(before);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t before;
};
#endif

}  // namespace

struct ContainerState {
  struct archive* archive = nullptr;
  Host* host = nullptr;  // null for a container held in memory
  FileHandle file;
  bool seekable = false;
  uint64_t position = 0;  // of the file, as the callbacks moved it
  uint64_t fileSize = 0;
  uint64_t bytesRead = 0;
  std::vector<uint8_t> block;
  ContainerOptions options;
  std::string error;
  bool memberVisited = false;  // a single compressed file: its one member was given
  bool currentEncrypted = false;
  bool currentSizeKnown = false;
  uint64_t currentSize = 0;
#if !defined(_WIN32)
  locale_t utf8 = locale_t{};
#endif

  ~ContainerState() {
    if (archive != nullptr) archive_read_free(archive);
    if (host != nullptr && IsOpen(file)) CloseFile(*host, file);
#if !defined(_WIN32)
    if (utf8 != locale_t{}) freelocale(utf8);
#endif
  }
};

namespace {

la_ssize_t ReadCallback(struct archive*, void* data, const void** buffer) {
  auto& state = *static_cast<ContainerState*>(data);
  const long got = ReadFile(*state.host, state.file, state.block.data(), state.block.size());
  if (got < 0) {
    state.error = "can't read it";
    return -1;
  }
  state.position += static_cast<uint64_t>(got);
  state.bytesRead += static_cast<uint64_t>(got);
  *buffer = state.block.data();
  return got;
}

la_int64_t SeekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
  auto& state = *static_cast<ContainerState*>(data);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(state.position);
  if (whence == SEEK_END) base = static_cast<int64_t>(state.fileSize);
  const int64_t to = base + offset;
  if (to < 0 || !SeekFile(*state.host, state.file, static_cast<uint64_t>(to))) {
    return ARCHIVE_FATAL;
  }
  state.position = static_cast<uint64_t>(to);
  return to;
}

la_int64_t SkipCallback(struct archive*, void* data, la_int64_t request) {
  auto& state = *static_cast<ContainerState*>(data);
  if (!state.seekable || request <= 0) return 0;  // libarchive reads over it instead
  const uint64_t to = std::min(state.fileSize, state.position + static_cast<uint64_t>(request));
  if (!SeekFile(*state.host, state.file, to)) return 0;
  const auto skipped = static_cast<la_int64_t>(to - state.position);
  state.position = to;
  return skipped;
}

// The formats and filters that a collection travels in; nothing that runs an outside program
// or reads files named inside the container (mtree does), nothing that is no container.
bool Prepare(ContainerState& state, std::string& error) {
  state.archive = archive_read_new();
  if (state.archive == nullptr) {
    error = "insufficient memory";
    return false;
  }
  struct archive* a = state.archive;
  if (!state.options.singleMemberName.empty()) {
    archive_read_support_format_raw(a);
  } else {
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_iso9660(a);
  }
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_lzma(a);
#if !defined(_WIN32)
  // The conversions are made for the thread's locale when the option is set.
  state.utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  const Utf8Names names(state.utf8);
#endif
  if (state.options.singleMemberName.empty()) {
    const std::string charset =
        state.options.nameCharset.empty() ? kDefaultCharset : state.options.nameCharset;
    if (archive_read_set_format_option(a, "zip", "hdrcharset", charset.c_str()) < ARCHIVE_WARN) {
      error = "can't read names in " + charset;
      return false;
    }
#if defined(_WIN32)
    // There names come only through the library's own conversion: a charset given is the one
    // that tar, lha and cab names are read in too.
    if (!state.options.nameCharset.empty()) {
      for (const char* format : {"tar", "lha", "cab"}) {
        (void)archive_read_set_format_option(a, format, "hdrcharset", charset.c_str());
      }
    }
#endif
  }
  return true;
}

std::string LibraryError(struct archive* a, const char* otherwise) {
  const char* text = a != nullptr ? archive_error_string(a) : nullptr;
  return text != nullptr && *text != '\0' ? text : otherwise;
}

// A name that is not valid UTF-8 read in the charset given, or else CP437; where even that
// fails, each byte that is not UTF-8 becomes U+FFFD.
std::string NameAsUtf8(const ContainerOptions& options, const std::string& raw) {
  std::string utf8;
  const std::string charset = options.nameCharset.empty() ? kDefaultCharset : options.nameCharset;
  if (ConvertToUtf8(charset, raw, utf8)) return utf8;
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t length = Utf8SequenceLength(raw, i);
    if (length == 0) {
      utf8 += "\xEF\xBF\xBD";
      ++i;
    } else {
      utf8.append(raw, i, length);
      i += length;
    }
  }
  return utf8;
}

}  // namespace

ContainerReader::ContainerReader() = default;
ContainerReader::~ContainerReader() = default;
ContainerReader::ContainerReader(ContainerReader&&) noexcept = default;
ContainerReader& ContainerReader::operator=(ContainerReader&&) noexcept = default;

bool ContainerSupportBuilt() { return true; }

bool NameCharsetKnown(const std::string& charset) { return CharsetKnown(charset); }

bool OpenContainerFile(Host& host, const char* name, const ContainerOptions& options,
                       ContainerReader& reader, std::string& error) {
  CloseContainer(reader);
  auto state = std::make_unique<ContainerState>();
  state->options = options;
  if (!OpenExistingFile(host, name, state->file)) {
    error = "can't open it";
    return false;
  }
  state->host = &host;
  state->block.resize(kReadBlock);
  state->seekable =
      GetFileSize(host, state->file, state->fileSize) && SeekFile(host, state->file, 0);
  if (!Prepare(*state, error)) return false;
  struct archive* a = state->archive;
  archive_read_set_callback_data(a, state.get());
  archive_read_set_read_callback(a, ReadCallback);
  archive_read_set_skip_callback(a, SkipCallback);
  if (state->seekable) archive_read_set_seek_callback(a, SeekCallback);
#if !defined(_WIN32)
  const Utf8Names names(state->utf8);
#endif
  if (archive_read_open1(a) != ARCHIVE_OK) {
    error =
        state->error.empty() ? LibraryError(a, "not a container that can be read") : state->error;
    return false;
  }
  reader.state = std::move(state);
  return true;
}

bool OpenContainerMemory(const uint8_t* bytes, std::size_t size, const ContainerOptions& options,
                         ContainerReader& reader, std::string& error) {
  CloseContainer(reader);
  auto state = std::make_unique<ContainerState>();
  state->options = options;
  if (!Prepare(*state, error)) return false;
#if !defined(_WIN32)
  const Utf8Names names(state->utf8);
#endif
  if (archive_read_open_memory(state->archive, bytes, size) != ARCHIVE_OK) {
    error = LibraryError(state->archive, "not a container that can be read");
    return false;
  }
  state->bytesRead = size;
  reader.state = std::move(state);
  return true;
}

NextMemberResult NextMember(ContainerReader& reader, ContainerMember& member) {
  ContainerState& state = *reader.state;
  member = ContainerMember{};
  const bool single = !state.options.singleMemberName.empty();
  if (single && state.memberVisited) return NextMemberResult::End;
#if !defined(_WIN32)
  const Utf8Names names(state.utf8);
#endif
  struct archive_entry* entry = nullptr;
  const int read = archive_read_next_header(state.archive, &entry);
  if (read == ARCHIVE_EOF) return NextMemberResult::End;
  if (read < ARCHIVE_WARN || entry == nullptr) {
    state.error = state.error.empty() ? LibraryError(state.archive, "broken") : state.error;
    return NextMemberResult::Broken;
  }
  state.memberVisited = true;
  if (single) {
    member.name = state.options.singleMemberName;
  } else {
#if defined(_WIN32)
    // libarchive's Windows build gives a name's bytes in the process's code page, which cannot
    // hold every name; its wide form holds them whole.
    const char* name = nullptr;
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (wide != nullptr) member.name = Utf8OfWide(wide, std::wcslen(wide));
    if (member.name.empty()) name = archive_entry_pathname(entry);
#else
    const char* name = archive_entry_pathname(entry);
#endif
    if (name != nullptr) member.name = name;
    if (!IsValidUtf8(member.name)) {
      member.rawName = member.name;
      member.name = NameAsUtf8(state.options, member.rawName);
    }
  }
  if (archive_entry_hardlink(entry) != nullptr) {
    member.type = MemberType::Link;
  } else {
    switch (archive_entry_filetype(entry)) {
      case AE_IFREG:
        member.type = MemberType::File;
        break;
      case AE_IFDIR:
        member.type = MemberType::Folder;
        break;
      case AE_IFLNK:
        member.type = MemberType::Link;
        break;
      default:
        member.type = MemberType::Other;
        break;
    }
  }
  member.sizeKnown = !single && archive_entry_size_is_set(entry) != 0;
  member.size = member.sizeKnown ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
  member.encrypted = archive_entry_is_encrypted(entry) != 0;
  state.currentEncrypted = member.encrypted;
  state.currentSizeKnown = member.sizeKnown;
  state.currentSize = member.size;
  return NextMemberResult::Member;
}

MemberReadResult ReadMember(ContainerReader& reader, uint64_t limit, std::vector<uint8_t>& bytes) {
  ContainerState& state = *reader.state;
  bytes.clear();
  if (state.currentEncrypted) return MemberReadResult::Encrypted;
  if (state.currentSizeKnown && state.currentSize > limit) return MemberReadResult::TooLarge;
#if !defined(_WIN32)
  const Utf8Names names(state.utf8);
#endif
  if (state.currentSizeKnown) bytes.reserve(static_cast<std::size_t>(state.currentSize));
  std::array<uint8_t, kReadBlock> block;
  for (;;) {
    const la_ssize_t got = archive_read_data(state.archive, block.data(), block.size());
    if (got < 0) {
      state.error = state.error.empty() ? LibraryError(state.archive, "broken") : state.error;
      bytes.clear();
      return MemberReadResult::Broken;
    }
    if (got == 0) return MemberReadResult::Read;
    // The stated size may lie; the bytes themselves are held to the limit as well.
    if (bytes.size() + static_cast<uint64_t>(got) > limit) {
      bytes.clear();
      bytes.shrink_to_fit();
      return MemberReadResult::TooLarge;
    }
    bytes.insert(bytes.end(), block.data(), block.data() + got);
  }
}

std::string ContainerError(const ContainerReader& reader) {
  if (reader.state == nullptr) return "not open";
  return reader.state->error.empty() ? LibraryError(reader.state->archive, "broken")
                                     : reader.state->error;
}

uint64_t ContainerBytesRead(const ContainerReader& reader) {
  return reader.state != nullptr ? reader.state->bytesRead : 0;
}

void CloseContainer(ContainerReader& reader) { reader.state.reset(); }

#else

struct ContainerState {};

ContainerReader::ContainerReader() = default;
ContainerReader::~ContainerReader() = default;
ContainerReader::ContainerReader(ContainerReader&&) noexcept = default;
ContainerReader& ContainerReader::operator=(ContainerReader&&) noexcept = default;

bool ContainerSupportBuilt() { return false; }

bool NameCharsetKnown(const std::string& charset) { return CharsetKnown(charset); }

bool OpenContainerFile(Host&, const char*, const ContainerOptions&, ContainerReader&,
                       std::string& error) {
  error = "this build reads no containers (it was made without libarchive)";
  return false;
}

bool OpenContainerMemory(const uint8_t*, std::size_t, const ContainerOptions&, ContainerReader&,
                         std::string& error) {
  error = "this build reads no containers (it was made without libarchive)";
  return false;
}

NextMemberResult NextMember(ContainerReader&, ContainerMember& member) {
  member = ContainerMember{};
  return NextMemberResult::End;
}

MemberReadResult ReadMember(ContainerReader&, uint64_t, std::vector<uint8_t>& bytes) {
  bytes.clear();
  return MemberReadResult::Broken;
}

std::string ContainerError(const ContainerReader&) { return "no container support"; }

uint64_t ContainerBytesRead(const ContainerReader&) { return 0; }

void CloseContainer(ContainerReader& reader) { reader.state.reset(); }

#endif

}  // namespace morvex
