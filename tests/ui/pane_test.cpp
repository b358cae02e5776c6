/*
 * Tests Pane drawing and layout on the test console. The first pane made brings up a screen pane,
 * which is the parent of every pane made with a null parent, and destroying the last one stops the
 * screen. Panes paint through display jobs that carry a region list of cells not yet painted;
 * MFillV, MPutTextV and MScrollV write only inside that region and take out what they write.
 * Showing the screen pane hands the region from front to back, so each cell is written once.
 * Activation, popup anchors, size fitting and cursor requests are checked against the shared
 * Screen() state.
 */
#include "ui/pane.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/container_pane.h"
#include "ui_test_support.h"

namespace pane_test {

using PaneTest = ScreenTest;

TEST_F(PaneTest, FirstPaneStartsTheScreenAndLastOneStopsIt) {
  EXPECT_FALSE(console_.Started());
  auto* pane = new TestPane(nullptr, 'x');
  EXPECT_TRUE(console_.Started());
  ASSERT_NE(ScreenPaneP(), nullptr);
  EXPECT_EQ(ScreenPaneP()->bounds(), Bounds::Of(0, 0, 79, 24));
  // Two live panes: the screen pane made for the first pane, and the pane itself.
  EXPECT_EQ(Screen().live_panes, 2);
  EXPECT_EQ(console_.AttrAt(40, 12), 0x70);  // cleared in the default pair
  EXPECT_EQ(pane->parent(), ScreenPaneP());
  EXPECT_TRUE(pane->active());
  EXPECT_EQ(pane->job(), Screen().idle_job.get());
  EXPECT_EQ(pane->job()->state(), Job::kConsumed);
  EXPECT_EQ(pane->job()->low(), 0);
  EXPECT_NE(Screen().spare, nullptr);
  delete pane;
  EXPECT_EQ(ScreenPaneP(), nullptr);
  EXPECT_EQ(Screen().live_panes, 0);
  EXPECT_FALSE(console_.Started());
}

TEST_F(PaneTest, PaneNeverPlacedIsNotShown) {
  auto pane = std::make_unique<TestPane>(nullptr, 'x');
  EXPECT_EQ(pane->bounds(), Bounds());
  EXPECT_EQ(pane->size(), XY(0, 0));
  pane->MShowV();
  ScreenPaneP()->MShowV();
  EXPECT_EQ(pane->paints, 0);
  EXPECT_EQ(console_.CharAt(0, 0), ' ');
}

TEST_F(PaneTest, FillRepeatsThePatternFromEachPiece) {
  auto pane = std::make_unique<TestPane>(nullptr, ' ');
  pane->MSetRectV(10, 5, 19, 9);
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 9, 4));
  pane->MSetColourV(ColourPair{14, 1});
  console_.ResetCounts();
  // The region is in pane coordinates and the pane starts at 10,5, so 1..3 by 1..2 lands on screen
  // columns 11 to 13, rows 6 and 7; the pattern runs on across rows, giving aba and then bab.
  pane->MFillV(Bounds::Of(1, 1, 3, 2), "ab", region);
  EXPECT_EQ(console_.WriteCalls(), 1);  // one block, not cell by cell
  EXPECT_EQ(Row(6, 11, 3), "aba");
  EXPECT_EQ(Row(7, 11, 3), "bab");
  // The attribute has the background in the high nibble and the foreground in the low one, so
  // ColourPair{14, 1} gives 0x1E.
  EXPECT_EQ(console_.AttrAt(11, 6), 0x1E);
  // The filled cells left the region; the rest is still there.
  EXPECT_FALSE(RegionContains(region.get(), 2, 2));
  EXPECT_TRUE(RegionContains(region.get(), 0, 0));

  // Only what is still in the region is written; each piece starts the pattern.
  console_.ResetCounts();
  // Within 0..4 by 0..2 the region now holds row 0 across, plus columns 0 and 4 on rows 1 and 2;
  // that makes three pieces, each restarting "123", so the top row reads 12312.
  pane->MFillV(Bounds::Of(0, 0, 4, 2), "123", region);
  EXPECT_EQ(console_.WriteCalls(), 3);  // one per piece
  EXPECT_EQ(Row(5, 10, 5), "12312");
  EXPECT_EQ(Row(6, 10, 5), "1aba1");  // the pieces left and right, 1 × 2 cells each
  EXPECT_EQ(Row(7, 10, 5), "2bab2");
}

TEST_F(PaneTest, NullPatternShowsItself) {
  auto pane = std::make_unique<TestPane>(nullptr, ' ');
  pane->MSetRectV(0, 0, 79, 24);
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 79, 24));
  pane->MFillV(Bounds::Of(0, 0, 15, 0), nullptr, region);
  // A null pattern is written as "NULL STRING!" repeated, here 12 letters and then the first 4
  // again; an empty pattern is treated the same way.
  EXPECT_EQ(Row(0, 0, 16), "NULL STRING!NULL");
  pane->MFillV(Bounds::Of(0, 1, 3, 1), "", region);
  EXPECT_EQ(Row(1, 0, 4), "NULL");
}

TEST_F(PaneTest, PutTextWritesOnlyInsideTheRegion) {
  auto pane = std::make_unique<TestPane>(nullptr, ' ');
  pane->MSetRectV(5, 2, 30, 4);
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 25, 2));
  Ref<List> hole = ClipRegion(region, Bounds::Of(3, 1, 4, 1));  // painted already
  // At 1,1 the 11 bytes cover pane columns 1 to 11, screen columns 6 to 16 on row 3; columns 3 and
  // 4 were clipped out of the region, so both l's are skipped and those cells keep their blanks.
  pane->MPutTextV("Hello\x01World", 11, region, 1, 1);
  EXPECT_EQ(Row(3, 5, 13), " He  o\x01World ");  // control bytes go out as they are
  EXPECT_FALSE(RegionContains(region.get(), 1, 1));
  EXPECT_TRUE(RegionContains(region.get(), 12, 1));
}

TEST_F(PaneTest, DrawingOffTheScreenIsCut) {
  auto pane = std::make_unique<TestPane>(nullptr, ' ');
  pane->MSetRectV(75, 23, 90, 30);
  pane->MShowV();
  EXPECT_EQ(Row(24, 75, 5), "     ");
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 15, 7));
  // Each pane row is 16 cells and the pattern is 17, so row 1 starts at its 17th letter, q, though
  // only columns 75 to 79 reach the screen.
  pane->MFillV(Bounds::Of(0, 0, 15, 7), "abcdefghijklmnopq", region);
  EXPECT_EQ(Row(23, 75, 5), "abcde");
  EXPECT_EQ(Row(24, 75, 5), "qabcd");  // the pattern runs on past the screen's edge
}

TEST_F(PaneTest, ShowPaintsFrontToBackOncePerCell) {
  auto back = std::make_unique<TestPane>(nullptr, 'b', ColourPair{0, 3});
  back->MSetRectV(0, 0, 39, 9);
  auto front = std::make_unique<TestPane>(nullptr, 'f', ColourPair{15, 1});
  front->MSetRectV(10, 2, 19, 5);
  EXPECT_TRUE(front->active());
  EXPECT_FALSE(back->active());
  counting_.ResetCounts();
  ScreenPaneP()->MShowV();
  // No cell was written twice even though the panes overlap.
  EXPECT_EQ(counting_.MostWrites(), 1);
  EXPECT_EQ(Row(2, 8, 14), "bbffffffffffbb");
  // 0x1F comes from the front's {15, 1}, and 0x30 from the back's {0, 3}.
  EXPECT_EQ(console_.AttrAt(10, 2), 0x1F);
  EXPECT_EQ(console_.AttrAt(9, 2), 0x30);
  EXPECT_EQ(Row(10, 0, 3), "   ");  // the screen pane paints nothing of its own
  // The back pane got what the front one left, in its own coordinates.
  ASSERT_EQ(front->regions.size(), 1u);
  EXPECT_EQ(front->regions[0], (std::vector<Bounds>{Bounds::Of(0, 0, 9, 3)}));
}

TEST_F(PaneTest, HideHasTheParentRepaintTheCoveredArea) {
  auto back = std::make_unique<TestPane>(nullptr, 'b');
  back->MSetRectV(0, 0, 39, 9);
  back->MShowV();
  auto front = std::make_unique<TestPane>(nullptr, 'f');
  front->MSetRectV(10, 2, 19, 5);
  front->MShowV();
  EXPECT_EQ(Row(3, 10, 10), "ffffffffff");
  int back_paints = back->paints;
  front->MHideV();
  EXPECT_FALSE(front->visible());
  // Because back sits at 0,0, its own coordinates match the screen's, so it is handed exactly the
  // rectangle front covered, 10,2 to 19,5.
  EXPECT_EQ(Row(3, 10, 10), "bbbbbbbbbb");
  EXPECT_EQ(back->paints, back_paints + 1);
  ASSERT_FALSE(back->regions.empty());
  EXPECT_EQ(back->regions.back(), (std::vector<Bounds>{Bounds::Of(10, 2, 19, 5)}));
  // A hidden pane gets no display job.
  int front_paints = front->paints;
  ScreenPaneP()->MShowV();
  EXPECT_EQ(front->paints, front_paints);
}

TEST_F(PaneTest, RemovingTheFrontPaneReactivatesTheOneBehind) {
  auto back = std::make_unique<TestPane>(nullptr, 'b');
  back->MSetRectV(0, 0, 39, 9);
  back->MShowV();
  auto* front = new TestPane(nullptr, 'f');
  EXPECT_FALSE(back->active());
  int paints = back->paints;
  delete front;
  EXPECT_TRUE(back->active());
  EXPECT_EQ(back->paints, paints + 1);  // refreshed in its active colours
  EXPECT_EQ(ScreenPaneP()->FrontChildP(), back.get());
}

TEST_F(PaneTest, ContainerDestroysItsChildrenAndForgetsOnesDestroyedFirst) {
  auto* window = new TestPane(nullptr, 'w');
  auto* a = new TestPane(window, 'a');
  auto* b = new TestPane(window, 'b');
  window->MAddChildV(a);
  window->MAddChildV(b);
  EXPECT_EQ(window->FrontChildP(), b);
  EXPECT_TRUE(b->active());
  EXPECT_FALSE(a->active());
  // Four live panes: the screen pane, the window and its two children; the child added last is at
  // the front and is the active one.
  EXPECT_EQ(Screen().live_panes, 4);
  delete a;  // out of the window's list, not left dangling there
  EXPECT_EQ(window->children()->count(), 1);
  delete window;  // destroys b, and the screen goes down
  EXPECT_EQ(Screen().live_panes, 0);
}

TEST_F(PaneTest, ChildrenPaintInTheirOwnCoordinatesInsideTheParent) {
  auto window = std::make_unique<TestPane>(nullptr, 'w');
  window->MSetRectV(20, 5, 59, 14);
  auto* child = new TestPane(window.get(), 'c');
  window->MAddChildV(child);
  child->MSetRectV(2, 1, 5, 2);
  int x, y;
  child->AbsoluteOriginV(x, y);
  // Child origin = window origin + child offset: 20 + 2 = 22, 5 + 1 = 6.
  EXPECT_EQ(x, 22);
  EXPECT_EQ(y, 6);
  window->MShowV();
  EXPECT_EQ(Row(6, 20, 8), "wwccccww");
  // On row 6 the window keeps columns 20, 21, 26 and 27 around the child's 22 to 25, while the
  // child's region is its own 4 by 2 area from 0,0.
  EXPECT_EQ(child->regions.back(), (std::vector<Bounds>{Bounds::Of(0, 0, 3, 1)}));
  // A child of size 0 gets no display job.
  auto* empty = new TestPane(window.get(), 'e');
  window->MAddChildV(empty);
  // An x2 of -1 below an x1 of 0 makes the width 0.
  empty->MSetRectV(0, 0, -1, 3);
  window->MShowV();
  EXPECT_EQ(empty->paints, 0);
}

TEST_F(PaneTest, RefitRepaintsTheOldAndTheNewPlace) {
  auto back = std::make_unique<TestPane>(nullptr, 'b');
  back->MSetRectV(0, 0, 79, 24);
  back->MShowV();
  auto popup = std::make_unique<TestPane>(nullptr, 'p');
  popup->best_size = [](size_t, XY) { return XY(4, 2); };
  popup->MFitV();
  popup->MShowV();
  EXPECT_EQ(popup->bounds(), Bounds::Of(0, 1, 3, 2));
  Screen().anchor = Bounds::Of(10, 10, 12, 10);
  popup->best_size = [](size_t, XY) { return XY(6, 3); };
  // A pane takes the anchor when it is made; give it a new one the same way.
  auto moved = std::make_unique<TestPane>(nullptr, 'm');
  moved->best_size = popup->best_size;
  moved->MRefitV();
  // 6 by 3 below anchor row 10, starting at its left column 10: columns 10 to 15, rows 11 to 13.
  EXPECT_EQ(moved->bounds(), Bounds::Of(10, 11, 15, 13));
  EXPECT_EQ(Row(11, 10, 6), "mmmmmm");
  popup->MHideV();
  // Hiding the popup hands its old place, 0,1 to 3,2, back to the 'b' pane.
  EXPECT_EQ(Row(1, 0, 4), "bbbb");
}

struct PlaceCase {
  Bounds anchor;
  int w, h;
  Bounds expected;
};

TEST_F(PaneTest, PlacesPopupsNextToTheAnchor) {
  // Below the anchor if it fits, else above: under row 20, 10 rows would run to row 30, so it
  // takes rows 10 to 19. When neither side holds 24 rows, it meets the screen edge on the side
  // with more room and covers the anchor row: 1..24 for anchor row 3, 0..23 for row 21. Too wide
  // to start at 70, it is moved left to end at column 79.
  const PlaceCase cases[] = {
      {Bounds::Of(0, 5, 10, 5), 20, 10, Bounds::Of(0, 6, 19, 15)},     // below
      {Bounds::Of(0, 20, 10, 20), 20, 10, Bounds::Of(0, 10, 19, 19)},  // above
      {Bounds::Of(0, 3, 10, 3), 20, 24, Bounds::Of(0, 1, 19, 24)},     // bottom edge
      {Bounds::Of(0, 21, 10, 21), 20, 24, Bounds::Of(0, 0, 19, 23)},   // top edge
      {Bounds::Of(70, 5, 75, 5), 30, 2, Bounds::Of(50, 6, 79, 7)},     // right edge
      {Bounds::Of(50, 5, 75, 5), 30, 2, Bounds::Of(50, 6, 79, 7)},     // just fits
      {Bounds::Of(0, 0, 0, 0), 80, 25, Bounds::Of(0, 0, 79, 24)},
  };
  for (const PlaceCase& c : cases) {
    auto anchor_owner = std::make_unique<TestPane>(nullptr, 'a');  // keeps the screen up
    Screen().anchor = c.anchor;
    auto popup = std::make_unique<TestPane>(nullptr, 'p');
    XY size = XY(c.w, c.h);
    popup->MPlaceAtAnchorV(size);
    EXPECT_EQ(popup->bounds(), c.expected) << c.anchor << " " << c.w << "x" << c.h;
    popup.reset();
    EXPECT_EQ(Screen().anchor, c.anchor);  // given back when the popup goes
  }
}

TEST_F(PaneTest, WidthSearchForLongFlatContent) {
  auto popup = std::make_unique<TestPane>(nullptr, 'p');
  // For n 0 it answers the full width, 80 by 5; for later n it takes the offered width and needs
  // 11 rows.
  popup->best_size = [](size_t n, XY maximum) { return n == 0 ? XY(80, 5) : XY(maximum.x(), 11); };
  popup->MFitV();
  ASSERT_EQ(popup->maxima.size(), 2u);
  EXPECT_EQ(popup->maxima[0].x(), 80);
  EXPECT_EQ(popup->maxima[0].y(), 25);
  // F = 400 × 80 / 25 = 1280; probes 48, 31, 39, 35, 37, 36.
  EXPECT_EQ(popup->maxima[1].x(), 36);
  EXPECT_EQ(popup->maxima[1].y(), 25);
  EXPECT_EQ(popup->size().x(), 36);

  auto full = std::make_unique<TestPane>(nullptr, 'q');
  full->best_size = [](size_t, XY) { return XY(80, 25); };
  // Content of 80 by 25 still gets a second maximum, but the search ends at the full 80 and fills
  // the screen.
  full->MFitV();
  ASSERT_EQ(full->maxima.size(), 2u);
  EXPECT_EQ(full->maxima[1].x(), 80);
  EXPECT_EQ(full->bounds(), Bounds::Of(0, 0, 79, 24));

  auto narrow = std::make_unique<TestPane>(nullptr, 'n');
  narrow->best_size = [](size_t, XY) { return XY(30, 3); };
  narrow->MFitV();
  EXPECT_EQ(narrow->maxima.size(), 1u);  // narrower than the parent: no search
}

TEST_F(PaneTest, ScrollMovesTheBlockAndLeavesTheUncoveredStrip) {
  auto pane = std::make_unique<TestPane>(nullptr, ' ');
  pane->MSetRectV(10, 10, 19, 14);
  Ref<List> fill = RegionOf(Bounds::Of(0, 0, 9, 4));
  for (int y = 0; y < 5; ++y) {
    const char row[2] = {static_cast<char>('0' + y), 0};
    // Row y holds the digit y, so a moved row shows where it came from.
    pane->MFillV(Bounds::Of(0, y, 9, y), row, fill);
  }
  console_.ResetCounts();
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 9, 4));
  // A dy of -2 moves rows 2 to 4 up to rows 0 to 2 in one block move; rows 3 and 4, which nothing
  // moved into, stay in the region to be painted.
  pane->MScrollV(pane->MGetWholeURect(), 0, -2, region);
  EXPECT_EQ(console_.MoveCalls(), 1);
  EXPECT_EQ(Row(10, 10, 10), "2222222222");
  EXPECT_EQ(Row(12, 10, 10), "4444444444");
  EXPECT_EQ(RegionBounds(region.get()), (std::vector<Bounds>{Bounds::Of(0, 3, 9, 4)}));

  // Sideways, within an area: only the area's columns move.
  Ref<List> mark = RegionOf(Bounds::Of(0, 0, 9, 0));
  pane->MPutTextV("abcdefghij", 10, mark, 0, 0);
  Ref<List> sideways = RegionOf(Bounds::Of(0, 0, 9, 4));
  // Only columns 0 to 5 of row 0 move 2 to the right: abcd lands on columns 2 to 5 over ef, while
  // columns 0 and 1 keep ab and stay in the region as the uncovered strip; column 6 and row 1 lie
  // outside the area.
  pane->MScrollV(Bounds::Of(0, 0, 5, 0), 2, 0, sideways);
  EXPECT_EQ(Row(10, 10, 10), "ababcdghij");
  EXPECT_FALSE(RegionContains(sideways.get(), 2, 0));
  EXPECT_FALSE(RegionContains(sideways.get(), 5, 0));
  EXPECT_TRUE(RegionContains(sideways.get(), 1, 0));
  EXPECT_TRUE(RegionContains(sideways.get(), 6, 0));
  EXPECT_TRUE(RegionContains(sideways.get(), 3, 1));
}

TEST_F(PaneTest, CursorRequestsGoUpToTheScreen) {
  auto window = std::make_unique<TestPane>(nullptr, 'w');
  window->MSetRectV(10, 5, 49, 14);
  auto* field = new TestPane(window.get(), 'f');
  window->MAddChildV(field);
  field->MSetRectV(3, 2, 20, 2);
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 17, 0));
  field->MSetCursorV(4, 0, CursorShape::kUnderline, region.get());
  // Cursor = window 10,5 + field 3,2 + 4,0, which is 17,7 on the screen.
  EXPECT_EQ(Screen().cursor_x, 17);
  EXPECT_EQ(Screen().cursor_y, 7);
  EXPECT_EQ(Screen().cursor_shape, CursorShape::kUnderline);

  Screen().cursor_shape = CursorShape::kNone;
  // Column 30 lies outside the field's region, so the request is dropped and the shape stays
  // kNone.
  field->MSetCursorV(30, 0, CursorShape::kBlock, region.get());  // outside the region
  EXPECT_EQ(Screen().cursor_shape, CursorShape::kNone);
  auto other = std::make_unique<TestPane>(nullptr, 'o');  // the window is behind now
  field->MSetCursorV(4, 0, CursorShape::kBlock, region.get());
  EXPECT_EQ(Screen().cursor_shape, CursorShape::kNone);
}

TEST_F(PaneTest, AnchorIsSetOnlyWhileAnActivePaneHandlesAKey) {
  auto window = std::make_unique<TestPane>(nullptr, 'w');
  window->MSetRectV(10, 5, 49, 14);
  const Bounds line = Bounds::Of(0, 3, 39, 3);
  Screen().anchor = Bounds::Of(0, 0, 0, 0);
  Ref<Job> display = Job::MakeBoxedU(EmptyRegion());
  window->MSetJobV(display.get());
  window->MSetAnchorV(line);
  Ref<Job> menu = Job::MakeMenuListingU(0);
  window->MSetJobV(menu.get());
  window->MSetAnchorV(line);
  // Neither the display job nor the menu listing moves the anchor.
  EXPECT_EQ(Screen().anchor, Bounds::Of(0, 0, 0, 0));
  Ref<Job> key = Job::MakeKeyU('x');
  window->MSetJobV(key.get());
  window->MSetAnchorV(line);
  EXPECT_EQ(Screen().anchor, Bounds::Of(10, 8, 49, 8));
  window->MSetAnchorV();
  EXPECT_EQ(Screen().anchor, Bounds::Of(10, 5, 49, 14));
  auto front = std::make_unique<TestPane>(nullptr, 'f');  // the window is inactive now
  window->MSetAnchorV(line);
  EXPECT_EQ(Screen().anchor, Bounds::Of(10, 5, 49, 14));
}

TEST_F(PaneTest, BackgroundAndRepaintOfTheWholeScreen) {
  auto window = std::make_unique<TestPane>(nullptr, '.', ColourPair{0, 2});
  window->MFillParentV();
  EXPECT_EQ(window->bounds(), Bounds::Of(0, 0, 79, 24));
  window->MShowV();
  console_.Clear(0x4F);
  // console_.Clear(0x4F) spoiled every cell, and the repaint rewrites the whole screen; 0x20 is
  // the window's {0, 2}.
  window->MRepaintScreenV();
  EXPECT_EQ(Row(24), std::string(80, '.'));
  EXPECT_EQ(console_.AttrAt(79, 24), 0x20);
}

TEST_F(PaneTest, PaintBackgroundFillsWhatIsLeft) {
  struct Blank : Pane {
    Blank() : Pane(nullptr) { SetColourPairV(ColourPair{0, 3}); }
    int MHandleJobI() override {
      MSetColourV(ColourPair{15, 1});
      // Hi takes cells 0,0 and 1,0 out of the region in {15, 1}; MPaintBackgroundV then fills what
      // is left with the pair set at construction, {0, 3}, which is 0x30.
      MPutTextV("Hi", 2, job()->region(), 0, 0);
      MPaintBackgroundV();
      return 0;
    }
  };
  auto pane = std::make_unique<Blank>();
  pane->MSetRectV(0, 0, 4, 1);
  pane->MShowV();
  EXPECT_EQ(Row(0, 0, 6), "Hi    ");
  EXPECT_EQ(console_.AttrAt(0, 0), 0x1F);
  EXPECT_EQ(console_.AttrAt(2, 0), 0x30);
  EXPECT_EQ(console_.AttrAt(4, 1), 0x30);
  EXPECT_EQ(console_.AttrAt(5, 1), 0x70);  // outside the pane
}

}  // namespace pane_test
