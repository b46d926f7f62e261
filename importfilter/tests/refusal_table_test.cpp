// Files a user may hand the importer by mistake or after damage, made from the examples:
// `vantorel import` refuses each with its cause (the entry and the byte where there is
// one), never with a bare code, "no filter reads this file" or a bare "import returned 0".
// And names ending in a space or a dot import in all three formats as the name without
// them does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "zip_fixture.h"

namespace refusal_table_test {

namespace {

namespace fs = std::filesystem;
using ziptest::TempFolder;

const fs::path kExamples = fs::path(KX2_SOURCE_DIR) / "examples";
const char kVantorel[] = KX2_BIN_DIR "/vantorel";

struct Outcome {
  int exit = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Outcome Import(const fs::path& file, const fs::path& scratch, bool json = false) {
  const fs::path err = scratch / "stderr.txt";
  const std::string command =
      Quote(kVantorel) + " import " + (json ? "--json " : "") + Quote(file.string()) + " 2>" + Quote(err.string());
  Outcome run;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::vector<uint8_t> bytes = ziptest::ReadFile(err);
  run.err.assign(bytes.begin(), bytes.end());
  return run;
}

// Every bad file, made by Python's zipfile from the examples (sys.argv[1]: the folder,
// sys.argv[2]: the examples).
const char kMakeBadFiles[] = R"PY(
import os, shutil, struct, sys, zipfile
out, examples = sys.argv[1], sys.argv[2]
def ex(name): return os.path.join(examples, name)
def at(name): return os.path.join(out, name)
def entries(name):
    z = zipfile.ZipFile(ex(name))
    return [(i.filename, z.read(i.filename)) for i in z.infolist()]
def write(name, items, method=zipfile.ZIP_DEFLATED, methods={}):
    with zipfile.ZipFile(at(name), 'w') as z:
        for entry, data in items:
            z.writestr(zipfile.ZipInfo(entry), data, compress_type=methods.get(entry, method))
def patch_records(name, entry, patch):
    # patch(data, offset_of_record, is_central) on both headers of the entry
    data = bytearray(open(at(name), 'rb').read())
    z = zipfile.ZipFile(at(name))
    info = z.getinfo(entry)
    patch(data, info.header_offset, False)
    pos = data.find(b'PK\x01\x02')
    while pos >= 0:
        n = struct.unpack_from('<H', data, pos + 28)[0]
        if data[pos + 46:pos + 46 + n] == entry.encode():
            patch(data, pos, True)
        pos = data.find(b'PK\x01\x02', pos + 4)
    open(at(name), 'wb').write(bytes(data))
xmind = entries('garden-project.xmind')
mmap = entries('office-move.mmap')

# A stored content.xml with one byte changed: its CRC no longer matches.
write('crc.xmind', xmind, zipfile.ZIP_STORED)
info = zipfile.ZipFile(at('crc.xmind')).getinfo('content.xml')
data = bytearray(open(at('crc.xmind'), 'rb').read())
data[info.header_offset + 30 + len('content.xml') + 100] ^= 0x20
open(at('crc.xmind'), 'wb').write(bytes(data))
# Document.xml compressed with bzip2 (method 12) and LZMA (14).
write('bzip2.mmap', mmap, methods={'Document.xml': zipfile.ZIP_BZIP2})
write('lzma.mmap', mmap, methods={'Document.xml': zipfile.ZIP_LZMA})
# content.xml marked encrypted.
write('encrypted.xmind', xmind)
def encrypt(data, pos, central):
    flags = pos + (8 if central else 6)
    data[flags] |= 1
patch_records('encrypted.xmind', 'content.xml', encrypt)
# Cut in half.
whole = open(ex('garden-project.xmind'), 'rb').read()
open(at('half.xmind'), 'wb').write(whole[:len(whole) // 2])
# Without the map entry.
write('no-content.xmind', [e for e in xmind if e[0] != 'content.xml'])
write('no-document.mmap', [e for e in mmap if e[0] != 'Document.xml'])
write('no-schema.mmap', [e for e in mmap if e[0] != 'xsd/MindManagerCore.xsd'])
# Not a map at all, under a map's name.
shutil.copy(ex('packing-list.txt'), at('text.xmind'))
shutil.copy(ex('skin-demo.xml'), at('not-freemind.mm'))
png = b'\x89PNG\r\n\x1a\n' + bytes(40)
open(at('picture.mm'), 'wb').write(png)
open(at('picture.mmap'), 'wb').write(png)
os.mkdir(at('folder.mm'))
# Empty or hollow maps.
write('empty-content.xmind', [(n, b'' if n == 'content.xml' else d) for n, d in xmind])
write('empty-document.mmap', [(n, b'' if n == 'Document.xml' else d) for n, d in mmap])
open(at('no-node.mm'), 'w').write('<map version="1.0.1">\n</map>\n')
write('no-sheet.xmind', [(n, b'<xmap-content version="2.0"/>' if n == 'content.xml' else d) for n, d in xmind])
write('wrong-root.mmap', [(n, b'<ap:Other xmlns:ap="x"/>' if n == 'Document.xml' else d) for n, d in mmap])
# A Document.xml that claims 2 GB, and one that inflates past the size it claims.
write('bomb.mmap', mmap)
def claim(size):
    def patch(data, pos, central):
        struct.pack_into('<I', data, pos + (24 if central else 22), size)
    return patch
patch_records('bomb.mmap', 'Document.xml', claim(0x7FFFFFF0))
write('liar.mmap', [(n, d + b' ' * 200000 if n == 'Document.xml' else d) for n, d in mmap])
patch_records('liar.mmap', 'Document.xml', claim(5000))
# A node folded neither true nor false, and an arrow link to nowhere.
open(at('bad-folded.mm'), 'w').write(open(ex('lisbon-trip.mm')).read().replace('FOLDED="true"', 'FOLDED="fa|se"', 1))
open(at('no-destination.mm'), 'w').write(open(ex('lisbon-trip.mm')).read().replace('DESTINATION="ID_3" ', '', 1))
# Notes nested 240 <div>s deep.
deep = '<div>' * 240 + 'deep' + '</div>' * 240
mm = open(ex('lisbon-trip.mm')).read()
open(at('deep-note.mm'), 'w').write(mm.replace('<p>Plan for', deep + '<p>Plan for', 1))
doc = dict(mmap)['Document.xml'].decode()
doc = doc.replace('<p>Kick-off on', deep + '<p>Kick-off on', 1)
write('deep-note.mmap', [(n, doc.encode() if n == 'Document.xml' else d) for n, d in mmap])
)PY";

struct BadFile {
  const char* name;
  const char* message;  // what the refusal must contain
};

const BadFile kBadFiles[] = {
    {"crc.xmind", "the package's entry content.xml is damaged (checksum mismatch)"},
    {"bzip2.mmap", "entry Document.xml uses compression method 12, which is not supported"},
    {"lzma.mmap", "entry Document.xml uses compression method 14, which is not supported"},
    {"encrypted.xmind", "the package's entry content.xml is encrypted, which is not supported"},
    {"half.xmind", "the package is damaged: its zip directory is missing"},
    {"no-content.xmind", "the package has no content.xml: not an XMind 8 map"},
    {"no-document.mmap", "the package has no Document.xml: not a MindManager map"},
    {"no-schema.mmap", "the package has no xsd/MindManagerCore.xsd: not a MindManager map"},
    {"text.xmind", "the file is text, not a map"},
    {"not-freemind.mm", "the root element of the file is <resource>, not <map>: not a FreeMind map"},
    {"picture.mm", "the file is a PNG image, not a map"},
    {"picture.mmap", "the file is a PNG image, not a map"},
    {"folder.mm", "the file is a folder, not a map"},
    {"empty-content.xmind", "the package's entry content.xml is empty"},
    {"empty-document.mmap", "the package's entry Document.xml is empty"},
    {"no-node.mm", "the map has no <node>: nothing to import"},
    {"no-sheet.xmind", "the map in content.xml has no <sheet>: nothing to import"},
    {"wrong-root.mmap", "the root element of Document.xml is <ap:Other>, not <ap:Map>: not a MindManager map"},
    {"bomb.mmap", "the package's entry Document.xml is too large (2047 MB; at most 256 MB are read)"},
    {"liar.mmap", "the package's entry Document.xml is damaged (it inflates past its declared size)"},
    {"bad-folded.mm", "a node's FOLDED is \"fa|se\", neither true nor false: the map is damaged"},
    {"no-destination.mm", "an <arrowlink> has no DESTINATION: the map is damaged"},
    {"deep-note.mm", "the HTML of a note is nested deeper than 64 levels"},
    {"deep-note.mmap", "the HTML of a note is nested deeper than 64 levels"},
};

class Refusals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kVantorel)) GTEST_SKIP() << "vantorel is not built";
  }
  TempFolder dir_;
};

TEST_F(Refusals, EveryBadFileIsRefusedWithItsCause) {
  const auto script = dir_ / "make.py";
  { std::ofstream(script) << kMakeBadFiles; }
  ziptest::RunCapture("/usr/bin/python3 " + script.string() + " " + dir_.path().string() + " " + kExamples.string() +
                      " 2>&1");
  const fs::path scratch = dir_ / "scratch";
  fs::create_directory(scratch);
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    ASSERT_TRUE(fs::exists(dir_ / bad.name));
    const Outcome run = Import(dir_ / bad.name, scratch);
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
    for (const char* bare : {"no filter reads this file", "import returned 0", "error 0x"})
      EXPECT_EQ(run.err.find(bare), std::string::npos) << run.err;
  }
}

// Linux names may end in a space or a dot; Windows drops those, so the file layer keeps
// them as private-use stand-ins, which must not hide the extension from the filters.
TEST_F(Refusals, NamesEndingInASpaceOrADotImport) {
  const fs::path scratch = dir_ / "scratch";
  fs::create_directory(scratch);
  // The maps link to files beside them.
  fs::copy_file(kExamples / "packing-list.txt", dir_ / "packing-list.txt");
  for (const char* example : {"lisbon-trip.mm", "office-move.mmap", "garden-project.xmind"}) {
    const std::string extension = fs::path(example).extension().string();
    fs::copy_file(kExamples / example, dir_ / ("map" + extension));
    const Outcome plain = Import(dir_ / ("map" + extension), scratch, true);
    ASSERT_EQ(plain.exit, 0) << plain.err;
    for (const char* tail : {" ", "."}) {
      SCOPED_TRACE(std::string(example) + " with '" + tail + "'");
      const fs::path odd = dir_ / ("map" + extension + tail);
      fs::copy_file(kExamples / example, odd);
      const Outcome run = Import(odd, scratch, true);
      EXPECT_EQ(run.exit, 0) << run.err;
      const auto differ = std::mismatch(run.out.begin(), run.out.end(), plain.out.begin(), plain.out.end());
      EXPECT_TRUE(run.out == plain.out) << "the descriptions differ from byte " << (differ.first - run.out.begin())
                                        << ": "
                                        << std::string(differ.first, std::min(differ.first + 200, run.out.end()));
      fs::remove(odd);
    }
  }
}

}  // namespace

}  // namespace refusal_table_test
