// Any bytes as an archiver's listing, parsed for each row of the archive-type table: the
// entries must be real names of the listed directory, in order, one per name.

#include "files/archive_listing.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "files/archive_type.h"
#include "fuzz/support/fuzz_packages.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"

namespace {

// Aborts so the fuzzer records the input as a crash; only the name's length is printed, never its
// bytes.
void Check(bool ok, const char* what, std::string_view name) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s (name of %zu bytes)\n", what, name.size());
    std::abort();
  }
}

// Members the parser is asked to list: the archive's top level (empty), a subdirectory, a nested
// one and a parent link, picked by an index from 0 to 3.
constexpr const char* kMembers[] = {"", "SUB", "SUB\\DEEP", ".."};
constexpr const char* kMasks[] = {"*.*", "*.TXT", "A*"};

}  // namespace

// Runs once before the first input, so the packages are started once rather than per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzPackages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputScope scope;
  FuzzedDataProvider input(data, size);
  // Member, mask and directory flag take their bytes first, so every byte left over becomes
  // listing text.
  std::string member = kMembers[input.ConsumeIntegralInRange<size_t>(0, 3)];
  const char* mask = kMasks[input.ConsumeIntegralInRange<size_t>(0, 2)];
  int directories_only = input.ConsumeBool() ? 1 : 0;
  std::string listing = input.ConsumeRemainingBytesAsString();

  Ref<PathName> archive = PathName::FromTextU("C:\\FUZZ.ARC");
  for (int row = 0; row < kArchiveTypeCount; ++row) {
    // Each row gets a fresh parser over the same listing, so no parser state carries from one row
    // to the next.
    ArchiveListingParser parser(kArchiveTypeRows[row], member, directories_only, mask,
                                List::OneU(archive));
    std::string_view rest(listing);
    // Feeds each line without its '\n'. A trailing piece with no feed is fed too, but nothing is
    // fed after a final '\n', because rest is then empty: "a\nb" feeds "a" and "b", while "a\n"
    // feeds only "a".
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      parser.MLineV(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    std::vector<Ref<HashItem>> entries;
    int result = parser.MFinishI(entries);
    // A non-zero result marks the listing unusable, and then no entries may come back.
    Check(result == 0 || entries.empty(), "an unusable listing gave entries", "");
    const char* previous = nullptr;
    for (const Ref<HashItem>& item : entries) {
      auto* entry = static_cast<FileEntry*>(item.get());
      std::string_view name(entry->name());
      Check(!name.empty(), "an entry without a name", name);
      Check(name != "." && name != "..", "an entry names a directory link", name);
      Check(name.find_first_of("\\/") == std::string_view::npos, "an entry name holds a path",
            name);
      // 0x10 is the DOS directory attribute bit.
      Check(directories_only == 0 || (entry->attribute() & 0x10) != 0,
            "a file among the directories", name);
      if (previous != nullptr) {
        // Names must rise strictly under CompareNamesI, so a repeated name, which compares as 0,
        // fails just as a reordered one does.
        Check(FileEntry::CompareNamesI(previous, entry->name()) < 0,
              "entries out of order or repeated", name);
      }
      previous = entry->name();
    }
  }
  return 0;
}
