#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/list.h"
#include "core/ref.h"
#include "platform/console.h"
#include "ui/job.h"
#include "ui/rect.h"
#include "ui/screen.h"
#include "ui/xy.h"

// A rectangular area of the screen: every window, box, line, list and dialog is
// built from panes. Panes form a tree under the screen pane. A pane draws only
// when it handles a display job, only inside the job's region, and removes from
// the region every cell it paints, so that what is left goes to the panes behind
// it; painting runs front to back and writes each cell once.
//
// A pane is made with new (count 0) and destroyed with delete; a container
// destroys its children. A top-level pane (made without a parent) goes to the
// front of the screen and becomes the active pane.
class Pane : public HashItem {
 public:
  enum class Visibility : std::int16_t { kHidden = 1, kVisible = 2 };

  explicit Pane(Pane* parent);
  ~Pane() override;

  // --- The pane protocol, in this order ---
  // Stores the flag when it changes; a visible pane then refreshes.
  virtual void MSetActiveV(int flag);
  // Repaints the pane (MShowV).
  virtual void MRefreshV();
  // Places the pane in its parent's coordinates; nothing is redrawn.
  virtual void MSetRectV(int x1, int y1, int x2, int y2);
  // Sizes the pane within its parent and places it at the anchor.
  virtual void MFitV();
  // The size the pane would like within [minimum, maximum].
  virtual XY MBestInRangeSizeUXY(XY minimum, XY maximum);
  // Handles the pane's current job; 0 goes on, anything else ends the loop.
  virtual int MHandleJobI();
  // Fits, shows, runs a self-contained modal loop and hides the pane.
  virtual int MRunI();

  // --- Place and state ---
  Bounds bounds() const { return rect_; }
  XY size() const { return size_; }
  int width() const { return size_.x(); }
  int height() const { return size_.y(); }
  Pane* parent() const { return parent_; }
  bool visible() const { return visibility_ == Visibility::kVisible; }
  int active() const { return active_; }
  // Active, with every ancestor active too.
  int MIsActiveI() const;
  // The screen position of the pane's (0, 0).
  void AbsoluteOriginV(int& x, int& y) const;
  // (0, 0, width - 1, height - 1).
  Bounds MGetWholeURect() const;
  // Covers the whole parent (the main window covers the screen this way).
  void MFillParentV();
  // Whether the pane was last placed next to its anchor (a popup), not over its whole
  // parent: a popup the screen once shrank to its own size is still a popup.
  bool placed_at_anchor() const { return placed_at_anchor_; }

  // --- Colour ---
  ColourPair colour() const { return colour_; }
  void SetColourPairV(ColourPair pair) { colour_ = pair; }
  // Makes the pair the colour the drawing primitives write with.
  void MSetColourV(ColourPair pair);

  // --- Drawing: only while handling a display job; the region is the job's,
  // reduced by every cell written ---
  // Fills the rectangle with the pattern repeated from the top-left cell of each
  // piece; a null or empty pattern shows "NULL STRING!".
  void MFillV(Bounds rect, const char* pattern, Ref<List>& region);
  void MFillCharV(Bounds rect, char ch, Ref<List>& region);
  void MPutCharV(char ch, int x, int y, Ref<List>& region);
  // Writes the length bytes of text on row y from column x as the screen shows text
  // (platform/screen_text.h); returns the cells it took.
  int MPutTextV(const char* text, int length, Ref<List>& region, int x, int y);
  // Writes count cells on row y from column x, in the current colour.
  void MPutCellsV(const Cell* cells, int count, Ref<List>& region, int x, int y);
  // Moves what the screen shows in the area by (dx, dy) where both cells are in
  // the region, and removes the cells filled so from the region: what stays is
  // the uncovered strip, for the caller to paint.
  void MScrollV(Bounds area, int dx, int dy, Ref<List>& region);
  // Asks for the text cursor at (x, y) with the shape (0 none, 1 underline, 2
  // block); an inactive pane, or a cell outside the region, gets none.
  void MSetCursorV(int x, int y, CursorShape shape, const List* region);
  // For a display job: blanks in the pane's colour over the rest of the region.
  void MPaintBackgroundV();
  // Writes count cells at (x, y) in the current colour, without a region: for
  // callers that clipped already.
  void WriteCellsV(const Cell* cells, int count, int x, int y);

  // --- Showing ---
  // Paints the whole pane over whatever is on the screen; a pane never placed
  // stays away.
  void MShowV();
  // The parent repaints what the pane covered.
  void MHideV();
  // Fits the pane again and has the parent repaint the old and new places.
  void MRefitV();
  // While a key job is handled by an active pane: the next popup opens next to
  // the rectangle, or the whole pane.
  void MSetAnchorV(Bounds rect);
  void MSetAnchorV();
  // Places a pane of the size next to the anchor the pane was made with: below
  // it, else above, else against the nearer edge; from its left column, else
  // against the right edge.
  void MPlaceAtAnchorV(XY size);
  // Clears the screen and repaints every visible pane.
  void MRepaintScreenV();

  // --- Jobs ---
  Job* job() const { return job_.get(); }
  // Replaces the current job; null or the same job changes nothing.
  void MSetJobV(Job* job);
  // Hands the current job to MHandleJobI when its kind and state call for it.
  int MDeliverI();
  // Handles the job and gives back the processed one; the current job is saved
  // before and restored after.
  int MRunJobI(Ref<Job>& job);
  // Hands the current job to a child and takes the processed job back: key and
  // menu-listing jobs go to an active child, a display job to a visible child
  // clipped to its rectangle and moved into its coordinates.
  int MPassToI(Pane* child);
  // The modal loop: keys become key jobs for this pane until a handler returns
  // non-zero. Self-contained loops keep follow-ups addressed further out.
  int MLoopI(int self_contained);
  // Delivers the processed job's follow-ups; 3 when one is for a loop further out.
  int MFollowUpI(Ref<Job>& job, int self_contained);

  // --- Offers (ui/offers.cpp): a handler names every command it can carry out
  // now. With a pending key job the first offer whose keys hold the key takes
  // it and the job becomes consumed; with a menu-listing job the command is
  // recorded and nothing is taken. Any other job: 0 at once. ---
  // The key, or -1 when the job held a range or no key (chosen from a menu);
  // 0 when not taken. A null label is the empty one.
  int MOfferI(int key, const char* label);
  // The label is a string item or a List of them.
  int MOfferLabelI(int key, Ref<HashItem> label);
  int MOfferRangeI(int low, int high, Ref<HashItem> label);
  // Opens a group (1) unless the job's enclosing group has this identity, which
  // it closes (0). An OfferGroup calls it as it begins and ends.
  int MGroupI(const char* label, std::uintptr_t identity);

 private:
  friend class ContainerPane;
  friend void StartScreenV();

  // Writes the pane-relative bounds, filled with the pattern, in one block.
  void FillBlockV(const Bounds& piece, const char* pattern, int length);

  Bounds rect_;
  XY size_;
  std::int16_t active_ = 0;
  Ref<Job> job_;
  ColourPair colour_;
  Visibility visibility_ = Visibility::kVisible;
  Pane* parent_ = nullptr;
  Bounds anchor_;
  bool placed_at_anchor_ = false;
};

// A named group of offers, open while the object lives: what a handler offers
// meanwhile forms a submenu. Each group has an identity of its own, so the
// group a handler opened is told apart from those of nested panes' handlers.
class OfferGroup {
 public:
  OfferGroup(Pane& pane, const char* label);
  // Closes the group unless something else closed it already.
  ~OfferGroup();
  OfferGroup(const OfferGroup&) = delete;
  OfferGroup& operator=(const OfferGroup&) = delete;

 private:
  Pane& pane_;
  std::uintptr_t identity_;
};

// What the modal loop shows when dialogs nest too deep: a pane made with the text
// (or null), destroyed once the user has pressed Esc. Null restores the default,
// a notice.
using LoopNoticeFn = Pane* (*)(const char* text);
void SetLoopNoticeV(LoopNoticeFn notice);

// Whether the screen cell lies on the pane.
bool CoversCellI(const Pane* pane, int x, int y);
// A pending mouse press on no cell of the pane: for a popup, a click outside
// it, which closes it as Esc does.
bool PressOutsideI(const Job* job, const Pane* pane);
// Work a window does at idle moments, before its own loop waits for a key (the
// main window follows changes on disk). One owner at a time; a null work clears
// it. Other loops pass over key::kChanged, and the work runs when the owner's
// loop is back.
using IdleWorkFn = void (*)(Pane* owner);
void SetIdleWorkV(Pane* owner, IdleWorkFn work);
// Clears the idle work if the pane owns it.
void ClearIdleWorkV(Pane* owner);

// How many modal loops may nest before every key becomes Esc.
inline constexpr int kMaxLoopDepth = 32;
