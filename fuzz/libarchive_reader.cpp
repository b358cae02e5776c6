// Any bytes as an archive of each in-process reader (.zip, .lzh and QAR.EXE's
// modern formats): listed, its names settled (no two files of one name in QIM's
// view), printed in the program's shape, and every member extracted in one pass to a
// sink. Damaged archives end in a message, never a crash, and a member reported sound
// has exactly its listed size.

#include "tools/libarchive_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tools/listing_format.h"
#include "tools/member_extraction.h"
#include "tools/member_names.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

struct Reader {
  LibarchiveFormat format;
  ArchiverKind kind;
};

constexpr Reader kReaders[] = {{LibarchiveFormat::kZip, ArchiverKind::kZip},
                               {LibarchiveFormat::kLha, ArchiverKind::kLzh},
                               {LibarchiveFormat::kModern, ArchiverKind::kAny}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int file = memfd_create("archive", MFD_CLOEXEC);
  Check(file >= 0, "no memory file");
  Check(write(file, data, size) == static_cast<ssize_t>(size), "cannot write the input");
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  for (const Reader& reader : kReaders) {
    ArchiveContents contents = LibarchiveList(reader.format, path);
    SettleMemberNames(reader.kind, contents.members);
    std::set<std::string> keys;
    for (const ArchiveMember& member : contents.members) {
      std::string listed = ListedName(reader.kind, member);
      if (listed.empty() || member.directory) continue;
      Check(keys.insert(MemberKey(DosMemberName(listed))).second, "two files of one name");
    }
    std::string listing = FormatListing(reader.kind, contents.members);
    Check(!listing.empty(), "no listing");
    std::vector<const ArchiveMember*> wanted;
    for (const ArchiveMember& member : contents.members) {
      if (!member.directory && member.size < (1u << 20)) wanted.push_back(&member);
    }
    int sink = -1;
    LibarchiveExtract(
        reader.format, path, wanted,
        [&](const ArchiveMember&) {
          sink = memfd_create("member", MFD_CLOEXEC);
          return sink;
        },
        [&](const ArchiveMember& member, const std::string& error) {
          struct stat st;
          if (sink >= 0 && error.empty()) {
            Check(fstat(sink, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == member.size,
                  "a sound member has another size than listed");
          }
          if (sink >= 0) close(sink);
          sink = -1;
        });
  }
  close(file);
  return 0;
}
