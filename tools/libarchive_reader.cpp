#include "tools/libarchive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

struct ReaderDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderDeleter>;

std::string ErrorText(struct archive* a) {
  const char* text = archive_error_string(a);
  return text && *text ? text : "unknown error";
}

// Only the reader's own format is enabled, so another kind of archive (or any
// other file) is refused instead of listed.
// With `single_file` only the reader of a single compressed file is enabled.
Reader OpenReader(LibarchiveFormat format, const std::string& archive, std::string* error,
                  bool* not_own_format, bool single_file = false) {
  Reader a(archive_read_new());
  if (!a) {
    *error = "out of memory";
    return nullptr;
  }
  switch (format) {
    case LibarchiveFormat::kZip:
      archive_read_support_format_zip(a.get());
      break;
    case LibarchiveFormat::kLha:
      archive_read_support_format_lha(a.get());
      // Names are read byte for byte (see NameBytes): an 8-bit name (Shift-JIS,
      // Latin-1) would otherwise fail a conversion and end the listing there.
      archive_read_set_format_option(a.get(), "lha", "hdrcharset", "ISO-8859-1");
      break;
    case LibarchiveFormat::kModern:
      archive_read_support_filter_all(a.get());
      if (single_file) {
        archive_read_support_format_raw(a.get());
        break;
      }
      archive_read_support_format_tar(a.get());
      archive_read_support_format_gnutar(a.get());
      archive_read_support_format_7zip(a.get());
      archive_read_support_format_rar(a.get());
      archive_read_support_format_rar5(a.get());
      archive_read_support_format_cab(a.get());
      archive_read_support_format_iso9660(a.get());
      archive_read_support_format_raw(a.get());  // a single compressed file
      break;
  }
  if (archive_read_open_filename(a.get(), archive.c_str(), kBlockSize) != ARCHIVE_OK) {
    // libarchive reports a file no enabled format bids for with EILSEQ.
    *not_own_format = archive_errno(a.get()) == EILSEQ;
    *error = ErrorText(a.get());
    return nullptr;
  }
  return a;
}

// The method word of a member, from the name libarchive gives the entry's format
// ("ZIP 2.0 (deflation)", "lha -lh5-") or, for a tar or a single file, from the
// compression around it ("gzip", "xz").
std::string MethodName(struct archive* a) {
  const char* name = archive_format_name(a);
  std::string text = name ? name : "";
  if (text.find("uncompressed") != std::string::npos) return "Stored";
  if (text.find("deflation") != std::string::npos) return "Deflated";
  std::size_t open = text.find('(');
  std::size_t close = text.find(')', open);
  if (open != std::string::npos && close != std::string::npos)
    return text.substr(open + 1, close - open - 1);
  if (text.rfind("lha", 0) == 0) return text.substr(text.rfind(' ') + 1);
  const char* filter = archive_filter_count(a) > 1 ? archive_filter_name(a, 0) : nullptr;
  if (filter && *filter && std::strcmp(filter, "none") != 0) return filter;
  if (text.find("tar") != std::string::npos) return "Stored";
  std::size_t blank = text.find(' ');
  return blank == std::string::npos ? text : text.substr(0, blank);
}

LocalDateTime WallClock(time_t when) {
  struct tm local = {};
  localtime_r(&when, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// The raw reader takes any file; it stands for a single compressed file only.
bool IsRaw(struct archive* a) {
  return archive_format(a) == ARCHIVE_FORMAT_RAW;
}

bool RawIsCompressed(struct archive* a) {
  return archive_filter_count(a) > 1;
}

// The one member of a single compressed file: the archive's name without its last
// extension (notes.txt.gz holds notes.txt), dated like the archive.
void NameRawMember(const std::string& archive, ArchiveMember& member) {
  std::string name = archive.substr(archive.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  member.path = name;
  struct stat st;
  if (stat(archive.c_str(), &st) == 0) member.modified = WallClock(st.st_mtime);
}

// The size of the data in an .xz file, from the index at its end (as `xz -l` reads it),
// without decompressing; nothing when the file holds no sound index.
std::optional<std::uint64_t> XzIndexedSize(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_index* index = nullptr;
  std::optional<std::uint64_t> size;
  if (fstat(fd, &st) == 0 &&
      lzma_file_info_decoder(&stream, &index, UINT64_MAX, static_cast<std::uint64_t>(st.st_size)) ==
          LZMA_OK) {
    std::uint8_t buffer[8192];
    std::uint64_t at = 0;
    for (;;) {
      lzma_action action = LZMA_RUN;
      if (stream.avail_in == 0) {
        ssize_t got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(at));
        if (got < 0) break;
        stream.next_in = buffer;
        stream.avail_in = static_cast<std::size_t>(got);
        at += static_cast<std::uint64_t>(got);
        if (got == 0) action = LZMA_FINISH;
      }
      lzma_ret done = lzma_code(&stream, action);
      if (done == LZMA_SEEK_NEEDED) {
        at = stream.seek_pos;
        stream.avail_in = 0;
        continue;
      }
      if (done == LZMA_STREAM_END) size = lzma_index_uncompressed_size(index);
      if (done != LZMA_OK) break;
    }
  }
  if (index != nullptr) lzma_index_end(index, nullptr);
  lzma_end(&stream);
  close(fd);
  return size;
}

// A name that says tar: x.tar.gz, x.TGZ, x.tbz2, x.txz, x.tzst.
bool NamedLikeTar(const std::string& archive) {
  std::string name = archive.substr(archive.find_last_of("/\\") + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot);
  return name.substr(0, dot).ends_with(".tar") || extension == ".tgz" || extension == ".tbz" ||
         extension == ".tbz2" || extension == ".txz" || extension == ".tzst";
}

// The listing's message for a reading error: encryption said as such.
std::string ReadingError(struct archive* a) {
  std::string text = ErrorText(a);
  bool encrypted = archive_read_has_encrypted_entries(a) > 0 ||
                   text.find("ncrypt") != std::string::npos ||
                   text.find("assphrase") != std::string::npos;
  return (encrypted ? "encrypted archive (" : "damaged archive (") + text + ")";
}

// The bytes of a name read as ISO-8859-1: each character below 256 is the byte it came
// from, so a name keeps its bytes whatever they encode (UTF-8 ones stay UTF-8).
std::string NameBytes(const char* utf8) {
  std::string bytes;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0; ++p) {
    if (*p >= 0xC2 && *p <= 0xC3 && (p[1] & 0xC0) == 0x80) {
      bytes += static_cast<char>(((*p & 0x03) << 6) | (p[1] & 0x3F));
      ++p;
    } else {
      bytes += static_cast<char>(*p);
    }
  }
  return bytes;
}

ArchiveMember MemberOf(struct archive* a, struct archive_entry* entry, long long index) {
  ArchiveMember member;
  member.index = index;
  const char* utf8 = archive_entry_pathname_utf8(entry);
  const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
  member.path = raw ? raw : "";
  if (archive_format(a) == ARCHIVE_FORMAT_LHA && utf8) member.path = NameBytes(utf8);
  member.directory = archive_entry_filetype(entry) == AE_IFDIR;
  member.link = archive_entry_filetype(entry) == AE_IFLNK;
  if (member.link) {
    const char* target = archive_entry_symlink_utf8(entry);
    if (!target) target = archive_entry_symlink(entry);
    member.link_target = target ? target : "";
    member.system = true;  // neither a file nor a directory
    // Listed by the length of its target, as a link on disk is.
    member.size = member.packed_size = member.link_target.size();
  }
  if (!member.directory && archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
    member.size = static_cast<std::uint64_t>(archive_entry_size(entry));
  member.packed_size = member.size;
  if (archive_entry_mtime_is_set(entry)) member.modified = WallClock(archive_entry_mtime(entry));
  member.method = member.directory ? std::string() : MethodName(a);
  member.read_only = (archive_entry_perm(entry) & 0222) == 0;
  if (archive_entry_perm(entry) != 0) member.mode = archive_entry_perm(entry) & 07777;
  return member;
}

// Copies the entry's data to fd; empty when all of it arrived and its checksum held.
// A sparse member may end in a hole, which no block covers.
std::string CopyData(struct archive* a, const ArchiveMember& member, bool sparse, int fd) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  std::uint64_t written = 0;
  for (;;) {
    int status = archive_read_data_block(a, &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return "damaged data (" + ErrorText(a) + ")";
    // Sparse data comes as blocks at offsets; a hole reads as zeros.
    if (offset < 0 || static_cast<std::uint64_t>(offset) < written)
      return "damaged data (blocks out of order)";
    if (static_cast<std::uint64_t>(offset) > written &&
        ftruncate(fd, static_cast<off_t>(offset)) != 0)
      return std::string("cannot write: ") + std::strerror(errno);
    const char* bytes = static_cast<const char*>(block);
    size_t left = size;
    off_t at = static_cast<off_t>(offset);
    while (left > 0) {
      ssize_t done = pwrite(fd, bytes, left, at);
      if (done < 0) {
        if (errno == EINTR) continue;
        return std::string("cannot write: ") + std::strerror(errno);
      }
      bytes += done;
      left -= static_cast<size_t>(done);
      at += done;
    }
    written = static_cast<std::uint64_t>(offset) + size;
  }
  if (sparse && written < member.size) {
    if (ftruncate(fd, static_cast<off_t>(member.size)) != 0)
      return std::string("cannot write: ") + std::strerror(errno);
    written = member.size;
  }
  if (written != member.size) return "damaged data (wrong length)";
  return {};
}

// Copies the first `size` bytes of the file at `from` to the file at `to`: empty, or why not.
std::string CopyFile(int from, int to, std::uint64_t size) {
  char buffer[kBlockSize];
  for (std::uint64_t at = 0; at < size;) {
    ssize_t got = pread(from, buffer, std::min<std::uint64_t>(sizeof buffer, size - at),
                        static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      return got == 0 ? "damaged data (wrong length)"
                      : std::string("cannot read back: ") + std::strerror(errno);
    for (ssize_t done = 0; done < got;) {
      ssize_t put =
          pwrite(to, buffer + done, static_cast<size_t>(got - done), static_cast<off_t>(at) + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return std::string("cannot write: ") + std::strerror(errno);
      done += put;
    }
    at += static_cast<std::uint64_t>(got);
  }
  return {};
}

}  // namespace

namespace {

// Lists with the readers of the format, or with only that of a single compressed file.
ArchiveContents List(LibarchiveFormat format, const std::string& archive, bool single_file) {
  ArchiveContents contents;
  Reader a = OpenReader(format, archive, &contents.error, &contents.not_own_format, single_file);
  if (!a) return contents;
  struct archive_entry* entry = nullptr;
  // The latest member of each path, which a hard link after it shares the data of.
  std::unordered_map<std::string, std::size_t> by_path;
  for (long long index = 0;; ++index) {
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      contents.error = ReadingError(a.get());
      break;
    }
    ArchiveMember member = MemberOf(a.get(), entry, index);
    const char* hard_link = archive_entry_hardlink(entry);
    if (hard_link && member.size == 0 && !member.directory) {
      // Listed and extracted as a file of that member's data.
      auto target = by_path.find(hard_link);
      if (target == by_path.end()) {
        member.link = true;  // nothing before it to share: it cannot be extracted
      } else {
        const ArchiveMember& data = contents.members[target->second];
        member.size = member.packed_size = data.size;
        member.data_index = data.data_index >= 0 ? data.data_index : data.index;
      }
    }
    by_path[archive_entry_pathname(entry) ? archive_entry_pathname(entry) : ""] =
        contents.members.size();
    if (IsRaw(a.get())) {
      if (!RawIsCompressed(a.get())) {
        contents.not_own_format = true;
        contents.error = "not a known format";
        return contents;
      }
      NameRawMember(archive, member);
      member.single_file = true;
      // An .xz file says its size in its index; other compressions only by reading through.
      if (archive_filter_code(a.get(), 0) == ARCHIVE_FILTER_XZ) {
        if (auto size = XzIndexedSize(archive)) {
          member.size = member.packed_size = *size;
          contents.members.push_back(member);
          break;
        }
      }
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int read = ARCHIVE_OK;
      while ((read = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        member.size = static_cast<std::uint64_t>(offset) + size;
      }
      member.packed_size = member.size;
      if (read != ARCHIVE_EOF) {
        contents.error = ReadingError(a.get());
        return contents;
      }
    }
    contents.members.push_back(member);
  }
  // Compressed zeros read as a tar of no members (its end blocks): such a file is
  // a single compressed file, unless it is one of the tar formats.
  if (format == LibarchiveFormat::kModern && !single_file && contents.members.empty() &&
      contents.error.empty() &&
      (archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR &&
      RawIsCompressed(a.get()) && !NamedLikeTar(archive)) {
    a.reset();
    return List(format, archive, true);
  }
  return contents;
}

}  // namespace

ArchiveContents LibarchiveList(LibarchiveFormat format, const std::string& archive) {
  return List(format, archive, false);
}

std::string LibarchiveExtract(LibarchiveFormat format, const std::string& archive,
                              const std::vector<const ArchiveMember*>& wanted,
                              const MemberOutput& output, const MemberWritten& written) {
  // The wanted members by the entry that holds their data: a hard link's lies with another.
  std::unordered_map<long long, std::vector<const ArchiveMember*>> left;
  bool single_file = false;
  for (const ArchiveMember* member : wanted) {
    left[member->data_index >= 0 ? member->data_index : member->index].push_back(member);
    single_file = single_file || member->single_file;
  }
  std::string error;
  bool not_own_format = false;
  Reader a =
      left.empty() ? nullptr : OpenReader(format, archive, &error, &not_own_format, single_file);
  struct archive_entry* entry = nullptr;
  for (long long index = 0; a && !left.empty(); ++index) {
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      error = ReadingError(a.get());
      break;
    }
    if (IsRaw(a.get()) && !RawIsCompressed(a.get())) {
      error = "not a known format";
      break;
    }
    auto it = left.find(index);
    if (it == left.end()) continue;
    const std::vector<const ArchiveMember*> members = std::move(it->second);
    left.erase(it);
    // The first member writes the entry's data; the others sharing it copy that file
    // before the first is told written (which closes its file).
    const ArchiveMember* first = nullptr;
    int first_fd = -1;
    std::string first_error;
    for (const ArchiveMember* member : members) {
      if (archive_entry_is_encrypted(entry)) {
        written(*member, "encrypted; cannot be extracted");
        continue;
      }
      // A symbolic link has no data of its own.
      if (member->link) {
        written(*member, "a link; not extracted");
        continue;
      }
      int fd = output(*member);
      if (fd < 0) continue;
      if (first == nullptr) {
        first_error = CopyData(a.get(), *member, archive_entry_sparse_count(entry) > 0, fd);
        first = member;
        first_fd = fd;
      } else {
        written(*member, first_error.empty() ? CopyFile(first_fd, fd, member->size) : first_error);
      }
    }
    if (first != nullptr) written(*first, first_error);
  }
  for (const auto& [index, members] : left) {
    for (const ArchiveMember* member : members)
      written(*member, error.empty() ? "damaged archive (member not found)" : error);
  }
  return error;
}
