// entry_buffers.cc: taking and giving back the two entry buffers.
#include "archive/entry_buffers.h"

#include <cstring>

#include "archive/format.h"
#include "platform/platform.h"

namespace morvex {

bool TakeEntryBuffers(Host& host, uint8_t*& input, uint8_t*& output) {
  input = static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
  output =
      input == nullptr ? nullptr : static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
  if (output == nullptr) {
    GiveBackEntryBuffers(host, input, output);
    return false;
  }
  std::memset(input, 0, kEntryBufferSize);
  std::memset(output, 0, kEntryBufferSize);
  return true;
}

void GiveBackEntryBuffers(Host& host, uint8_t*& input, uint8_t*& output) {
  ReleaseBlock(host, input);
  input = nullptr;
  ReleaseBlock(host, output);
  output = nullptr;
}

}  // namespace morvex
