// zip_reader.cc: zip members read through libzip, when the build has it.
#include "platform/zip_reader.h"

#if MORVEX_HAVE_LIBZIP
#include <zip.h>
#endif

namespace morvex {

#if MORVEX_HAVE_LIBZIP

bool ZipSupportBuilt() { return true; }

bool OpenZipFile(const std::string& path, ZipFile& zip, std::string& error) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    // A failed open yields no archive to ask for the reason, so the text is built from the bare
    // code. It is copied into `error` before zip_error_fini releases what `reason` holds.
    zip_error_t reason;
    zip_error_init_with_code(&reason, code);
    error = zip_error_strerror(&reason);
    zip_error_fini(&reason);
    return false;
  }
  zip.archive = archive;
  return true;
}

bool ListZipMembers(ZipFile& zip, std::vector<ZipMember>& members, std::string& error) {
  auto* archive = static_cast<zip_t*>(zip.archive);
  members.clear();
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) {
    error = zip_strerror(archive);
    return false;
  }
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &status) != 0 ||
        (status.valid & ZIP_STAT_NAME) == 0) {
      error = zip_strerror(archive);
      return false;
    }
    ZipMember member;
    // The library owns the name's characters; the copy lets the member list outlive the archive.
    member.name = status.name;
    member.index = static_cast<uint64_t>(index);
    // A size of 0 can also mean that the directory states none, so it does not prove the member
    // empty.
    member.size = (status.valid & ZIP_STAT_SIZE) != 0 ? status.size : 0;
    // A directory is known by its trailing slash alone: "maps/" is one, "maps" is not. The
    // emptiness test comes first because back() on an empty string is undefined.
    member.isDirectory = !member.name.empty() && member.name.back() == '/';
    members.push_back(std::move(member));
  }
  return true;
}

bool ReadZipMember(ZipFile& zip, uint64_t index, uint64_t limit, std::vector<uint8_t>& bytes,
                   std::string& error) {
  auto* archive = static_cast<zip_t*>(zip.archive);
  zip_stat_t status;
  zip_stat_init(&status);
  if (zip_stat_index(archive, index, 0, &status) != 0) {
    error = zip_strerror(archive);
    return false;
  }
  // Refuses before anything is unpacked. A size equal to `limit` passes, and an unstated one is
  // left to the loop below.
  if ((status.valid & ZIP_STAT_SIZE) != 0 && status.size > limit) {
    error = "too large to be what its name says";
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr) {
    error = zip_strerror(archive);
    return false;
  }
  bytes.clear();
  uint8_t block[65536];
  bool ok = true;
  for (;;) {
    const zip_int64_t got = zip_fread(file, block, sizeof block);
    if (got < 0) {
      error = zip_file_strerror(file);
      ok = false;
      break;
    }
    if (got == 0) break;
    // The stated size may lie; the bytes themselves are held to the limit as well.
    if (bytes.size() + static_cast<uint64_t>(got) > limit) {
      error = "too large to be what its name says";
      ok = false;
      break;
    }
    // Appended only after the limit test, so `bytes` never outgrows `limit`: with 100000, a first
    // block of 65536 is kept and a second full one, making 131072, is refused. On failure the
    // blocks already read stay in `bytes`.
    bytes.insert(bytes.end(), block, block + got);
  }
  // The loop's failures break instead of returning, so the member is closed on each path, after
  // its error text was copied.
  zip_fclose(file);
  return ok;
}

void CloseZipFile(ZipFile& zip) {
  // Discarding frees the handle without writing anything back to the zip. The null set afterwards
  // makes a second close do nothing.
  if (zip.archive != nullptr) zip_discard(static_cast<zip_t*>(zip.archive));
  zip.archive = nullptr;
}

#else

bool ZipSupportBuilt() { return false; }

bool OpenZipFile(const std::string&, ZipFile&, std::string& error) {
  error = "this build reads no zip files (it was made without libzip)";
  return false;
}

bool ListZipMembers(ZipFile&, std::vector<ZipMember>& members, std::string&) {
  members.clear();
  return false;
}

bool ReadZipMember(ZipFile&, uint64_t, uint64_t, std::vector<uint8_t>&, std::string& error) {
  error = "no zip support";
  return false;
}

// Nothing to release here, since this build's OpenZipFile never sets a handle.
void CloseZipFile(ZipFile& zip) { zip.archive = nullptr; }

#endif

}  // namespace morvex
