#include "browse/line_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../files/files_fixture.h"
#include "browse/text_line_tool.h"
#include "core/list_cursor.h"
#include "core/lru_heap.h"
#include "core/number.h"

namespace line_tool_test {

// The bytes of a line item.
std::string LineText(HashItem* item) {
  auto* line = static_cast<LineItem*>(item);
  FileReader reader(line->file(), line->start(), line->end());
  return ReadForward(reader);
}

class LineToolTest : public FilesTest {
 protected:
  void TearDown() override { LRUHeap::Program().MDiscardAllV(); }

  // A cursor over the file's lines, from the place before the first.
  ListCursor* CursorOver(const std::string& name, const std::string& content) {
    tree_.File(name, content);
    Ref<OpenFile> file = Open("T:\\" + name);
    EXPECT_TRUE(file);
    if (!file) return nullptr;
    return new ListCursor(std::move(file), nullptr, 1);
  }
};

TEST_F(LineToolTest, LinesEndAfterTheirLineFeedAndAFinalLineFeedStartsNoLine) {
  const std::string long_line = std::string(700, 'x') + "\n";  // crosses a block boundary
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"two.txt", "A\nB", {"A\n", "B"}},
      {"twolf.txt", "A\nB\n", {"A\n", "B\n"}},
      {"empty.txt", "", {}},
      {"lf.txt", "\n", {"\n"}},
      {"lflf.txt", "\n\n", {"\n", "\n"}},
      {"crlf.txt", "A\r\n\nB", {"A\r\n", "\n", "B"}},
      {"long.txt", long_line + "y", {long_line, "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ListCursor> cursor(CursorOver(c.name, c.content));
    ASSERT_NE(cursor, nullptr);
    // Forward from the place before the first line.
    EXPECT_EQ(cursor->index(), -1);
    EXPECT_EQ(cursor->MCurrentPHashItem(), nullptr);
    std::vector<std::string> forward;
    while (cursor->MStepI(1) == 1 && cursor->MCurrentPHashItem() != nullptr) {
      forward.push_back(LineText(cursor->MCurrentPHashItem()));
    }
    EXPECT_EQ(forward, c.lines);
    // At the end place nothing moves on.
    EXPECT_EQ(cursor->MCurrentPHashItem(), nullptr);
    EXPECT_EQ(cursor->MStepI(1), 0);
    // Backward from the place after the last line.
    cursor->MRestartV(-1);
    std::vector<std::string> backward;
    while (cursor->MStepI(-1) == -1)
      backward.insert(backward.begin(), LineText(cursor->MCurrentPHashItem()));
    EXPECT_EQ(backward, c.lines);
  }
}

TEST_F(LineToolTest, MultiLineStepsStopAtTheEndsAndNeverStepBackBeforeTheFirstLine) {
  std::unique_ptr<ListCursor> cursor(CursorOver("three.txt", "one\ntwo\nthree\n"));
  ASSERT_NE(cursor, nullptr);
  // Three lines and the end place.
  EXPECT_EQ(cursor->MStepI(10), 4);
  EXPECT_EQ(cursor->MCurrentPHashItem(), nullptr);
  EXPECT_EQ(static_cast<LinePlace*>(cursor->place())->offset(), 14);
  // Back to the first line, not to the place before it.
  EXPECT_EQ(cursor->MStepI(-10), -3);
  ASSERT_NE(cursor->MCurrentPHashItem(), nullptr);
  EXPECT_EQ(LineText(cursor->MCurrentPHashItem()), "one\n");
  EXPECT_EQ(cursor->MStepI(-1), 0);
  EXPECT_EQ(cursor->MStepI(2), 2);
  EXPECT_EQ(LineText(cursor->MCurrentPHashItem()), "three\n");
  // Paging back and forth hands out the same cached line.
  HashItem* third = cursor->MCurrentPHashItem();
  cursor->MStepI(-2);
  cursor->MStepI(2);
  EXPECT_EQ(cursor->MCurrentPHashItem(), third);
}

TEST_F(LineToolTest, AnOpenFileWithoutAnElementToolHeadsItsLinesNoHeading) {
  std::unique_ptr<ListCursor> cursor(CursorOver("plain.txt", "x\n"));
  ASSERT_NE(cursor, nullptr);
  auto* elements = dynamic_cast<TextLineTool*>(cursor->MElementToolPTool());
  ASSERT_NE(elements, nullptr);
  EXPECT_STREQ(elements->heading(), "NO HEADING");
  EXPECT_EQ(elements->junk(), 0);
  EXPECT_NE(dynamic_cast<LineTool*>(cursor->tool()), nullptr);
}

// A search from (line offset, match offset): the place found, or none.
std::optional<std::pair<std::int64_t, std::int64_t>> Search(LineTool* tool, std::int64_t line,
                                                            std::int64_t match, const char* text,
                                                            int direction) {
  Ref<LinePlace> start = LinePlace::MakeU(line, match);
  Ref<HashItem> found = tool->MSearchPlaceUHashItem(tool->file(), start.get(), text, direction);
  if (!found) return std::nullopt;
  auto* place = static_cast<LinePlace*>(found.get());
  return std::make_pair(place->offset(), place->match());
}

TEST_F(LineToolTest, SearchFindsOverlappingMatchesBothWaysIgnoringCase) {
  using Place = std::optional<std::pair<std::int64_t, std::int64_t>>;
  const Place none;
  struct Case {
    const char* content;
    std::int64_t line, match;
    const char* text;
    int direction;
    Place expected;  // (line start, match end - line start)
  } cases[] = {
      // Typing A, then B re-tests at the first match's start; Find Next begins one byte
      // after that match's start and finds the second occurrence on its line.
      {"xab\nzz aB\n", 0, 0, "A", 1, Place({0, 2})},
      {"xab\nzz aB\n", 0, 2, "AB", 1, Place({0, 3})},
      {"xab\nzz aB\n", 0, 3, "AB", 1, Place({4, 5})},
      {"xab\nzz aB\n", 4, 5, "AB", 1, none},
      // Find Previous finds a match that ends before the last byte of the current one.
      {"xab\nzz aB\n", 4, 5, "AB", -1, Place({0, 3})},
      {"xab\nzz aB\n", 0, 3, "AB", -1, none},
      // Overlaps.
      {"aaa\n", 0, 0, "AA", 1, Place({0, 2})},
      {"aaa\n", 0, 2, "AA", 1, Place({0, 3})},
      {"aaa\n", 0, 3, "AA", -1, Place({0, 2})},
      // Only ASCII letters fold: [ is not {.
      {"{a}\n", 0, 0, "[A]", 1, none},
      {"q\n[a]\n", 0, 0, "[A]", 1, Place({2, 3})},
      // A match is never found across a line end, nor before the file's start.
      {"xa\nb\n", 0, 0, "AB", 1, none},
      {"ab\n", -1, 0, "AB", 1, Place({0, 2})},
      {"ab\n", -1, 0, "AB", -1, none},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.content) + " " + c.text + " from " + std::to_string(c.line) + "," +
                 std::to_string(c.match));
    const std::string name = "s" + std::to_string(n++) + ".txt";
    std::unique_ptr<ListCursor> cursor(CursorOver(name, c.content));
    ASSERT_NE(cursor, nullptr);
    auto* tool = static_cast<LineTool*>(cursor->tool());
    EXPECT_EQ(Search(tool, c.line, c.match, c.text, c.direction), c.expected);
  }
}

TEST_F(LineToolTest, SearchFindsMatchesAcrossBlockAndChunkBoundaries) {
  // Lines of 500 dots; matches straddle a 512-byte block boundary (line 10, column 498)
  // and a 64 KiB boundary (line 261 starts at 130761; column 308 is offset 131069).
  std::string content;
  for (int i = 0; i < 300; ++i) content += std::string(500, '.') + "\n";
  content.replace(10 * 501 + 498, 6, "needle");
  content.replace(261 * 501 + 308, 6, "NeedlE");
  std::unique_ptr<ListCursor> cursor(CursorOver("big.txt", content));
  ASSERT_NE(cursor, nullptr);
  auto* tool = static_cast<LineTool*>(cursor->tool());
  using Place = std::optional<std::pair<std::int64_t, std::int64_t>>;
  EXPECT_EQ(Search(tool, 0, 0, "NEEDLE", 1), Place({10 * 501, 504}));
  EXPECT_EQ(Search(tool, 10 * 501, 504, "NEEDLE", 1), Place({261 * 501, 314}));
  EXPECT_EQ(Search(tool, 261 * 501, 314, "NEEDLE", 1), std::nullopt);
  EXPECT_EQ(Search(tool, 299 * 501, 0, "NEEDLE", -1), Place({261 * 501, 314}));
  EXPECT_EQ(Search(tool, 261 * 501, 314, "NEEDLE", -1), Place({10 * 501, 504}));
  EXPECT_EQ(Search(tool, 10 * 501, 504, "NEEDLE", -1), std::nullopt);
}

// Pieces of long lines: where each line (or piece) starts, stepping forward.
std::vector<std::int64_t> StartsForward(ListCursor* cursor) {
  std::vector<std::int64_t> starts;
  cursor->MRestartV(1);
  while (cursor->MStepI(1) == 1 && cursor->MCurrentPHashItem() != nullptr) {
    starts.push_back(static_cast<LineItem*>(cursor->MCurrentPHashItem())->start());
  }
  return starts;
}

std::vector<std::int64_t> StartsBackward(ListCursor* cursor) {
  std::vector<std::int64_t> starts;
  cursor->MRestartV(-1);
  while (cursor->MStepI(-1) == -1) {
    starts.insert(starts.begin(), static_cast<LineItem*>(cursor->MCurrentPHashItem())->start());
  }
  return starts;
}

TEST_F(LineToolTest, LinesLongerThanTheBoundArePiecesFoundAlikeBothWays) {
  constexpr std::int64_t K = LineTool::kLongestLine;
  const auto n = [](std::int64_t count, char c) { return std::string(count, c); };
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::int64_t> starts;
  } cases[] = {
      {"nolf.bin", n(3 * K + 100, 'x'), {0, K, 2 * K, 3 * K}},
      // A long line cut at the multiples of the bound it passes.
      {"after.txt", "abc\n" + n(2 * K, 'y') + "\nz", {0, 4, K, 2 * K, 2 * K + 5}},
      {"exact.txt", n(K - 1, 'a') + "\nb\n", {0, K}},
      {"oneover.txt", n(K, 'a') + "\nb", {0, K, K + 1}},
      // A short line across a multiple of the bound stays whole.
      {"across.txt", n(K - 10, 'd') + "\n" + n(20, 'e') + "\n", {0, K - 9}},
      {"lastlong.txt", "q\n" + n(K + 5, 'r'), {0, 2, K}},
      {"lfatbound.txt", n(K, 'f') + "\n" + n(K + 1, 'g'), {0, K, K + 1, 2 * K}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ListCursor> cursor(CursorOver(c.name, c.content));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(StartsForward(cursor.get()), c.starts);
    EXPECT_EQ(StartsBackward(cursor.get()), c.starts);
    // The pieces are the file, none longer than the bound.
    std::string joined;
    cursor->MRestartV(1);
    while (cursor->MStepI(1) == 1 && cursor->MCurrentPHashItem() != nullptr) {
      const std::string piece = LineText(cursor->MCurrentPHashItem());
      EXPECT_LE(static_cast<std::int64_t>(piece.size()), K);
      joined += piece;
    }
    EXPECT_EQ(joined, c.content);
    LRUHeap::Program().MDiscardAllV();
  }
}

// A sparse file of the size: no disk, all NUL bytes, no line feed; false when the file
// system cannot hold it.
bool MakeSparse(const std::string& host_path, std::int64_t size) {
  const int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool made = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return made;
}

// Reading a whole line of a terabyte would never end: the first and the last screen
// read a bounded amount each.
TEST_F(LineToolTest, ATerabyteWithoutALineFeedOpensAtOnceAndReachesItsEnd) {
  constexpr std::int64_t K = LineTool::kLongestLine;
  constexpr std::int64_t kSize = std::int64_t{1} << 40;
  tree_.Dir("d");
  if (!MakeSparse(tree_.Path("d/tera.bin"), kSize)) GTEST_SKIP() << "no sparse terabyte here";
  Ref<OpenFile> file = Open("T:\\D\\TERA.BIN");
  ASSERT_TRUE(file);
  std::unique_ptr<ListCursor> cursor(new ListCursor(std::move(file), nullptr, 1));
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(cursor->MStepI(1), 1);
    EXPECT_EQ(static_cast<LineItem*>(cursor->MCurrentPHashItem())->start(), i * K);
  }
  cursor->MRestartV(-1);
  for (int i = 1; i <= 25; ++i) {
    ASSERT_EQ(cursor->MStepI(-1), -1);
    auto* line = static_cast<LineItem*>(cursor->MCurrentPHashItem());
    EXPECT_EQ(line->start(), kSize - i * K);
    EXPECT_EQ(line->end(), kSize - (i - 1) * K);
  }
  EXPECT_TRUE(reports_.reports().empty());
}

// A match 10 MB into a 20 MB line: its place starts a few hundred bytes before it, so
// the viewer shows it, and stepping back from there reaches the piece it lies in.
TEST_F(LineToolTest, AMatchDeepInALongLineGetsAPlaceJustBeforeIt) {
  constexpr std::int64_t kAt = 10'000'000;
  tree_.Dir("d");
  ASSERT_TRUE(MakeSparse(tree_.Path("d/long.bin"), 20'000'000));
  {
    const int fd = ::open(tree_.Path("d/long.bin").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "needle", 6, kAt), 6);
    ::close(fd);
  }
  Ref<OpenFile> file = Open("T:\\D\\LONG.BIN");
  ASSERT_TRUE(file);
  std::unique_ptr<ListCursor> cursor(new ListCursor(std::move(file), nullptr, 1));
  auto* tool = static_cast<LineTool*>(cursor->tool());
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    const std::int64_t from = direction > 0 ? 0 : 20'000'000;
    auto found = Search(tool, from, 0, "NEEDLE", direction);
    ASSERT_TRUE(found.has_value());
    const auto [line, match] = *found;
    EXPECT_EQ(line + match, kAt + 6);
    EXPECT_GE(kAt - line, LineTool::kMatchLead / 2);
    EXPECT_LT(kAt - line, LineTool::kMatchLead * 3 / 2);
    // Find Next from there finds nothing more.
    EXPECT_EQ(Search(tool, line, match, "NEEDLE", 1), std::nullopt);
    // Back from the match's place: the piece of the bound that holds it.
    EXPECT_EQ(tool->PreviousLineStartI(line), kAt - kAt % LineTool::kLongestLine);
  }
}

TEST_F(LineToolTest, PlacesOrderByTheirLineAloneAndCarryTheMatchAsDecoration) {
  Ref<LinePlace> stepped = LinePlace::MakeU(10);
  Ref<LinePlace> matched = LinePlace::MakeU(10, 4);
  Ref<LinePlace> later = LinePlace::MakeU(11);
  EXPECT_NE(stepped.get(), matched.get());
  EXPECT_EQ(MCompareI(stepped.get(), matched.get()), 0);
  EXPECT_LT(MCompareI(matched.get(), later.get()), 0);
  Ref<LinePlace> again = LinePlace::MakeU(10, 4);
  EXPECT_EQ(again.get(), matched.get());
  Ref<HashItem> decoration = matched->MGetValueUHashItem();
  ASSERT_NE(dynamic_cast<Number*>(decoration.get()), nullptr);
  EXPECT_EQ(static_cast<Number*>(decoration.get())->value(), 4);
}

// An item that counts the live instances of its class.
class Probe : public HashItem {
 public:
  Probe() { ++alive; }
  ~Probe() override { --alive; }
  static int alive;
};
int Probe::alive = 0;

TEST_F(LineToolTest, AReplacementTakesOnlyAToolAndARefusedItemOutlivesItsUse) {
  std::unique_ptr<ListCursor> cursor(CursorOver("replace.txt", "A\nB\n"));
  ASSERT_NE(cursor, nullptr);
  cursor->MStepI(1);
  // A tool given as the replacement becomes the element tool.
  Ref<Tool> junk = AdoptRef<Tool>(new TextLineTool("H", 1));
  EXPECT_EQ(cursor->MReplaceI(cursor->MCurrentPHashItem(), junk, 1), 1);
  EXPECT_EQ(cursor->MElementToolPTool(), junk.get());
  // Anything else is refused; the cursor still names it as its current item, so it
  // stays alive until the cursor lets it go.
  cursor->MStepI(0);
  EXPECT_EQ(cursor->MReplaceI(cursor->MCurrentPHashItem(), AdoptRef<HashItem>(new Probe), 1), 1);
  EXPECT_EQ(cursor->MElementToolPTool(), junk.get());
  EXPECT_EQ(Probe::alive, 1);
  EXPECT_NE(dynamic_cast<Probe*>(cursor->MCurrentPHashItem()), nullptr);
  cursor.reset();
  EXPECT_EQ(Probe::alive, 0);
}

}  // namespace line_tool_test
