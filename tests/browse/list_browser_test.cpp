/*
 * Exercises a list browser over a balanced list of interned strings. Each test builds a
 * ListBrowser, through Open or by hand, and feeds it key jobs or menu-listing jobs. It then checks
 * the cursor index, the top and end rows, and the characters and attributes on the fixture's
 * console. Press reports whether the browser consumed a job, and keys pushed on the console
 * beforehand test type-ahead folding. SetUp installs a file-scope notice recorder, and TearDown
 * deletes the browser and resets the notice hook, multicolor state and pending key so no global
 * state leaks into the next test.
 */
#include "browse/list_browser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../ui/command_window.h"
#include "../ui/ui_test_support.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui/keys.h"

namespace list_browser_test {

// Attribute bytes compared through console_.AttrAt: kList for plain item rows and the end marker,
// kStripe for alternate rows under multicolor, kCursor for the current item while active,
// kBackground for cells outside the list.
constexpr std::uint8_t kList = 0x30;        // black on cyan
constexpr std::uint8_t kStripe = 0x20;      // black on green
constexpr std::uint8_t kCursor = 0x1F;      // white on blue
constexpr std::uint8_t kBackground = 0x70;  // black on light grey

// Shared by every test: SetUp empties it and RecordNotice appends to it, so its size counts the
// failed-search notices raised in one test.
std::vector<std::string> notices;

// Installed as the search notice in SetUp, so a failed search only records its message instead of
// showing the default notice that waits for Enter.
void RecordNotice(const char* message) {
  notices.push_back(message);
}

// A balanced list of the texts, in order.
NonnullRef<List> BuildU(const std::vector<std::string>& texts, size_t from, size_t to) {
  // An empty range gives the empty list; this is the base case of the recursion and also the whole
  // list for Open({}).
  if (from >= to) return List::EmptyU();
  // For from 0 and to 3 the middle is 1, so {"B", "D", "F"} gets "D" at the root with "B" to its
  // left and "F" to its right.
  const size_t mid = from + (to - from) / 2;
  // In-order construction keeps the texts in their given order, so sorted input yields the ordered
  // list that the go-to and search tests rely on.
  return List::MakeU(BuildU(texts, from, mid), StringItem::MakeInternedU(texts[mid].c_str()),
                     BuildU(texts, mid + 1, to));
}

// "L00000", "L00001", ...; items of more than one row carry extra lines of "-".
std::vector<std::string> Numbered(int count, int rows) {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    // "L", at least five digits and the terminating NUL fit easily in 16 bytes for any
    // non-negative int.
    char text[16];
    std::snprintf(text, sizeof text, "L%05d", i);
    std::string item = text;
    // Adds rows-1 extra lines, so rows 3 turns "L00000" into "L00000\n-\n-", an item three screen
    // rows tall.
    for (int r = 1; r < rows; ++r) item += "\n-";
    texts.push_back(item);
  }
  return texts;
}

// Owns browser_ through a raw pointer. Tests that open several browsers in a loop delete it
// themselves and null it so TearDown does not free it twice.
class ListBrowserTest : public ScreenTest {
 protected:
  void SetUp() override {
    notices.clear();
    // Replaces the search notice for every test; the default-notice test resets it to null before
    // opening.
    SetSearchNoticeV(RecordNotice);
  }
  void TearDown() override {
    // The browser is deleted before the hooks are cleared and before ScreenTest::TearDown runs, so
    // it is gone before the screen fixture is torn down.
    delete browser_;
    browser_ = nullptr;
    SetSearchNoticeV(nullptr);
    SetMulticolorV(0);
    ClearPendingKeyV();
    ScreenTest::TearDown();
  }

  // A browser over the texts covering the screen, shown, with searching on or off.
  void Open(const std::vector<std::string>& texts, bool searching = false) {
    // The trailing 0 selects left-aligned items; CentredItemsStandInTheMiddle passes 1 instead and
    // gets centred rows.
    browser_ = new ListBrowser(nullptr,
                               std::make_unique<ListCursor>(BuildU(texts, 0, texts.size()),
                                                            AdoptRef<Tool>(new StringTool), 1),
                               0);
    // Setting an empty search string is what turns searching on; without it search_string() stays
    // null and letters are not taken.
    if (searching) browser_->MSetSearchStringV("");
    // With no parent, filling the parent makes the browser cover the whole screen, and showing it
    // paints the first screenful.
    browser_->MFillParentV();
    browser_->MShowV();
  }

  // Hands the browser one key job; true when the browser took it.
  bool Press(std::uint16_t key) {
    Ref<Job> job = Job::MakeKeyU(key);
    browser_->MRunJobI(job);
    // A job still pending after the run was refused, so Press returns false for keys the browser
    // ignores, such as a letter while searching is off.
    return !job->pending();
  }

  // Reads -1 when the cursor stands on the end place past the last item, as
  // GoToItemWithTieDirection shows.
  int Index() { return browser_->list_cursor()->index(); }
  // Compares only the first n columns of row y, so short expectations ignore the padding after the
  // text.
  std::string Text(int y, int n = 6) { return Row(y, 0, n); }

  ListBrowser* browser_ = nullptr;
};

TEST_F(ListBrowserTest, StartsAtTheTopWithTheFirstItemHighlighted) {
  Open(Numbered(40, 1));
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(Text(0), "L00000");
  EXPECT_EQ(Text(24), "L00024");
  EXPECT_EQ(console_.AttrAt(0, 0), kCursor);
  EXPECT_EQ(console_.AttrAt(79, 0), kCursor);
  EXPECT_EQ(console_.AttrAt(0, 1), kList);
  EXPECT_EQ(browser_->current_top_row(), 0);
  // The current item spans rows current_top_row up to but not including current_end_row, here the
  // single row 0.
  EXPECT_EQ(browser_->current_end_row(), 1);
}

TEST_F(ListBrowserTest, PageDownMovesByWhatFitsOnOneScreen) {
  struct Case {
    int rows;           // rows per item
    int index;          // current item after PgDn
    int top;            // its top row
    const char* first;  // what row 0 shows
  };
  // 25 rows: 25 items of one row (the 25th below the first), or 8 items of three.
  for (const Case& c : {Case{1, 25, 24, "L00001"}, Case{3, 8, 22, "-"}}) {
    SCOPED_TRACE(c.rows);
    Open(Numbered(100, c.rows));
    EXPECT_TRUE(Press(key::kPgDn));
    EXPECT_EQ(Index(), c.index);
    EXPECT_EQ(browser_->current_top_row(), c.top);
    EXPECT_EQ(browser_->current_end_row(), c.top + c.rows);
    // Only the length of first is compared. For three-row items, row 0 then holds the "-" tail of
    // item 0: item 8 sits on rows 22 to 24 and items 1 to 7 fill rows 1 to 21.
    EXPECT_EQ(Text(0, static_cast<int>(std::string(c.first).size())), c.first);
    char expected[8];
    std::snprintf(expected, sizeof expected, "L%05d", c.index);
    EXPECT_EQ(Text(c.top), expected);
    EXPECT_EQ(console_.AttrAt(0, c.top), kCursor);
    EXPECT_EQ(console_.AttrAt(0, c.top + c.rows - 1), kCursor);
    // The row just above the current item keeps the list colour, so the highlight covers exactly
    // the item's own rows.
    EXPECT_EQ(console_.AttrAt(0, c.top - 1), kList);
    EXPECT_EQ(browser_->last_direction(), 1);
    // PgUp comes back to the first item, shown at the top again.
    EXPECT_TRUE(Press(key::kPgUp));
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(browser_->current_top_row(), 0);
    EXPECT_EQ(Text(0), "L00000");
    EXPECT_EQ(browser_->last_direction(), -1);
    // Freed inside the loop so the next case's Open does not leak the previous browser.
    delete browser_;
    browser_ = nullptr;
  }
}

TEST_F(ListBrowserTest, PageDownReachesAnItemTallerThanTheScreen) {
  std::vector<std::string> texts = Numbered(3, 1);
  texts[1] = "L00001";
  // Thirty extra lines make item 1 thirty-one rows tall, six more than the 25-row screen.
  for (int r = 0; r < 30; ++r) texts[1] += "\n-";
  Open(texts);
  EXPECT_TRUE(Press(key::kPgDn));
  EXPECT_EQ(Index(), 1);
  // Its top stays visible.
  EXPECT_EQ(browser_->current_top_row(), 0);
  EXPECT_EQ(Text(0), "L00001");
}

TEST_F(ListBrowserTest, EndAndHomeOnALongList) {
  Open(Numbered(1000, 1));
  EXPECT_TRUE(Press(key::kEnd));
  EXPECT_EQ(Index(), 999);
  // With 1000 one-row items the last one sits on the bottom row, so row 0 shows item 999 - 24 =
  // 975.
  EXPECT_EQ(browser_->current_top_row(), 24);
  EXPECT_EQ(Text(24), "L00999");
  EXPECT_EQ(Text(0), "L00975");
  EXPECT_EQ(console_.AttrAt(0, 24), kCursor);
  EXPECT_EQ(console_.AttrAt(0, 23), kList);
  // The end marker below the last item never becomes the current line.
  EXPECT_TRUE(Press(key::kDown));
  EXPECT_EQ(Index(), 999);
  EXPECT_EQ(console_.AttrAt(0, 24), kCursor);
  EXPECT_TRUE(Press(key::kHome));
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(Text(0), "L00000");
  EXPECT_EQ(Text(24), "L00024");
  EXPECT_EQ(console_.AttrAt(0, 0), kCursor);
  EXPECT_EQ(console_.AttrAt(0, 24), kList);
}

TEST_F(ListBrowserTest, EndOnAShortListShowsTheEndMarker) {
  Open(Numbered(10, 1));
  EXPECT_TRUE(Press(key::kEnd));
  EXPECT_EQ(Index(), 9);
  EXPECT_EQ(console_.AttrAt(0, 9), kCursor);
  // The marker is two spaces plus the text, 21 columns, the same width BestSize reports for an
  // empty list.
  EXPECT_EQ(Row(10, 0, 21), "  *** End of Data ***");
  EXPECT_EQ(console_.AttrAt(0, 10), kList);
  // Below the marker the screen keeps the background colour and blanks, not list rows.
  EXPECT_EQ(console_.AttrAt(0, 11), kBackground);
  EXPECT_EQ(Row(11, 0, 10), std::string(10, ' '));
}

TEST_F(ListBrowserTest, AnEmptyListShowsOnlyTheEndMarker) {
  Open({});
  EXPECT_EQ(browser_->MGetCurrentPHashItem(), nullptr);
  EXPECT_EQ(Row(0, 0, 21), "  *** End of Data ***");
  EXPECT_EQ(console_.AttrAt(0, 1), kBackground);
  for (std::uint16_t key : {key::kDown, key::kUp, key::kPgDn, key::kPgUp, key::kEnd, key::kHome}) {
    // The result of Press is not checked here; only the unchanged screen and the null current item
    // matter.
    Press(key);
    EXPECT_EQ(browser_->MGetCurrentPHashItem(), nullptr);
    EXPECT_EQ(Row(0, 0, 21), "  *** End of Data ***");
    EXPECT_EQ(console_.AttrAt(0, 1), kBackground);
  }
}

TEST_F(ListBrowserTest, TypedAheadArrowsAreFoldedIntoOneRedraw) {
  Open(Numbered(100, 1));
  console_.ResetCounts();
  // Three separate presses: each un-highlights one line and highlights another.
  for (int i = 0; i < 3; ++i) Press(key::kDown);
  EXPECT_EQ(Index(), 3);
  const int separate = console_.WriteCalls();
  // Each separate Down repaints two lines, the old current one and the new one: 3 presses times 2
  // writes.
  EXPECT_EQ(separate, 6);
  // One press with two more already typed: one movement, one redraw.
  console_.PushKey(key::kDown);
  console_.PushKey(key::kDown);
  console_.ResetCounts();
  // The two queued Downs are drained with this one, so the index moves by three while only two
  // lines are written.
  Press(key::kDown);
  EXPECT_EQ(Index(), 6);
  EXPECT_EQ(console_.PendingKeys(), 0u);
  EXPECT_EQ(console_.WriteCalls(), 2);
  EXPECT_EQ(console_.AttrAt(0, 6), kCursor);
  EXPECT_EQ(console_.AttrAt(0, 3), kList);
  // A different key typed ahead is left for the loop.
  console_.PushKey(key::kUp);
  // Only matching keys are folded: Down moves once to 7, and the queued Up is still there for
  // WaitKeyI.
  Press(key::kDown);
  EXPECT_EQ(Index(), 7);
  EXPECT_EQ(WaitKeyI(), key::kUp);
}

TEST_F(ListBrowserTest, ScrollingMovesTheScreenAndPaintsOnlyTheNewLine) {
  Open(Numbered(100, 1));
  Press(key::kEnd);
  Press(key::kHome);
  // Twenty-four Downs put item 24 on the bottom row with item 0 still on top, so the next Down has
  // to scroll.
  for (int i = 0; i < 24; ++i) Press(key::kDown);
  counting_.ResetCounts();
  console_.ResetCounts();
  Press(key::kDown);
  EXPECT_EQ(Index(), 25);
  EXPECT_EQ(console_.MoveCalls(), 1);
  EXPECT_EQ(Text(0), "L00001");
  EXPECT_EQ(Text(23), "L00024");
  EXPECT_EQ(Text(24), "L00025");
  EXPECT_EQ(console_.AttrAt(0, 24), kCursor);
  EXPECT_EQ(console_.AttrAt(0, 23), kList);
  // No write reached cell (0, 0), so the row now showing L00001 got there by the single move call,
  // not by repainting.
  EXPECT_EQ(counting_.WritesAt(0, 0), 0);  // moved, not repainted
}

TEST_F(ListBrowserTest, MulticolorStripesEverySecondItem) {
  Open(Numbered(10, 1));
  // The key 0x3200 toggles MulticolorI between 0 and 1; while it is on, odd rows take kStripe and
  // the current row keeps kCursor.
  EXPECT_TRUE(Press(0x3200));
  EXPECT_EQ(MulticolorI(), 1);
  EXPECT_EQ(console_.AttrAt(0, 1), kStripe);
  EXPECT_EQ(console_.AttrAt(0, 2), kList);
  EXPECT_EQ(console_.AttrAt(0, 3), kStripe);
  EXPECT_EQ(console_.AttrAt(0, 0), kCursor);
  EXPECT_TRUE(Press(0x3200));
  EXPECT_EQ(MulticolorI(), 0);
  EXPECT_EQ(console_.AttrAt(0, 1), kList);
}

TEST_F(ListBrowserTest, InactiveBrowserShowsTheCursorInGrey) {
  Open(Numbered(10, 1));
  // Deactivating repaints the current row at once with the 0x17 attribute. Turning the highlight
  // off then needs an explicit MShowV to repaint it plainly.
  browser_->MSetActiveV(0);
  EXPECT_EQ(console_.AttrAt(0, 0), 0x17);
  browser_->SetCursorHighlightV(0);
  browser_->MShowV();
  EXPECT_EQ(console_.AttrAt(0, 0), kList);
}

TEST_F(ListBrowserTest, GoToItemWithTieDirection) {
  Open({"B", "D", "F"});
  struct Case {
    const char* item;
    int tie;
    int index;
  };
  // A present item ignores tie. For the absent "E", tie 1 lands on "D" before it and tie -1 on "F"
  // after it. Past either end, "A" and "G" land on the nearest item whatever the tie.
  for (const Case& c : {Case{"D", 1, 1}, Case{"E", 1, 1}, Case{"E", -1, 2}, Case{"A", 1, 0},
                        Case{"A", -1, 0}, Case{"G", -1, 2}, Case{"G", 1, 2}}) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.tie));
    Ref<HashItem> item = StringItem::MakeInternedU(c.item);
    browser_->MGoToItemV(item.get(), c.tie);
    EXPECT_EQ(Index(), c.index);
    ASSERT_NE(browser_->MGetCurrentPHashItem(), nullptr);
  }
  // Raw steps stop at the end place, not at the first item.
  EXPECT_EQ(browser_->MStepI(-5), -3);
  EXPECT_EQ(Index(), -1);
  EXPECT_EQ(browser_->MGetCurrentPHashItem(), nullptr);
}

// Replaces the current item by "CHANGED" when F2 is pressed on it.
class ReplacingTool : public StringTool {
 public:
  // Only a pending key job for kF1 + 1 is handled; any other job returns null and is left
  // untouched.
  Ref<HashItem> MItemCommandUHashItem(Pane* pane, HashItem*) override {
    Job* job = pane->job();
    if (job->kind() != JobKind::kKey || !job->pending() || job->low() != key::kF1 + 1)
      return nullptr;
    // The pane's job is replaced by a consumed copy, so Press sees it as no longer pending and
    // returns true.
    Ref<Job> taken = Job::WithStateU(ShareRef(job), Job::kConsumed);
    pane->MSetJobV(taken.get());
    return StringItem::MakeInternedU("CHANGED");
  }
};

TEST_F(ListBrowserTest, TheItemCommandReplacesTheCurrentItem) {
  browser_ = new ListBrowser(nullptr,
                             std::make_unique<ListCursor>(BuildU({"B", "D", "F"}, 0, 3),
                                                          AdoptRef<Tool>(new ReplacingTool), 1),
                             0);
  browser_->MFillParentV();
  browser_->MShowV();
  EXPECT_TRUE(Press(key::kDown));
  EXPECT_TRUE(Press(key::kF1 + 1));
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(static_cast<StringItem*>(browser_->MGetCurrentPHashItem())->text(),
            std::string("CHANGED"));
  EXPECT_EQ(Row(1, 0, 7), "CHANGED");
  EXPECT_EQ(console_.AttrAt(0, 1), kCursor);
  EXPECT_EQ(Text(2, 1), "F");
  // The count stays 3, so the returned item replaced "D" rather than being inserted beside it.
  EXPECT_EQ(List::CastP(browser_->list_cursor()->whole())->count(), 3);
}

TEST_F(ListBrowserTest, BestSizeFollowsTheItemsAndTheEndMarker) {
  struct Case {
    int items;
    int width, height;
  };
  // The end marker is 21 wide; more items than fit take the whole width.
  for (const Case& c : {Case{0, 21, 1}, Case{2, 21, 2}, Case{30, 40, 10}}) {
    SCOPED_TRACE(c.items);
    Open(Numbered(c.items, 1));
    XY best = browser_->MBestInRangeSizeUXY(XY(0, 0), XY(40, 10));
    EXPECT_EQ(best.x(), c.width);
    EXPECT_EQ(best.y(), c.height);
    delete browser_;
    browser_ = nullptr;
  }
}

TEST_F(ListBrowserTest, CentredItemsStandInTheMiddle) {
  browser_ = new ListBrowser(
      nullptr,
      std::make_unique<ListCursor>(BuildU({"ab", "cdef"}, 0, 2), AdoptRef<Tool>(new StringTool), 1),
      1);
  browser_->MFillParentV();
  browser_->MShowV();
  // On the 80-column screen "ab" starts at (80 - 2) / 2 = 39 and "cdef" at (80 - 4) / 2 = 38.
  EXPECT_EQ(Row(0, 39, 2), "ab");
  EXPECT_EQ(Row(1, 38, 4), "cdef");
  EXPECT_EQ(console_.AttrAt(39, 0), kCursor);
  // The highlight covers only the item's own text: column 38 of row 0 lies left of "ab" and stays
  // background.
  EXPECT_EQ(console_.AttrAt(38, 0), kBackground);
  EXPECT_EQ(console_.AttrAt(38, 1), kList);
}

class SearchTest : public ListBrowserTest {
 protected:
  void Type(const char* text) {
    // Each character is sent as a key code, and every one is expected to be taken while searching
    // is on.
    for (const char* p = text; *p != '\0'; ++p) EXPECT_TRUE(Press(static_cast<std::uint8_t>(*p)));
  }
  std::string Search() { return browser_->search_string(); }
  int TrailLength() { return browser_->search_trail()->count(); }
};

TEST_F(SearchTest, SearchingIsOffUnlessSwitchedOn) {
  Open({"APPLE", "BANANA"});
  EXPECT_EQ(browser_->search_string(), nullptr);
  EXPECT_FALSE(Press('b'));
  EXPECT_EQ(Index(), 0);
}

TEST_F(SearchTest, TypedCharactersExtendTheStringAndTheTrail) {
  Open({"APPLE", "APRICOT", "BANANA", "CHERRY"}, true);
  Type("c");
  EXPECT_EQ(Search(), "C");
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(console_.AttrAt(0, 3), kCursor);
  // Ctrl-U empties the string and leaves one trail entry. Each typed character then adds one, so
  // "apr" brings the trail to 4.
  EXPECT_TRUE(Press(21));  // Ctrl-U
  EXPECT_EQ(Search(), "");
  EXPECT_EQ(TrailLength(), 1);
  Type("ap");
  EXPECT_EQ(Search(), "AP");
  EXPECT_EQ(Index(), 0);
  Type("r");
  EXPECT_EQ(Search(), "APR");
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(TrailLength(), 4);
  // The text cursor stands after the match.
  EXPECT_EQ(Screen().cursor_shape, CursorShape::kUnderline);
  // After "APR" matches APRICOT on row 1, the underline cursor stands three columns in, just past
  // the matched text.
  EXPECT_EQ(Screen().cursor_x, 3);
  EXPECT_EQ(Screen().cursor_y, 1);
  EXPECT_TRUE(notices.empty());
}

TEST_F(SearchTest, AFailedSearchShowsTheNoticeAndKeepsTheString) {
  Open({"ALPHA", "APPLE", "BANANA"}, true);
  Type("ap");
  ASSERT_EQ(Index(), 1);
  Type("x");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Did not find string \"APX\"");
  // The failing "x" is not kept: string, index and trail length stay as they were after "ap".
  EXPECT_EQ(Search(), "AP");
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(TrailLength(), 3);
  EXPECT_EQ(console_.AttrAt(0, 1), kCursor);
}

TEST_F(SearchTest, BackspaceReturnsToWhereTheShorterStringMatched) {
  Open({"ALPHA", "APPLE", "BANANA"}, true);
  Type("a");
  EXPECT_EQ(Index(), 0);
  Type("p");
  EXPECT_EQ(Index(), 1);
  EXPECT_TRUE(Press(key::kBackspace));
  EXPECT_EQ(Search(), "A");
  // Backspace pops the trail and returns to index 0, where the shorter string "A" first matched
  // ALPHA.
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(TrailLength(), 2);
  EXPECT_TRUE(Press(key::kBackspace));
  EXPECT_EQ(Search(), "");
  // An empty string has nothing to remove; an ordered list has no "next".
  EXPECT_FALSE(Press(key::kBackspace));
  Type("a");
  EXPECT_FALSE(Press(14));  // Ctrl-N
  EXPECT_FALSE(Press(16));  // Ctrl-P
}

TEST_F(SearchTest, MovementDoesNotTouchTheTrail) {
  Open(Numbered(1000, 1), true);
  Type("l009");
  EXPECT_EQ(Index(), 900);
  // A target far below the screen is drawn on the bottom row rather than the top.
  EXPECT_EQ(Text(24), "L00900");  // a far target lands at the bottom
  EXPECT_TRUE(Press(key::kHome));
  EXPECT_EQ(Search(), "L009");
  Type("5");
  EXPECT_EQ(Index(), 950);
  EXPECT_EQ(Search(), "L0095");
  // The initial entry, four for "l009" and one for "5" make 6; Home added nothing.
  EXPECT_EQ(TrailLength(), 6);
  EXPECT_EQ(console_.AttrAt(0, browser_->current_top_row()), kCursor);
}

TEST_F(SearchTest, TheDefaultNoticeShowsTheMessageUntilEnter) {
  // With no hook installed, the default notice shows the message and waits for a key, which
  // KeySteps answers with Enter after scanning the screen.
  SetSearchNoticeV(nullptr);
  Open({"ALPHA", "APPLE", "BANANA"}, true);
  Type("ap");
  bool shown = false;
  KeySteps keys(console_);
  keys.Then(key::kEnter, [&] {
    for (int y = 0; y < 25 && !shown; ++y) {
      shown = Row(y).find("Did not find string \"APX\"") != std::string::npos;
    }
  });
  Type("x");
  EXPECT_TRUE(shown) << "the notice was not on the screen while it waited";
  EXPECT_EQ(keys.used(), 1u);
  EXPECT_EQ(Search(), "AP");
  EXPECT_EQ(Index(), 1);
  // The notice is gone again: the list shows where it stood.
  EXPECT_EQ(Text(0, 5), "ALPHA");
  EXPECT_EQ(Text(1, 5), "APPLE");
}

class BrowserMenuTest : public SearchTest {
 protected:
  // The entries a menu listing of the group records, as a menu shows them.
  std::vector<std::string> Listed(int group) {
    // The listing is kept in listing_ so GroupNumber can read group entries from the last Listed
    // call; call Listed before GroupNumber.
    Ref<Job> job = Job::MakeMenuListingU(group);
    browser_->MRunJobI(job);
    listing_ = job;
    std::vector<std::string> shown;
    ListWalk walk(job->entries());
    while (HashItem* entry = walk.NextP()) {
      std::ostringstream out;
      // Each entry is rendered through its own output method, which gives the text a menu would
      // show.
      entry->MOutToV(&out);
      shown.push_back(out.str());
    }
    return shown;
  }
  int GroupNumber(int entry) {
    auto* group = static_cast<Job*>(listing_->entries()->ElementAtP(entry));
    // Only group entries carry a number that can be listed in turn, so a non-group entry here
    // fails the test.
    EXPECT_EQ(group->kind(), JobKind::kGroup);
    return group->number();
  }
  Ref<Job> listing_;
};

TEST_F(BrowserMenuTest, MenuListingShowsTheGroupsAndTheirCommands) {
  Open({"ALPHA", "APPLE"});
  EXPECT_EQ(Listed(0), (std::vector<std::string>{"Line Cursor Movement...",
                                                 "<Alt-M> toggle Multicolor lists"}));
  EXPECT_EQ(Listed(GroupNumber(0)),
            (std::vector<std::string>{"<Arrow-Down> Forward", "<Arrow-Up> Backward",
                                      "<PgDn> Forward screen", "<PgUp> Backward screen",
                                      "<Home> To Top", "<End> To Bottom"}));
  // A listing only records entries; none of the listed commands runs.
  EXPECT_EQ(Index(), 0) << "a listing carries nothing out";
}

TEST_F(BrowserMenuTest, SearchCommandsFollowTheSearchState) {
  Open({"ALPHA", "APPLE", "BANANA"}, true);
  EXPECT_EQ(Listed(0), (std::vector<std::string>{"Line Cursor Movement...", "String Searching...",
                                                 "<Alt-M> toggle Multicolor lists"}));
  // Empty string: nothing to remove; the range has no single key to show.
  EXPECT_EQ(Listed(GroupNumber(1)),
            (std::vector<std::string>{"<Ctrl-U> Reset Search", "Add String Character"}));
  Type("b");
  Listed(0);
  // After "b" the string is non-empty, so the Backspace command appears ahead of the others.
  EXPECT_EQ(Listed(GroupNumber(1)),
            (std::vector<std::string>{"<Backspace> Remove String Character",
                                      "<Ctrl-U> Reset Search", "Add String Character"}));
}

TEST_F(BrowserMenuTest, AddStringCharacterChosenFromAMenuSearchesForA) {
  Open({"APPLE", "BANANA", "CHERRY"}, true);
  Type("c");
  ASSERT_EQ(Index(), 2);
  EXPECT_TRUE(Press(21));  // Ctrl-U
  // A key job for the range 32 to 126, named like the menu entry, as a menu choice produces it.
  Ref<Job> chosen = Job::MakeKeyU(32, 126, StringItem::MakeInternedU("Add String Character"));
  browser_->MRunJobI(chosen);
  EXPECT_FALSE(chosen->pending());
  EXPECT_EQ(Search(), "A");
  EXPECT_EQ(Index(), 0);
  // The chosen command searched for "A": one trail entry from the reset plus one for the added
  // character.
  EXPECT_EQ(TrailLength(), 2);
}

}  // namespace list_browser_test
