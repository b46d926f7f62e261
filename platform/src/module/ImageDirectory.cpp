// Data directories of Windows images laid out in memory, read through the memory probe.
#include <cstdint>

#include "kx2/MemoryProbe.h"
#include "win/imagehlp.h"
#include "win/kernel.h"

namespace {

// Every failure below reports ERROR_BAD_EXE_FORMAT with a null result.
PVOID BadImage() {
  SetLastError(ERROR_BAD_EXE_FORMAT);
  return nullptr;
}

}  // namespace

KX2_EXPORT PVOID ImageDirectoryEntryToData(PVOID Base, BOOLEAN MappedAsImage, USHORT DirectoryEntry, PULONG Size) {
  // Only images laid out as mapped are read, since RVAs are used directly as offsets from Base.
  if (!Base || !MappedAsImage) return BadImage();
  auto* base = static_cast<const uint8_t*>(Base);
  uint16_t dos = 0;
  // Each header field is read through ProbeValue, and a failed read counts as a bad image.
  if (!kx2::ProbeValue(base, &dos) || dos != IMAGE_DOS_SIGNATURE) return BadImage();
  int32_t lfanew = 0;
  // The NT header offset must lie between 0 and 1 MiB.
  if (!kx2::ProbeValue(base + IMAGE_DOS_LFANEW_OFFSET, &lfanew) || lfanew < 0 || lfanew > (1 << 20)) return BadImage();
  const uint8_t* nt = base + lfanew;
  uint32_t signature = 0;
  if (!kx2::ProbeValue(nt, &signature) || signature != IMAGE_NT_SIGNATURE) return BadImage();
  const uint8_t* optional = nt + IMAGE_NT_OPTIONAL_HEADER_OFFSET;
  uint16_t magic = 0;
  if (!kx2::ProbeValue(optional, &magic)) return BadImage();
  size_t countAt = 0;
  if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
    countAt = IMAGE_OPTIONAL32_DIRECTORY_COUNT_OFFSET;
  else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
    countAt = IMAGE_OPTIONAL64_DIRECTORY_COUNT_OFFSET;
  else
    return BadImage();
  uint32_t count = 0;
  if (!kx2::ProbeValue(optional + countAt, &count) || DirectoryEntry >= count) return BadImage();
  uint32_t entry[2] = {0, 0};  // RVA, size
  // Entries are 8 bytes each (RVA, size), starting 4 bytes past the count, so entry 1 sits 12
  // bytes after it. An RVA of 0 means the directory is absent.
  if (!Kx2ProbeRead(optional + countAt + 4 + 8 * static_cast<size_t>(DirectoryEntry), entry, sizeof entry) ||
      entry[0] == 0)
    return BadImage();
  if (Size) *Size = entry[1];
  // In a mapped image an RVA is an offset from Base.
  return const_cast<uint8_t*>(base) + entry[0];
}
