// entry_digest.cc: SHA-1 through nettle, or none.
#include "scan/entry_digest.h"

#if MORVEX_HAVE_NETTLE
#include <nettle/sha1.h>
#endif

namespace morvex {

#if MORVEX_HAVE_NETTLE

bool ComputeSha1(const uint8_t* data, std::size_t size, Sha1Digest& digest) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, size, data);
  sha1_digest(&context, digest.size(), digest.data());
  return true;
}

#else

bool ComputeSha1(const uint8_t* /*data*/, std::size_t /*size*/, Sha1Digest& /*digest*/) {
  return false;
}

#endif

}  // namespace morvex
