// Searching back from the place after the last line finds a match that ends the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../files/files_fixture.h"
#include "browse/line_tool.h"
#include "core/list_cursor.h"
#include "core/lru_heap.h"

namespace line_search_end_test {

class LineSearchEndTest : public FilesTest {
 protected:
  void TearDown() override { LRUHeap::Program().MDiscardAllV(); }
};

// The ends of the matches found backward from the end place, one search after another.
std::vector<std::int64_t> BackwardEnds(LineTool* tool, const char* text) {
  std::vector<std::int64_t> ends;
  Ref<HashItem> place = LinePlace::MakeU(tool->file()->size());
  while (ends.size() < 10) {
    Ref<HashItem> found = tool->MSearchPlaceUHashItem(tool->file(), place.get(), text, -1);
    if (!found) break;
    auto* at = static_cast<LinePlace*>(found.get());
    ends.push_back(at->offset() + at->match());
    place = std::move(found);
  }
  return ends;
}

TEST_F(LineSearchEndTest, BackwardFromTheEndFindsEveryMatchUpToTheLastByte) {
  struct Case {
    const char* name;
    std::string content;
    const char* text;
    std::vector<std::int64_t> ends;
  } cases[] = {
      {"last.txt", "x\nabab", "AB", {6, 4}},  // the last match ends the file
      {"lf.txt", "x\nabab\n", "AB", {6, 4}}, {"one.txt", "ab", "AB", {2}},
      {"overlap.txt", "aaa", "AA", {3, 2}},  {"none.txt", "abc", "X", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.File(c.name, c.content);
    Ref<OpenFile> file = Open(std::string("T:\\") + c.name);
    ASSERT_TRUE(file);
    ListCursor cursor(file, nullptr, 1);
    auto* tool = dynamic_cast<LineTool*>(cursor.tool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(BackwardEnds(tool, c.text), c.ends);
  }
}

}  // namespace line_search_end_test
