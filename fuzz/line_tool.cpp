// Any bytes as a file in the text viewer: its lines stepped through forward and back and
// searched for a text both ways. The lines must cover the file exactly, in both
// directions, and the searches must find every occurrence, in order.

#include "browse/line_tool.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/list_cursor.h"
#include "core/lru_heap.h"
#include "core/ref.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "fuzz/support/fuzz_packages.h"
#include "paths/path_name.h"
#include "platform/dos_dir_cache.h"
#include "platform/dos_drives.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

// Caps that bound each input: at most 4000 forward steps and 200 matches. An input that reaches a
// cap skips the checks that need the whole file.
constexpr int kMaxSteps = 4000;
constexpr int kMaxMatches = 200;

// The directory the input file is written to, removed when the run ends.
struct TempRoot {
  TempRoot() {
    std::string dir = (std::filesystem::temp_directory_path() / "qim-fuzz-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX suffix in place, which is why the string's own buffer is passed.
    Check(mkdtemp(dir.data()) != nullptr, "no temporary directory");
    path = dir;
  }
  ~TempRoot() {
    // Removal errors are ignored so teardown never aborts.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

const std::filesystem::path& Root() {
  // The function-local static creates the directory on first use and removes it at program exit.
  static TempRoot root;
  return root.path;
}

// Rebuilds a line's text by reading its file from the line's start offset to its end offset, byte
// by byte, until MNextI returns a negative value.
std::string LineText(HashItem* item) {
  auto* line = static_cast<LineItem*>(item);
  FileReader reader(line->file(), line->start(), line->end());
  std::string out;
  for (int c; (c = reader.MNextI()) >= 0;) out += static_cast<char>(c);
  return out;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The offsets where each occurrence of the upper-case text ends, ignoring ASCII case.
std::vector<std::int64_t> Occurrences(const std::string& content, const std::string& text) {
  std::vector<std::int64_t> ends;
  // Tries every offset. The text holds only upper case, digits and spaces, so only the content
  // side is folded: content "ab AB" with text "AB" gives ends 2 and 5.
  for (size_t at = 0; at + text.size() <= content.size(); ++at) {
    size_t i = 0;
    while (i < text.size() && Upper(content[at + i]) == text[i]) ++i;
    if (i == text.size()) ends.push_back(static_cast<std::int64_t>(at + text.size()));
    // Stops at 200 ends, the same cap Searches uses, so both lists are cut off at the same point.
    if (ends.size() >= kMaxMatches) break;
  }
  return ends;
}

// Follows the searches from a place in one direction: the ends of the matches found.
std::vector<std::int64_t> Searches(LineTool* tool, const std::string& content, LinePlace* from,
                                   const std::string& text, int direction) {
  std::vector<std::int64_t> ends;
  // Adds a reference before adopting, so place owns one of its own and the caller's reference
  // stays intact.
  from->MAddRefV();
  Ref<HashItem> place = AdoptRef(static_cast<HashItem*>(from));
  while (ends.size() < kMaxMatches) {
    Ref<HashItem> found =
        tool->MSearchPlaceUHashItem(tool->file(), place.get(), text.c_str(), direction);
    if (!found) break;
    auto* at = static_cast<LinePlace*>(found.get());
    std::int64_t end = at->offset() + at->match();
    Check(at->offset() >= 0 && at->match() > 0 && end <= static_cast<std::int64_t>(content.size()),
          "a match outside the file");
    // The first '\n' at or after the place's offset must not come before the match's last byte, so
    // the match lies on the line the place starts in.
    Check(content.find('\n', static_cast<size_t>(at->offset())) >= static_cast<size_t>(end - 1),
          "a match placed on the wrong line");
    // A match starts its line's row, or, far into a long line, a row shortly before it.
    const std::int64_t lead = end - static_cast<std::int64_t>(text.size()) - at->offset();
    const bool line_start =
        at->offset() == 0 || content[static_cast<size_t>(at->offset() - 1)] == '\n';
    const bool shortly_before =
        lead >= LineTool::kMatchLead / 2 && lead < LineTool::kMatchLead * 3 / 2;
    Check(line_start || shortly_before, "a match placed inside a line");
    ends.push_back(end);
    // The next search continues from the found place, so each match comes strictly after (or,
    // going back, before) the previous one.
    place = std::move(found);
  }
  return ends;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzPackages();
  ResetDosDrives();
  // Maps drive T: to the temporary directory so the input can be opened as T:\INPUT.TXT.
  Check(MapDosDrive('T', Root().string()) == 0 && DosSelectDrive('T') == 0, "no drive T:");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    InputScope scope;
    FuzzedDataProvider input(data, size);
    std::string text;
    // Keeps only upper-case letters, digits and spaces from up to 8 bytes, matching the folding in
    // Occurrences and never holding a line feed.
    for (char c : input.ConsumeRandomLengthString(8)) {
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') text += c;
    }
    std::string content = input.ConsumeRemainingBytesAsString();
    {
      std::ofstream out(Root() / "input.txt", std::ios::binary | std::ios::trunc);
      out << content;
    }
    // Drops cached DOS names so the rewritten file is looked up afresh.
    ClearDosNameCache();
    {
      Ref<PathName> path = PathName::FromTextU("T:\\INPUT.TXT");
      // Forgets the file of the last input, then opens this one.
      (void)MOpenUOpenFile(path.get(), 1);
      Ref<OpenFile> file = MOpenUOpenFile(path.get(), 0);
      Check(static_cast<bool>(file), "the file did not open");
      Check(file->size() == static_cast<std::int64_t>(content.size()), "the size is wrong");

      ListCursor cursor(file, nullptr, 1);
      auto* tool = dynamic_cast<LineTool*>(cursor.tool());
      Check(tool != nullptr, "no line tool");
      std::vector<std::string> forward;
      // Steps on while each step moves by one and leaves a current line.
      for (int i = 0; i < kMaxSteps && cursor.MStepI(1) == 1 && cursor.MCurrentPHashItem(); ++i) {
        forward.push_back(LineText(cursor.MCurrentPHashItem()));
      }
      // Only a walk that ended before the cap has covered the whole file, so only then can the
      // joined lines be compared with the content.
      if (forward.size() < static_cast<size_t>(kMaxSteps)) {
        std::string joined;
        for (const std::string& line : forward) {
          Check(!line.empty(), "an empty line");
          size_t feed = line.find('\n');
          Check(feed == std::string::npos || feed + 1 == line.size(), "a line feed inside a line");
          joined += line;
        }
        Check(joined == content, "the lines do not make up the file");
        // Restarts past the end and walks back, prepending each line so the list reads in file
        // order. The bound of one more than forward's size makes any extra line show up as a
        // mismatch.
        cursor.MRestartV(-1);
        std::vector<std::string> backward;
        while (backward.size() < forward.size() + 1 && cursor.MStepI(-1) == -1) {
          backward.insert(backward.begin(), LineText(cursor.MCurrentPHashItem()));
        }
        Check(backward == forward, "stepping back gives other lines");
      }

      if (!text.empty()) {
        std::vector<std::int64_t> expected = Occurrences(content, text);
        // A place at -1 lies before the first byte, so the first forward search can find a match
        // at offset 0.
        Ref<LinePlace> before = LinePlace::MakeU(-1);
        std::vector<std::int64_t> found = Searches(tool, content, before.get(), text, 1);
        Check(found == expected, "searching forward missed or repeated a match");
        // Backward results are checked only below the cap: with 200 or more matches, the backward
        // walk would collect the last 200 rather than the first.
        if (expected.size() < kMaxMatches) {
          Ref<LinePlace> after = LinePlace::MakeU(static_cast<std::int64_t>(content.size()));
          std::vector<std::int64_t> back = Searches(tool, content, after.get(), text, -1);
          std::vector<std::int64_t> reversed(expected.rbegin(), expected.rend());
          // On a mismatch, prints both lists of end offsets and the text's length before the check
          // aborts.
          if (back != reversed) {
            for (std::int64_t end : reversed)
              std::fprintf(stderr, " %lld", static_cast<long long>(end));
            std::fprintf(stderr, " expected,");
            for (std::int64_t end : back)
              std::fprintf(stderr, " %lld", static_cast<long long>(end));
            std::fprintf(stderr, " found; text of %zu bytes\n", text.size());
          }
          Check(back == reversed, "searching backward missed or repeated a match");
        }
      }
    }
    // Discards everything in the program's LRU heap and the DOS name cache, so nothing from this
    // input carries into the next.
    LRUHeap::Program().MDiscardAllV();
    ClearDosNameCache();
  }
  return 0;
}
