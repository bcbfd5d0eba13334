// container_builder.cc: containers written through libarchive's writer.
#include "support/container_builder.h"

#if MORVEX_HAVE_LIBARCHIVE && !defined(_WIN32)
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#endif

namespace morvex::testing {

#if MORVEX_HAVE_LIBARCHIVE && !defined(_WIN32)

namespace {

la_ssize_t Append(struct archive*, void* data, const void* buffer, size_t length) {
  auto& out = *static_cast<std::vector<uint8_t>*>(data);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  out.insert(out.end(), bytes, bytes + length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

bool ContainerWritingBuilt() { return true; }

std::vector<uint8_t> BuildContainer(ContainerFormat format, const std::vector<BuiltMember>& members,
                                    bool utf8Flag) {
  // Names given as UTF-8 are taken as such by the formats that convert them (7z, zip's flag).
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  const locale_t before = utf8Flag || format != ContainerFormat::Zip ? uselocale(utf8) : locale_t{};
  struct archive* a = archive_write_new();
  bool single = false;
  switch (format) {
    case ContainerFormat::Zip:
      archive_write_set_format_zip(a);
      archive_write_set_format_option(a, "zip", "compression", "store");
      if (utf8Flag) archive_write_set_format_option(a, "zip", "hdrcharset", "UTF-8");
      break;
    case ContainerFormat::SevenZip:
      archive_write_set_format_7zip(a);
      break;
    case ContainerFormat::Tar:
    case ContainerFormat::TarGzip:
    case ContainerFormat::TarBzip2:
    case ContainerFormat::TarXz:
      archive_write_set_format_ustar(a);
      break;
    case ContainerFormat::Iso:
      archive_write_set_format_iso9660(a);
      break;
    case ContainerFormat::Gzip:
    case ContainerFormat::Bzip2:
    case ContainerFormat::Xz:
      archive_write_set_format_raw(a);
      single = true;
      break;
  }
  if (format == ContainerFormat::TarGzip || format == ContainerFormat::Gzip) {
    archive_write_add_filter_gzip(a);
  } else if (format == ContainerFormat::TarBzip2 || format == ContainerFormat::Bzip2) {
    archive_write_add_filter_bzip2(a);
  } else if (format == ContainerFormat::TarXz || format == ContainerFormat::Xz) {
    archive_write_add_filter_xz(a);
  }
  std::vector<uint8_t> out;
  bool ok = archive_write_open(a, &out, nullptr, Append, nullptr) == ARCHIVE_OK;
  for (const BuiltMember& member : members) {
    if (!ok) break;
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, 946684800, 0);
    if (member.folder) {
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
    } else if (!member.linkTo.empty()) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, member.linkTo.c_str());
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_size(
          entry, static_cast<la_int64_t>(member.statedSize != UINT64_MAX ? member.statedSize
                                                                         : member.bytes.size()));
    }
    ok = archive_write_header(a, entry) == ARCHIVE_OK;
    if (ok && !member.folder && member.linkTo.empty() && !member.bytes.empty()) {
      ok = archive_write_data(a, member.bytes.data(), member.bytes.size()) >= 0;
    }
    archive_entry_free(entry);
    if (single) break;
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  if (before != locale_t{}) uselocale(before);
  freelocale(utf8);
  if (!ok) out.clear();
  return out;
}

#else

// Without libarchive, or on Windows (where its writer takes names in the process's code page and
// has no per-thread locale to make them UTF-8), the tests write no containers: the scan of
// containers under Wine is checked against this build's by tests/windows/scan_same.sh.
bool ContainerWritingBuilt() { return false; }

std::vector<uint8_t> BuildContainer(ContainerFormat, const std::vector<BuiltMember>&, bool) {
  return {};
}

#endif

}  // namespace morvex::testing
