// MFC's stdio file over a drive-mapped folder: lines in the ANSI code page with either line
// end, binary reads and writes, lengths and seeks, and opening what is not there.
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"
#include "win/afx.h"

namespace afx_stdio_file_test {

namespace {

using AfxStdioFile = TempDriveTest;

TEST_F(AfxStdioFile, ReadsLinesWithEitherEndAndTheLastWithoutOne) {
  // The bytes total 35: "[Button]\r\n" is 10, "ImageFile = caf\xE9.bmp\n" is 21, and "last" is 4.
  // The first line ends in CR LF, the second in LF alone, and the last has no line end.
  Put("lines.ini", "[Button]\r\nImageFile = caf\xE9.bmp\nlast");
  CStdioFile file;
  ASSERT_TRUE(file.Open(u"C:\\lines.ini", CFile::modeRead | CFile::typeText));
  CString line;
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(std::u16string(line.GetString()), u"[Button]");
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(std::u16string(line.GetString()), u"ImageFile = caf\u00E9.bmp");  // code page 1252
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(std::u16string(line.GetString()), u"last");
  // Once the unterminated last line has been returned, the next read reports the end.
  EXPECT_FALSE(file.ReadString(line));
  EXPECT_EQ(file.GetLength(), 35u);
}

TEST_F(AfxStdioFile, WritesReadsSeeksAndTruncates) {
  CStdioFile file;
  // WriteString stores one byte per character, so "abc" plus the accented letter is 4 bytes. The 3
  // raw bytes that follow leave the position at 7.
  ASSERT_TRUE(file.Open(u"C:\\out.bin", CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
  file.WriteString(u"abc\u00E9");
  const unsigned char bytes[] = {0, 1, 2};
  file.Write(bytes, 3);
  EXPECT_EQ(file.GetPosition(), 7u);
  // Reading 3 bytes from offset 1 returns "bc" and the single byte written for the accented
  // letter.
  EXPECT_EQ(file.Seek(1, CFile::begin), 1u);
  char got[3] = {};
  EXPECT_EQ(file.Read(got, 3), 3u);
  EXPECT_EQ(std::string(got, 3), "bc\xE9");
  // Cutting the file to 2 bytes leaves "ab" on disk once it is closed.
  file.SetLength(2);
  EXPECT_EQ(file.GetLength(), 2u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Get("out.bin"), "ab");
  // Keeping what is there.
  ASSERT_TRUE(file.Open(u"C:\\out.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  EXPECT_EQ(file.GetLength(), 2u);
}

TEST_F(AfxStdioFile, OpeningWhatIsNotThereFailsAndSeekingClosedThrows) {
  CStdioFile file;
  EXPECT_FALSE(file.Open(u"C:\\missing.ini", CFile::modeRead));
  // An empty path fails to open, just as a missing file does.
  EXPECT_FALSE(file.Open(u"", CFile::modeRead));
  // Reading a file that is not open returns 0 bytes and does not throw, even with a null buffer.
  EXPECT_EQ(file.Read(nullptr, 4), 0u);
  try {
    // Seek on a file that is not open throws a CFileException whose cause is badSeek. If it
    // returns normally, the next line fails the test.
    file.Seek(0, CFile::begin);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}

}  // namespace

}  // namespace afx_stdio_file_test
