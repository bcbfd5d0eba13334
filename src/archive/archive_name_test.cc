#include "archive/archive_name.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

TEST(ArchiveName, ModeVolumeAndStemOfNames) {
  struct Case {
    const char* name;
    ArchiveMode mode;
    int digit;
    const char* stem;
  };
  const Case cases[] = {
      {"GAMES.$Z", ArchiveMode::Single, -1, "GAMES"},
      {"games.$z", ArchiveMode::Single, -1, "games"},
      {"dir/GAMES.$Z3", ArchiveMode::MultiVolume, 3, "dir/GAMES"},
      {"dir\\GAMES.$z0", ArchiveMode::MultiVolume, 0, "dir\\GAMES"},
      {".$Z", ArchiveMode::Single, -1, ""},
      {"GAMES", ArchiveMode::Unresolved, -1, "GAMES"},
      {"GAMES.$Za", ArchiveMode::Unresolved, -1, "GAMES.$Za"},
      {"GAMES.$Z10", ArchiveMode::Unresolved, -1, "GAMES.$Z10"},
      {"GAMES.$C", ArchiveMode::Unresolved, -1, "GAMES.$C"},
      {"A.$Z.trd", ArchiveMode::Unresolved, -1, "A.$Z.trd"},
      {"A.$Z/inner", ArchiveMode::Unresolved, -1, "A.$Z/inner"},
      {"GAMES$Z", ArchiveMode::Unresolved, -1, "GAMES$Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ModeFromExtension(c.name), c.mode);
    EXPECT_EQ(VolumeDigit(c.name), c.digit);
    EXPECT_EQ(ArchiveStem(c.name), c.stem);
  }
}

TEST(ArchiveName, VolumeNamesReadBackAsTheirVolumes) {
  EXPECT_EQ(VolumeName("GAMES", kSingleArchive), "GAMES.$Z");
  for (int volume = 0; volume <= 9; ++volume) {
    const std::string name = VolumeName("d/GAMES", volume);
    EXPECT_EQ(VolumeDigit(name), volume);
    EXPECT_EQ(ArchiveStem(name), "d/GAMES");
  }
}

TEST(ArchiveName, SetStemsAreFileNamesOfTheTrdosName) {
  struct Case {
    const char* what;
    uint8_t name[8];
    const char* stem;
  };
  const Case cases[] = {
      {"blank-filled", {'G', 'A', 'M', 'E', 'S', ' ', ' ', ' '}, "GAMES"},
      {"later volumes' mark", {'*', '*', '*', '*', '*', '*', '*', '*'}, "********"},
      {"separators and DEL", {'A', '/', 'B', '\\', 0x7F, 'C', ' ', ' '}, "A_B__C"},
      {"bytes outside ASCII", {0x01, 0x80, 'X', 0xFF, ' ', ' ', ' ', ' '}, "__X"},
      {"all blank keeps one", {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VolumeSetStem(c.name), c.stem);
  }
}

TEST(ArchiveName, FileNamesAndExtensions) {
  EXPECT_EQ(FileNameOf("a/b/c.trd"), "c.trd");
  EXPECT_EQ(FileNameOf("a\\b\\c.trd"), "c.trd");
  EXPECT_EQ(FileNameOf("c.trd"), "c.trd");
  EXPECT_EQ(FileNameOf("dir/"), "");
  struct Case {
    const char* path;
    const char* extension;
    bool has;
  };
  const Case cases[] = {
      {"GAME.TRD", "trd", true},     {"game.Scl", "scl", true},   {".trd", "trd", false},
      {"GAME.trd.gz", "trd", false}, {"GAMEtrd", "trd", false},   {"trd", "trd", false},
      {"x.trd/GAME", "trd", false},  {"dir\\x.zip", "zip", true}, {"x.tzx", "tap", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(HasExtension(c.path, c.extension), c.has);
  }
}

TEST(ArchiveName, HobetaNamesTakeMorvexSuffixes) {
  struct Case {
    const char* path;
    bool hobeta;
  };
  const Case cases[] = {
      {"GAME.$C", true},      {"GAME.$C0", true},   {"GAME.$Cz", true}, {"dir/GAME.$B7", true},
      {"dir\\GAME.$#", true}, {"GAME.$Z", true},    {"GAME.$Z9", true}, {"GAME.$CZ", false},
      {"GAME.$C_", false},    {"GAME.$C10", false}, {"GAME.$", false},  {".$C", false},
      {"dir/.$C", false},     {"GAME.C", false},    {"GAME", false},    {"GAME.$C.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(HasHobetaName(c.path), c.hobeta);
  }
}

TEST(ArchiveName, OwnNamesOfAnArchive) {
  struct Case {
    const char* archive;
    const char* candidate;
    bool own;
  };
  const Case cases[] = {
      {"GAMES.$Z", "GAMES.$Z", true},
      {"GAMES.$Z", "games.$z4", true},
      {"dir/GAMES.$Z0", "GAMES.$Z", true},
      {"dir/GAMES.$Z0", "GAMES.$Z9", true},
      {"GAMES.$Z", "GAMES.$C", false},
      {"GAMES.$Z", "GAME.$Z", false},
      {"GAMES.$Z", "GAMES.$Za", false},
      {"GAMES", "GAMES.$Z", false},
      {".$Z", ".$Z1", true},
      {"dir/GAMES.$Z", "dir/GAMES.$Z", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.candidate);
    EXPECT_EQ(IsArchiveOwnName(c.archive, c.candidate), c.own);
  }
}

TEST(ContainerNames, KindsByExtension) {
  const struct {
    const char* name;
    ContainerName expected;
  } cases[] = {
      {"coll.zip", ContainerName::Container},
      {"COLL.7Z", ContainerName::Container},
      {"a.rar", ContainerName::Container},
      {"a.tar", ContainerName::Container},
      {"a.tar.gz", ContainerName::Container},
      {"a.TGZ", ContainerName::Container},
      {"a.tar.bz2", ContainerName::Container},
      {"a.tar.xz", ContainerName::Container},
      {"a.lzh", ContainerName::Container},
      {"a.lha", ContainerName::Container},
      {"a.cab", ContainerName::Container},
      {"a.iso", ContainerName::Container},
      {"disk.trd.gz", ContainerName::SingleStream},
      {"disk.trd.bz2", ContainerName::SingleStream},
      {"disk.scl.xz", ContainerName::SingleStream},
      {"disk.trd", ContainerName::None},
      {".zip", ContainerName::None},
      {"zip", ContainerName::None},
  };
  for (const auto& c : cases) EXPECT_EQ(ContainerNameOf(c.name), c.expected) << c.name;
  EXPECT_EQ(SingleMemberName("games/disk.trd.gz"), "disk.trd");
}

}  // namespace
}  // namespace morvex
