// Tests of the input kinds: each kind's size bound is the size of its largest valid file, and
// each kind's bytes go to its own reader.
#include "trdos/input_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "support/fdi_writer.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "support/udi_writer.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

TrdosFile FullFile() {
  TrdosFile file;
  file.name.fill('F');
  file.type = 'C';
  file.length = kMaxFileBytes;
  file.sectors = kMaxSectors;
  file.data.assign(kMaxFileBytes, 0x5A);
  return file;
}

TEST(InputKind, LargestFileOfEachKindIsItsLargestValidFile) {
  // A Hobeta file of 255 sectors.
  std::vector<uint8_t> hobeta(kHobetaHeaderSize);
  WriteHobetaHeader(FullFile(), hobeta.data());
  hobeta.resize(kHobetaHeaderSize + kMaxFileBytes, 0x5A);
  EXPECT_EQ(LargestFileOfKind(InputKind::Hobeta), hobeta.size());
  std::vector<TrdosFile> files;
  ASSERT_EQ(ReadTrdosFiles(InputKind::Hobeta, hobeta.data(), hobeta.size(), files), kTrdosOk);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].data, FullFile().data);

  // A .trd image of 128 cylinders, two sides.
  std::vector<uint8_t> image;
  ASSERT_EQ(BuildTrdImage({FullFile()}, FullFile().name, image), kTrdWritten);
  EXPECT_EQ(LargestFileOfKind(InputKind::TrdImage), 128u * 2 * 16 * 256);
  files.clear();
  ASSERT_EQ(ReadTrdosFiles(InputKind::TrdImage, image.data(), image.size(), files), kTrdosOk);
  EXPECT_EQ(files.size(), 1u);

  // An .scl container of as many files of as many sectors as it can count.
  TrdosFile catalogueOnly = FullFile();
  catalogueOnly.data.clear();  // the size needs only the sector counts
  EXPECT_EQ(LargestFileOfKind(InputKind::SclContainer),
            SclContainerSize(std::vector<TrdosFile>(kSclMaxFiles, catalogueOnly)));
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer({FullFile(), FullFile()}, container), kSclWritten);
  files.clear();
  ASSERT_EQ(ReadTrdosFiles(InputKind::SclContainer, container.data(), container.size(), files),
            kTrdosOk);
  EXPECT_EQ(files.size(), 2u);
}

TEST(InputKind, EachKindIsReadByItsOwnReader) {
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer({FullFile()}, container), kSclWritten);
  std::vector<TrdosFile> files;
  EXPECT_EQ(ReadTrdosFiles(InputKind::Hobeta, container.data(), container.size(), files),
            kHobetaBadChecksum);
  EXPECT_EQ(ReadTrdosFiles(InputKind::TrdImage, container.data(), container.size(), files),
            kTrdNotACatalogue);
  // Raw data carry no catalogue: nothing comes out of them, and that is no error.
  EXPECT_EQ(ReadTrdosFiles(InputKind::Raw, container.data(), container.size(), files), kTrdosOk);
  EXPECT_TRUE(files.empty());
}

TEST(InputKind, NamesSayTheirKind) {
  struct Case {
    const char* name;
    InputKind kind;
  };
  const Case cases[] = {
      {"GAME.$C", InputKind::Hobeta},     {"dir/game.$b", InputKind::Hobeta},
      {"GAME.$C0", InputKind::Hobeta},    {"GAME.$Cz", InputKind::Hobeta},
      {"GAME.$CZ", InputKind::Raw},       {"GAME.$", InputKind::Raw},
      {"DISK.TRD", InputKind::TrdImage},  {"dir\\disk.trd", InputKind::TrdImage},
      {"a.Scl", InputKind::SclContainer}, {"t.tap", InputKind::Tap},
      {"t.TZX", InputKind::Tzx},          {".trd", InputKind::Raw},
      {"x.trd/file", InputKind::Raw},     {"screen.scr", InputKind::Raw},
      {"DISK.FDI", InputKind::FdiImage},  {"d.udi", InputKind::UdiImage},
      {"d.Td0", InputKind::Td0Image},     {"d.td1", InputKind::Raw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindOfName(c.name), c.kind);
  }
}

TEST(InputKind, ContentThatSaysAnotherKindIsReadAsWhatItIs) {
  std::vector<uint8_t> scl;
  ASSERT_EQ(BuildSclContainer({FullFile()}, scl), kSclWritten);
  std::vector<uint8_t> trd;
  ASSERT_EQ(BuildTrdImage({FullFile()}, FullFile().name, trd), kTrdWritten);
  std::vector<uint8_t> hobeta(kHobetaHeaderSize);
  WriteHobetaHeader(FullFile(), hobeta.data());
  hobeta.resize(kHobetaHeaderSize + kMaxFileBytes, 0x5A);
  const std::string text = std::string(3000, 'x') + "\n";
  const std::vector<uint8_t> textBytes(text.begin(), text.end());
  const std::vector<uint8_t> sample = testing::SampleTrd();
  const std::vector<uint8_t> fdi = testing::FdiOf(sample);
  const std::vector<uint8_t> udi = testing::UdiOf(sample);
  const std::vector<uint8_t> td0 = testing::Td0Of(sample).front();
  const std::vector<uint8_t> packedTd0 = testing::Td0Of(sample, {}, {true, 21, nullptr, 1}).front();
  struct Case {
    const char* what;
    const char* name;
    const std::vector<uint8_t>& bytes;
    InputKind read;
    const char* note;
  };
  const Case cases[] = {
      {"an .scl named .trd", "a.trd", scl, InputKind::SclContainer,
       "read as an .scl container, as its content shows; its name says a .trd image"},
      {"a .trd named .scl", "a.scl", trd, InputKind::TrdImage,
       "read as a .trd image, as its content shows; its name says an .scl container"},
      {"a Hobeta file named .bin", "a.bin", hobeta, InputKind::Hobeta,
       "read as a Hobeta file, as its content shows"},
      {"a Hobeta file named .trd", "a.trd", hobeta, InputKind::Hobeta,
       "read as a Hobeta file, as its content shows; its name says a .trd image"},
      {"a text file named .trd", "a.trd", textBytes, InputKind::TrdImage, ""},
      {"a .trd named .trd", "a.trd", trd, InputKind::TrdImage, ""},
      {"text named .txt", "a.txt", textBytes, InputKind::Raw, ""},
      {"an .fdi named .fdi", "a.fdi", fdi, InputKind::FdiImage, ""},
      {"an .fdi named .trd", "a.trd", fdi, InputKind::FdiImage,
       "read as an .fdi image, as its content shows; its name says a .trd image"},
      {"a .udi named .udi", "a.udi", udi, InputKind::UdiImage, ""},
      {"a .udi named .td0", "a.td0", udi, InputKind::UdiImage,
       "read as a .udi image, as its content shows; its name says a TeleDisk image"},
      {"a TeleDisk image named .td0", "a.td0", td0, InputKind::Td0Image, ""},
      {"a compressed TeleDisk image named .scl", "a.scl", packedTd0, InputKind::Td0Image,
       "read as a TeleDisk image, as its content shows; its name says an .scl container"},
      {"a TeleDisk image named .bin", "a.bin", td0, InputKind::Td0Image,
       "read as a TeleDisk image, as its content shows"},
      {"the .trd they were written from", "a.fdi", sample, InputKind::TrdImage,
       "read as a .trd image, as its content shows; its name says an .fdi image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputKind byName = KindOfName(c.name);
    const std::size_t head = std::min(c.bytes.size(), kSignatureHeadSize);
    const InputKind read = KindToRead(byName, c.bytes.data(), head, c.bytes.size());
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(ReadAsNote(byName, read), c.note);
  }
  // The text named .trd is read as one, and is none.
  std::vector<TrdosFile> files;
  EXPECT_EQ(ReadTrdosFiles(InputKind::TrdImage, textBytes.data(), textBytes.size(), files),
            kTrdNotACatalogue);
}

TEST(InputKind, ImageFilesThatLostSectorsAreNamedAndLeftOut) {
  TrdosFile small = FullFile();
  small.name = {'S', 'M', 'A', 'L', 'L', ' ', ' ', ' '};
  small.sectors = 1;
  small.length = 256;
  small.data.assign(256, 1);
  std::vector<uint8_t> trd;
  ASSERT_EQ(BuildTrdImage({small, FullFile()}, FullFile().name, trd), kTrdWritten);
  // Cut after the small file and ten sectors of the full one.
  trd.resize((16 + 1 + 10) * 256);
  std::vector<TrdosFile> files;
  InputReading reading;
  ASSERT_EQ(ReadTrdosFiles(InputKind::TrdImage, trd.data(), trd.size(), files, reading), kTrdosOk);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, small.name);
  EXPECT_EQ(reading.leftOut,
            std::vector<std::string>{"\"FFFFFFFF.C\": 245 of its 255 sectors lie past the "
                                     "image's end"});
}

}  // namespace
}  // namespace morvex
