/*
 * Exercises CKx2MemFile on its own: seeks and reads at the buffer's edges, growth in 1024-byte
 * steps, behaviour after Close and Release, a failed growth under an injected heap failure, and
 * the limit on extension length.
 */
#include <plastrum/Kx2Failure.h>
#include <plastrum/Kx2Heap.h>
#include <plastrum/Kx2MemFile.h>

#include <gtest/gtest.h>

#include <cstring>

#include <basalt/error.h>

namespace storage_memfile_test {

using Basalt::Error::BaseError;

namespace {

// Copies the text into a Kx2Heap block and wraps it, giving a file in read mode over exactly those
// bytes.
CKx2MemFile* Over(const char* text, int32_t size) {
  void* buffer = Kx2Heap::Allocate(static_cast<size_t>(size));
  std::memcpy(buffer, text, static_cast<size_t>(size));
  return new CKx2MemFile(buffer, size);
}

// Seeking to the end (10) is allowed; 11, or -1 from the start, returns -1. Then -3 from the end
// gives 7 and +2 from the current position gives 9, so the failed seeks did not move it. An
// unknown origin returns -1. A read at the end returns 0, and a read from 8 returns only the 2
// bytes left.
TEST(StorageMemFile, SeekAndReadAtTheEdges) {
  std::unique_ptr<CKx2MemFile> file(Over("0123456789", 10));
  EXPECT_EQ(file->GetMode(), CKx2BufIO::kModeRead);
  struct Case {
    int32_t offset;
    int origin;
    int32_t result;
  } cases[] = {{10, 0, 10}, {11, 0, -1}, {-1, 0, -1}, {-3, 2, 7}, {2, 1, 9}, {5, 9, -1}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(file->Seek(c.offset, c.origin), c.result) << c.offset << "," << c.origin;
  char out[4] = {};
  EXPECT_EQ(file->Seek(10, 0), 10);
  EXPECT_EQ(file->Read(out, 4), 0);
  EXPECT_EQ(file->Seek(8, 0), 8);
  EXPECT_EQ(file->Read(out, 4), 2);
  EXPECT_EQ(std::string(out, 2), "89");
}

// SetLength(1024) makes the capacity exactly 1024; one byte written past it raises the capacity by
// a 1024-byte step to 2048.
TEST(StorageMemFile, GrowsInKibSteps) {
  CKx2MemFile file;
  EXPECT_EQ(file.GetMode(), CKx2BufIO::kModeWrite);
  EXPECT_EQ(file.IsOpen(), 1);
  ASSERT_EQ(file.SetLength(1024), 1);
  EXPECT_EQ(file.GetCapacity(), 1024);
  ASSERT_EQ(file.Seek(1024, 0), 1024);
  ASSERT_EQ(file.Write("x", 1), 1);
  EXPECT_EQ(file.GetCapacity(), 2048);
  EXPECT_EQ(file.GetLength(), 1025);
  EXPECT_EQ(static_cast<const char*>(file.GetBuffer())[100], 0);  // grown bytes read as zeros

  // On a file over an 8-byte buffer, SetLength(5) returns 1 but the length stays 8.
  std::unique_ptr<CKx2MemFile> eight(Over("abcdefgh", 8));
  EXPECT_EQ(eight->SetLength(5), 1);
  EXPECT_EQ(eight->GetLength(), 8);
}

// Close keeps the buffer and length. Read, Write and Seek then return -1 and set the error slot;
// IsOpen returns 0, or throws under throw mode. Release(TRUE) drops both the buffer and the
// length.
TEST(StorageMemFile, ClosedFileAnswersInvalidArgument) {
  CKx2MemFile file;
  file.Write("abc", 3);
  file.Close();
  EXPECT_EQ(file.GetLength(), 3);
  EXPECT_EQ(std::memcmp(file.GetBuffer(), "abc", 3), 0);  // the buffer stays
  BaseError::_ClearError();
  char out[3];
  EXPECT_EQ(file.Read(out, 3), -1);
  EXPECT_EQ(BaseError::_GetError(), 0x80070057u);
  EXPECT_EQ(file.Write("d", 1), -1);
  EXPECT_EQ(file.Seek(0, 0), -1);
  EXPECT_EQ(file.IsOpen(), 0);
  Kx2::ScopedThrowMode throwing(1);
  EXPECT_THROW(file.IsOpen(), uint32_t);
  file.Release(TRUE);
  EXPECT_EQ(file.GetBuffer(), nullptr);
  EXPECT_EQ(file.GetLength(), 0);
}

TEST(StorageMemFile, FailedGrowthKeepsTheBuffer) {
  CKx2MemFile file;
  file.Write("abc", 3);
  BaseError::_ClearError();
  // A 2000-byte write past a 3-byte file must grow the buffer, and the injected failure makes that
  // growth fail. The failure is reset straight after the write, and the checks then find error 2
  // with the old 3 bytes untouched.
  Kx2Heap::FailAfter(0);
  char big[2000] = {};
  EXPECT_EQ(file.Write(big, sizeof(big)), -1);
  Kx2Heap::FailAfter(-1);
  EXPECT_EQ(BaseError::_GetError(), 2u);
  EXPECT_EQ(file.GetLength(), 3);
  EXPECT_EQ(std::memcmp(file.GetBuffer(), "abc", 3), 0);
}

// "jpeg" is refused with 0 and "png" is accepted.
TEST(StorageMemFile, ExtensionsAreThreeCharactersAtMost) {
  CKx2MemFile file;
  EXPECT_EQ(file.SetExtension(u"jpeg"), 0);
  EXPECT_EQ(file.SetExtension(u"png"), 1);
}

}  // namespace

}  // namespace storage_memfile_test
