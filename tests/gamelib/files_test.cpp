// The file resolver against real zip archives written here with libzip: archives standing in
// for folders, entry names in Shift_JIS and with backslashes, damaged archives, and the
// texture paths placed beside a model.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib.h"
#include "internal.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;  // raw bytes as stored
  std::string data;
  zip_flags_t encoding = ZIP_FL_ENC_GUESS;
  int32_t method = ZIP_CM_DEFLATE;
};

void WriteZip(const fs::path& path, const std::vector<Entry>& entries) {
  fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path());
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr) << "libzip error " << error;
  for (const Entry& e : entries) {
    zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    ASSERT_NE(src, nullptr);
    const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, e.encoding);
    ASSERT_GE(index, 0) << zip_strerror(z);
    ASSERT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(index), e.method, 0), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

void WriteFile(const fs::path& path, std::string_view data) {
  if (!path.parent_path().empty()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test runs in a fresh folder of its own as the working directory, as the program runs
// beside its model/ and sound/ folders.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "gamelib-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    gamelib::FilesReset();
    SetArchiveExtension(u"dat");
  }
  void TearDown() override {
    gamelib::FilesReset();
    SetArchiveExtension(nullptr);
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  // The file's contents, or "<fail>" when the resolver cannot read it.
  static std::string Read(std::string_view path) {
    std::vector<uint8_t> bytes{'?'};
    if (!gamelib::ReadGameFile(path, bytes)) return "<fail>";
    return std::string(bytes.begin(), bytes.end());
  }
  fs::path previous_;
  fs::path dir_;
};

TEST_F(FilesTest, LooseFilesWithoutArchives) {
  WriteFile("model/senro0.mqo", "loose senro0");
  WriteFile("top.txt", "top");
  WriteFile("empty.bin", "");
  EXPECT_EQ(Read("model/senro0.mqo"), "loose senro0");
  EXPECT_EQ(Read("model\\senro0.mqo"), "loose senro0");
  EXPECT_EQ(Read("./model//senro0.mqo"), "loose senro0");
  EXPECT_EQ(Read("model/x/../senro0.mqo"), "loose senro0");
  EXPECT_EQ(Read("top.txt"), "top");
  EXPECT_EQ(Read("empty.bin"), "");
  EXPECT_EQ(Read("model/missing.mqo"), "<fail>");
  EXPECT_EQ(Read("model"), "<fail>");  // a folder is no file
  EXPECT_EQ(Read(""), "<fail>");
  EXPECT_EQ(Read((dir_ / "top.txt").string()), "top");  // absolute: read as it stands
}

TEST_F(FilesTest, ArchiveTakesTheFolderPlace) {
  WriteZip("model.dat", {{"senro0.mqo", "zipped senro0"},
                         {"ef65.mqo", std::string(100000, 'e')},
                         {"stored.x", "stored entry", ZIP_FL_ENC_GUESS, ZIP_CM_STORE},
                         {"tex/wood.bmp", "wood"}});
  WriteFile("model/senro0.mqo", "loose senro0");
  WriteFile("model/loose_only.mqo", "loose only");
  EXPECT_EQ(Read("model/senro0.mqo"), "zipped senro0");
  EXPECT_EQ(Read("model/ef65.mqo"), std::string(100000, 'e'));
  EXPECT_EQ(Read("model/stored.x"), "stored entry");
  EXPECT_EQ(Read("model/tex/wood.bmp"), "wood");
  EXPECT_EQ(Read("model\\tex\\wood.bmp"), "wood");
  // The archive alone is searched: a loose file beside it does not count.
  EXPECT_EQ(Read("model/loose_only.mqo"), "<fail>");
  EXPECT_EQ(Read("model/SENRO0.MQO"), "<fail>");  // names match case for case
  EXPECT_EQ(Read("model/tex"), "<fail>");
  // Read twice: the cached index serves the second read the same.
  EXPECT_EQ(Read("model/senro0.mqo"), "zipped senro0");
}

TEST_F(FilesTest, NoExtensionMeansLooseFilesOnly) {
  WriteZip("model.dat", {{"senro0.mqo", "zipped"}});
  WriteFile("model/senro0.mqo", "loose");
  SetArchiveExtension(nullptr);
  EXPECT_EQ(Read("model/senro0.mqo"), "loose");
  SetArchiveExtension(u"");
  EXPECT_EQ(Read("model/senro0.mqo"), "loose");
  SetArchiveExtension(u"dat");
  EXPECT_EQ(Read("model/senro0.mqo"), "zipped");
  SetArchiveExtension(u"pak");  // another extension: model.dat is just a file
  EXPECT_EQ(Read("model/senro0.mqo"), "loose");
}

TEST_F(FilesTest, DeeperFolderArchivesAndTheOuterOneFirst) {
  // Without model.dat, model/sub.dat stands for model/sub.
  WriteZip("model/sub.dat", {{"a.mqo", "inner a"}, {"deep/b.mqo", "inner b"}});
  WriteFile("model/top.mqo", "loose top");
  EXPECT_EQ(Read("model/sub/a.mqo"), "inner a");
  EXPECT_EQ(Read("model/sub/deep/b.mqo"), "inner b");
  EXPECT_EQ(Read("model/top.mqo"), "loose top");
  EXPECT_EQ(Read("model/sub/c.mqo"), "<fail>");
  // Once model.dat exists it alone answers for everything under model/.
  WriteZip("model.dat", {{"sub/a.mqo", "outer a"}});
  EXPECT_EQ(Read("model/sub/a.mqo"), "outer a");
  EXPECT_EQ(Read("model/sub/deep/b.mqo"), "<fail>");
  EXPECT_EQ(Read("model/top.mqo"), "<fail>");
}

TEST_F(FilesTest, EntryNamesWithBackslashesAndShiftJis) {
  const std::string fumikiriSjis = "\x93\xA5\x90\xD8";  // 踏切 in CP932
  WriteZip("model.dat", {{"tex\\rail.bmp", "backslashed"},
                         {"tex\\" + fumikiriSjis + ".bmp", "sjis name", ZIP_FL_ENC_CP437},
                         // ソ ends in the byte 0x5C: converted first, it is no separator.
                         {"tex\\\x83\x5C.bmp", "so", ZIP_FL_ENC_CP437},
                         {"\xE9\xA7\x85.bmp", "utf8 name", ZIP_FL_ENC_UTF_8}});  // 駅
  EXPECT_EQ(Read("model/tex/rail.bmp"), "backslashed");
  EXPECT_EQ(Read("model\\tex\\rail.bmp"), "backslashed");
  EXPECT_EQ(Read("model/tex/\xE8\xB8\x8F\xE5\x88\x87.bmp"), "sjis name");
  EXPECT_EQ(Read("model/\xE9\xA7\x85.bmp"), "utf8 name");
  EXPECT_EQ(Read("model/tex/\xE3\x82\xBD.bmp"), "so");
  EXPECT_EQ(Read("model/tex/" + fumikiriSjis + ".bmp"), "<fail>");  // the raw bytes are no name
}

// Patches a little-endian 32-bit field of the first header with signature `sig`.
void Patch32(std::string& zip, std::string_view sig, std::size_t offset, uint32_t value) {
  const std::size_t at = zip.find(sig);
  ASSERT_NE(at, std::string::npos);
  for (int i = 0; i < 4; ++i) zip[at + offset + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(FilesTest, DamagedArchivesFailWithoutCrashing) {
  WriteFile("model/a.mqo", "loose a");  // never a fallback for a damaged archive
  WriteZip("good.zip", {{"a.mqo", std::string(1000, 'a')},
                        {"s.mqo", "stored data", ZIP_FL_ENC_GUESS, ZIP_CM_STORE}});
  const std::string good = ReadAll("good.zip");
  ASSERT_GT(good.size(), 100u);

  constexpr int kEntryA = 1;
  constexpr int kEntryS = 2;
  struct Case {
    const char* what;
    std::string bytes;
    int damaged = kEntryA | kEntryS;  // the entries that must fail
  };
  std::vector<Case> cases;
  cases.push_back({"garbage", "this is no zip archive at all, just text"});
  cases.push_back({"empty", ""});
  cases.push_back({"cut in half", good.substr(0, good.size() / 2)});
  cases.push_back({"central directory cut off", good.substr(0, good.size() - 30)});
  {
    std::string flipped = good;  // the stored entry's data: its CRC no longer matches
    flipped[flipped.find("stored data")] ^= 0x20;
    cases.push_back({"stored data altered", flipped, kEntryS});
  }
  {
    std::string huge = good;  // the deflated entry claims 2 MB from a few compressed bytes
    Patch32(huge, "PK\x01\x02", 24, 2000000);
    Patch32(huge, "PK\x03\x04", 22, 2000000);
    cases.push_back({"size beyond deflate's ratio", huge, kEntryA});
  }
  {
    std::string absurd = good;
    Patch32(absurd, "PK\x01\x02", 24, 0xFFFFFFF0u);
    cases.push_back({"absurd size", absurd, kEntryA});
  }
  {
    std::string longer = good;  // declared one byte longer than the data inflates to
    Patch32(longer, "PK\x01\x02", 24, 1001);
    Patch32(longer, "PK\x03\x04", 22, 1001);
    cases.push_back({"size one more than the data", longer, kEntryA});
  }
  {
    std::string shorter = good;
    Patch32(shorter, "PK\x01\x02", 24, 999);
    Patch32(shorter, "PK\x03\x04", 22, 999);
    cases.push_back({"size one less than the data", shorter, kEntryA});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("model.dat", c.bytes);
    gamelib::FilesReset();
    EXPECT_EQ(Read("model/a.mqo"), (c.damaged & kEntryA) ? "<fail>" : std::string(1000, 'a'));
    EXPECT_EQ(Read("model/s.mqo"), (c.damaged & kEntryS) ? "<fail>" : "stored data");
  }
  // The undamaged archive reads, so the cases above failed for their damage alone.
  fs::copy_file("good.zip", "model.dat", fs::copy_options::overwrite_existing);
  gamelib::FilesReset();
  EXPECT_EQ(Read("model/a.mqo"), std::string(1000, 'a'));
  EXPECT_EQ(Read("model/s.mqo"), "stored data");
}

TEST_F(FilesTest, ReplacedArchiveIsOpenedAgain) {
  WriteFile("model.dat", "not yet an archive");
  EXPECT_EQ(Read("model/a.mqo"), "<fail>");
  WriteZip("model.dat", {{"a.mqo", "now it is"}});
  EXPECT_EQ(Read("model/a.mqo"), "now it is");
}

TEST(ResolveBesideTest, PlacesNamesInTheModelFolder) {
  struct Case {
    const char* model;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"model/ef65.mqo", "ef65.bmp", "model/ef65.bmp"},
      {"model/ef65.mqo", "tex\\ef65.bmp", "model/tex/ef65.bmp"},
      {"model/ef65.mqo", "tex/ef65.bmp", "model/tex/ef65.bmp"},
      {"model/ef65.mqo", ".\\tex\\.\\a.png", "model/tex/a.png"},
      {"model\\sub\\x.mqo", "a.png", "model/sub/a.png"},
      {"model/sub/x.mqo", "tex\\..\\a.png", "model/sub/a.png"},
      {"x.mqo", "a.png", "a.png"},
      {"model/\xE8\xB8\x8F.mqo", "\xE8\xB8\x8F\xE5\x88\x87.bmp",
       "model/\xE8\xB8\x8F\xE5\x88\x87.bmp"},
      // Refused: absolute names and names that leave the model's folder.
      {"model/ef65.mqo", "..\\sound\\a.png", ""},
      {"model/ef65.mqo", "tex\\..\\..\\a.png", ""},
      {"model/sub/x.mqo", "..\\tex\\a.png", ""},  // a sibling folder is outside too
      {"model/ef65.mqo", "C:\\textures\\a.png", ""},
      {"model/ef65.mqo", "\\textures\\a.png", ""},
      {"model/ef65.mqo", "/etc/passwd", ""},
      {"model/ef65.mqo", "", ""},
      {"model/ef65.mqo", "tex\\..", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gamelib::ResolveBeside(c.model, c.name), c.expected) << c.model << " + " << c.name;
  }
}

}  // namespace
