// Fuzz target for the file resolver's archives: each input is written as model.dat in a
// private folder and every entry it names is read through ReadGameFile. The working folder
// stays where libFuzzer expects it (its corpus and artifact paths are relative), so the
// private folder is reached by a relative path, as the resolver wants its paths.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib.h"
#include "internal.h"

namespace {

std::filesystem::path g_dir;
std::string g_archive;  // g_dir/model.dat
std::string g_prefix;   // g_dir relative to the working folder, with a final '/'

void RemoveDir() {
  std::error_code ignored;
  std::filesystem::remove_all(g_dir, ignored);
}

// The names libzip itself sees in the archive, so the reads reach its entries' data.
std::vector<std::string> EntryNames() {
  std::vector<std::string> names;
  int error = 0;
  zip_t* z = zip_open(g_archive.c_str(), ZIP_RDONLY, &error);
  if (z == nullptr) return names;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count && i < 32; ++i) {
    const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (raw == nullptr) continue;
    names.emplace_back(raw);
    names.push_back(gamelib::ShiftJisToUtf8(raw));
  }
  zip_discard(z);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "archive-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  g_dir = pattern;
  g_archive = (g_dir / "model.dat").string();
  g_prefix = std::filesystem::relative(g_dir).string() + "/";
  std::atexit(RemoveDir);
  SetArchiveExtension(u"dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Overwritten in place and cut to length: truncating to zero first would make ext4 flush the
  // file to disk at every close, and the run would wait on the disk.
  const int fd = open(g_archive.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) std::abort();
  close(fd);
  gamelib::FilesReset();  // the same name holds a new archive every time

  std::vector<uint8_t> bytes;
  for (const char* fixed : {"model/a.mqo", "model/sub/b.x", "model/tex\\c.bmp"}) {
    gamelib::ReadGameFile(g_prefix + fixed, bytes);
  }
  for (const std::string& name : EntryNames()) {
    bytes.clear();
    if (gamelib::ReadGameFile(g_prefix + "model/" + name, bytes) && bytes.size() > (256u << 20)) {
      std::abort();  // more than the resolver's cap came back
    }
  }
  return 0;
}
