// The file resolver: every file the library reads comes through ReadGameFile, which lets a zip
// archive "<folder>.<ext>" stand in for a folder, and ResolveBeside, which places a texture
// named inside a model file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gamelib.h"
#include "internal.h"

namespace gamelib {

namespace {

// No file the program names comes near this; anything larger is a damaged or hostile file and
// is refused before any memory is set aside for it.
constexpr uint64_t kMaxFileBytes = 256ull << 20;
// Deflate cannot expand data by more than about 1032:1; a declared size beyond that for an
// entry's compressed size is a lie, caught before reading.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr std::size_t kReadChunk = 64 * 1024;

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// What identifies the file an archive was opened from; a different one means it was replaced.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

struct Archive {
  FileIdentity identity;
  std::unique_ptr<zip_t, ZipCloser> zip;  // null: the archive exists but could not be opened
  std::unordered_map<std::string, zip_uint64_t> entries;  // normalised UTF-8 name -> index
};

struct FilesState {
  std::mutex mutex;
  std::string extension;                    // without the dot; empty: loose files only
  std::map<std::string, Archive> archives;  // by the archive's path as tried
};

FilesState& State() {
  static FilesState state;
  return state;
}

// Structure only (lead and continuation bytes): this merely chooses between two readings of an
// unflagged name, and Utf8ToUtf16 replaces any overlong form when the name is ever shown.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (b >= 0x80) {
      if ((b & 0xE0) == 0xC0) {
        extra = 1;
      } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
      } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
      } else {
        return false;
      }
    }
    if (s.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string WithSlashes(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// Builds the index of entry names. Names flagged UTF-8 (or plain ASCII) are taken as they are;
// the others are Shift_JIS, as Japanese Windows archivers write them. An unflagged name whose
// bytes are also valid UTF-8 (as archivers on this OS write) is indexed under that reading too.
void IndexEntries(Archive& archive) {
  zip_t* z = archive.zip.get();
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(z, index, ZIP_FL_ENC_STRICT);
    if (raw == nullptr || strict == nullptr || raw[0] == 0) continue;
    const std::string_view rawName(raw);
    if (rawName.back() == '/' || rawName.back() == '\\') continue;  // a folder entry
    // STRICT converts unflagged names from CP-437, so it differs from the raw bytes exactly
    // when the name is unflagged and not plain ASCII.
    if (rawName == strict) {
      archive.entries.emplace(WithSlashes(rawName), index);  // the first of duplicates wins
    } else {
      archive.entries.emplace(WithSlashes(ShiftJisToUtf8(rawName)), index);
      if (IsValidUtf8(rawName)) archive.entries.emplace(WithSlashes(rawName), index);
    }
  }
}

bool StatRegular(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return true;
}

// The archive at `path`, opened and indexed on first use; reopened if the file was replaced.
// Called with the state's mutex held.
Archive& OpenArchive(FilesState& state, const std::string& path, const FileIdentity& identity) {
  auto found = state.archives.find(path);
  if (found != state.archives.end() && found->second.identity == identity) return found->second;
  Archive fresh;
  fresh.identity = identity;
  int error = 0;
  fresh.zip.reset(zip_open(path.c_str(), ZIP_RDONLY, &error));
  if (fresh.zip) IndexEntries(fresh);
  Archive& slot = state.archives[path];
  slot = std::move(fresh);
  return slot;
}

bool ReadEntry(zip_t* z, zip_uint64_t index, std::vector<uint8_t>& bytes) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return false;
  const uint64_t size = st.size;
  if (size > kMaxFileBytes) return false;
  if ((st.valid & ZIP_STAT_COMP_SIZE) != 0 && (st.valid & ZIP_STAT_COMP_METHOD) != 0) {
    if (st.comp_method == ZIP_CM_STORE && size != st.comp_size) return false;
    if (st.comp_method == ZIP_CM_DEFLATE && size / kMaxDeflateRatio > st.comp_size) return false;
  }
  zip_file_t* file = zip_fopen_index(z, index, 0);
  if (file == nullptr) return false;
  // Grown as data actually arrives, so a declared size is never trusted for an allocation;
  // one byte more than declared is asked for to catch an entry longer than its header says.
  std::vector<uint8_t> data;
  data.reserve(static_cast<std::size_t>(std::min<uint64_t>(size + 1, 1u << 20)));
  bool ok = true;
  for (;;) {
    const uint64_t want = std::min<uint64_t>(kReadChunk, size + 1 - data.size());
    if (want == 0) {
      ok = false;  // more data than declared
      break;
    }
    const std::size_t before = data.size();
    data.resize(before + want);
    const zip_int64_t got = zip_fread(file, data.data() + before, want);
    if (got < 0) {
      ok = false;  // corrupt data or a failed CRC check
      break;
    }
    data.resize(before + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  zip_fclose(file);
  if (!ok || data.size() != size) return false;
  bytes = std::move(data);
  return true;
}

bool ReadLooseFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    close(fd);
    return false;
  }
  // The size is a hint: the file is read to its end, however long it has become meanwhile,
  // within the cap.
  std::vector<uint8_t> data(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t length = 0;
  bool ok = true;
  for (;;) {
    if (length == data.size()) {
      if (data.size() > kMaxFileBytes) {
        ok = false;
        break;
      }
      data.resize(data.size() * 2);
    }
    const ssize_t got = read(fd, data.data() + length, data.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  close(fd);
  if (!ok) return false;
  data.resize(length);
  bytes = std::move(data);
  return true;
}

// Splits a path at '/' and '\', dropping empty and "." parts and folding "a/.." away. A ".."
// with nothing left to fold stays, as a climb above the working directory.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else {
        parts.emplace_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool ReadGameFile(std::string_view path, std::vector<uint8_t>& bytes) {
  if (path.empty()) return false;
  // Absolute paths are never the program's own; they are read as they stand.
  if (path.front() == '/') return ReadLooseFile(WithSlashes(path), bytes);
  const std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) return false;

  FilesState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::string folder;  // the folders walked so far, '/'-separated
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const bool climb = parts[i] == "..";  // not a named folder: no archive stands for it
    if (!climb && !state.extension.empty()) {
      const std::string archivePath = folder + parts[i] + "." + state.extension;
      FileIdentity identity;
      if (StatRegular(archivePath, identity)) {
        // The archive takes the folder's place, for good or ill.
        Archive& archive = OpenArchive(state, archivePath, identity);
        if (!archive.zip) return false;
        std::string inner;
        for (std::size_t k = i + 1; k < parts.size(); ++k) {
          if (!inner.empty()) inner += '/';
          inner += parts[k];
        }
        const auto entry = archive.entries.find(inner);
        return entry != archive.entries.end() && ReadEntry(archive.zip.get(), entry->second, bytes);
      }
    }
    folder += parts[i];
    folder += '/';
  }
  return ReadLooseFile(folder + parts.back(), bytes);
}

std::string ResolveBeside(std::string_view modelPath, std::string_view relativeName) {
  if (relativeName.empty() || relativeName.front() == '/' || relativeName.front() == '\\') {
    return {};
  }
  // A drive letter ("C:\...") or any other colon form is absolute on the system that wrote it.
  if (relativeName.find(':') != std::string_view::npos) return {};
  const std::size_t slash = modelPath.find_last_of("/\\");
  std::string out =
      slash == std::string_view::npos ? std::string() : WithSlashes(modelPath.substr(0, slash + 1));
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= relativeName.size()) {
    std::size_t end = relativeName.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relativeName.size();
    const std::string_view part = relativeName.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return {};  // leaves the model's folder
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

void FilesReset() {
  FilesState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.archives.clear();
}

}  // namespace gamelib

int32_t SetArchiveExtension(const char16_t* extension) {
  std::string ext = gamelib::Utf16ToUtf8(extension);
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  gamelib::FilesState& state = gamelib::State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.extension = std::move(ext);
  return 0;
}
