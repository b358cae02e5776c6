// Any bytes as lsar's JSON listing of a damaged or hostile archive, turned into the
// members and the listing each archiver program prints from them.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/archive_reader.h"
#include "tools/listing_format.h"
#include "tools/member_extraction.h"

namespace {

// Aborts so that libFuzzer keeps the input; only the name's length is printed, never the name
// itself.
void Check(bool ok, const char* what, const std::string& name) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s (name of %zu bytes)\n", what, name.size());
    std::abort();
  }
}

// The same parsed members are listed once for each kind here, kAny included.
constexpr ArchiverKind kKinds[] = {ArchiverKind::kArc, ArchiverKind::kArj, ArchiverKind::kLzh,
                                   ArchiverKind::kZip, ArchiverKind::kZoo, ArchiverKind::kAny};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view json(reinterpret_cast<const char*>(data), size);
  ArchiveContents contents = ParseLsarJson(json);
  for (ArchiverKind kind : kKinds) {
    std::string listing = FormatListing(kind, contents.members);
    for (char c : listing) {
      // Only line feeds and bytes from 0x20 up may appear; the unsigned cast lets bytes of 0x80
      // and above pass.
      Check(c == '\n' || static_cast<unsigned char>(c) >= 0x20, "a control byte in a listing", "");
    }
    for (const ArchiveMember& member : contents.members) {
      std::string name = ListedName(kind, member);
      // A member whose listed name is empty is not checked against the listing.
      if (name.empty()) continue;
      Check(listing.find(name) != std::string::npos, "a listed name is missing", name);
      Check(name.front() != '/' && name.front() != ' ', "a listed name starts badly", name);
      // The part that would be extracted must be a single plain component.
      std::string file = ListedFileName(name);
      Check(!file.empty() && file != "." && file != ".." && file.find('/') == std::string::npos,
            "a member would be extracted outside its file", file);
      // MemberKey must be idempotent: keying a key gives that key again.
      Check(MemberKey(name) == MemberKey(MemberKey(name)), "member keys are not stable", name);
    }
  }
  return 0;
}
