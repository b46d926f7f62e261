// Private: the numbers of the compound file format.
#pragma once

#include <cstdint>
#include <cstring>

#include "kx2/ByteOrder.h"

namespace kx2::cfb {

// HasSignature compares a file's first eight bytes with these, and Parse answers
// STG_E_FILEALREADYEXISTS when they differ.
inline constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Special sector numbers.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
// Values above kMaxRegularSector are markers in FAT entries, not positions. The reader caps its
// sector count at kMaxRegularSector, so a marker always fails its range checks.
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
// This has the same value as kFreeSector, but it is used in the left, right and child links of
// directory entries.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

constexpr uint32_t kHeaderSize = 512;
// The header's DIFAT list runs from kOffDifat (76) to the end of the 512-byte header: (512 - 76) /
// 4 = 109 sector numbers.
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kMiniSectorShift = 6;
// This is 1 << kMiniSectorShift. Streams below kMiniStreamCutoff bytes live in these units inside
// the mini stream.
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
// A 512-byte sector holds 4 entries and a 4096-byte sector holds 32.
constexpr uint32_t kEntrySize = 128;

// Header field offsets.
enum : uint32_t {
  kOffMinorVersion = 24,
  kOffMajorVersion = 26,
  kOffByteOrder = 28,
  kOffSectorShift = 30,
  kOffMiniSectorShift = 32,
  kOffDirectorySectors = 40,
  kOffFatSectors = 44,
  kOffFirstDirectorySector = 48,
  kOffTransaction = 52,
  kOffMiniStreamCutoff = 56,
  kOffFirstMiniFatSector = 60,
  kOffMiniFatSectors = 64,
  kOffFirstDifatSector = 68,
  kOffDifatSectors = 72,
  kOffDifat = 76,
};

// Directory entry field offsets.
enum : uint32_t {
  kEntName = 0,
  kEntNameLength = 64,
  kEntType = 66,
  kEntColour = 67,
  kEntLeft = 68,
  kEntRight = 72,
  kEntChild = 76,
  kEntClsid = 80,
  kEntStateBits = 96,
  kEntCreated = 100,
  kEntModified = 108,
  kEntStart = 116,
  kEntSize = 120,
};

constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

// Fields are little-endian: the one set of loads and stores.
using kx2::LoadLe16;
using kx2::LoadLe32;
using kx2::LoadLe64;
using kx2::StoreLe16;
using kx2::StoreLe32;
using kx2::StoreLe64;

}  // namespace kx2::cfb
