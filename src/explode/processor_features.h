// processor_features.h: which instructions this processor offers the decoder's faster forms. Asked
// of the C library, where it has already read them at start-up, so that the program does not
// query the processor a second time (each query is slow in a virtual machine).
#pragma once

namespace morvex {

// SSSE3: the byte shuffle of the match copies.
[[nodiscard]] bool ProcessorHasByteShuffle();

// PCLMULQDQ and SSE4.1: the carry-less multiply and the lane extraction of the CRC fold.
[[nodiscard]] bool ProcessorHasCarryLessMultiply();

// VPCLMULQDQ and AVX2 besides: the same multiply on 256-bit registers, for the wide CRC fold.
[[nodiscard]] bool ProcessorHasWideCarryLessMultiply();

}  // namespace morvex
