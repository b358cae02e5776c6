#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/item.h"
#include "core/list.h"
#include "core/ref.h"
#include "ui/rect.h"

// What a job asks of the pane that handles it.
enum class JobKind : std::int16_t {
  kDisplay = 0,      // paint a region
  kKey = 1,          // a key was pressed, or a command was chosen
  kMenuListing = 4,  // record the commands you offer
  kGroup = 5,        // a group of commands: a submenu entry
};

// A message to a pane: paint this region, this key was pressed, list your
// commands. Jobs are values: a change of state, follow-up, enclosing group or
// known commands makes a copy (the With... operations). Only the region of a
// display job being painted and the known commands, entries and group counter of
// the job a pane is handling change in place.
class Job final : public HashItem {
 public:
  static constexpr std::int16_t kPending = 0;
  static constexpr std::int16_t kConsumed = -1;
  static constexpr std::int16_t kNoKey = -1;

  // --- Making ---
  // A pressed key: low = high = key, empty name, pending.
  static NonnullRef<Job> MakeKeyU(std::uint16_t key);
  // A command's key range and label (a string item or a List of them; null is
  // the empty label). kNoKey in both ends: chosen by its label.
  static NonnullRef<Job> MakeKeyU(int low, int high, Ref<HashItem> label);
  // "Boxed Job": repaint a whole pane or an area of a parent.
  static NonnullRef<Job> MakeBoxedU(Ref<List> region);
  // "Display": the part of an outer display job handed to a child.
  static NonnullRef<Job> MakeDisplayU(Ref<List> region, Ref<Job> outer);
  // "HELP": collects the commands of the wanted group (0: outside every group).
  static NonnullRef<Job> MakeMenuListingU(int wanted_group);
  // Null label and known commands stand for empty lists.
  static NonnullRef<Job> MakeGroupU(int number, Ref<HashItem> label, std::uintptr_t identity,
                                    Ref<Job> enclosing, Ref<List> known_commands);

  // Copies of a job (never null) with one field replaced.
  static NonnullRef<Job> WithStateU(Ref<Job> job, int state);
  static NonnullRef<Job> WithFollowUpU(Ref<Job> job, Ref<Job> follow_up);
  static NonnullRef<Job> WithEnclosingGroupU(Ref<Job> job, Ref<Job> group);
  static NonnullRef<Job> WithKnownCommandsU(Ref<Job> job, Ref<List> known_commands);

  OrderFn MGetOrderPFI() override;
  // "<" key name "> " for a single key, then the name's elements joined by ": ";
  // "..." after a group; "Unprintable JobKind " and the number for other kinds.
  void MOutToV(std::ostream* out) override;

  static int OrderI(Item* a, Item* b);

  JobKind kind() const { return kind_; }
  int state() const { return state_; }
  bool pending() const { return state_ == kPending; }
  List* known_commands() const { return known_commands_.get(); }
  List* name() const { return name_.get(); }
  Job* follow_up() const { return follow_up_.get(); }
  int group_counter() const { return group_counter_; }
  Job* enclosing_group() const { return enclosing_group_.get(); }
  // Display jobs: the part still to be painted, changed in place by the drawing
  // primitives; and the parent's job while a child paints a part of it.
  Ref<List>& region() { return region_; }
  Job* outer() const { return outer_.get(); }
  // Key jobs: the key range; kNoKey when the command has no key.
  int low() const { return low_; }
  int high() const { return high_; }
  // Menu-listing jobs.
  List* entries() const { return entries_.get(); }
  int wanted_group() const { return wanted_group_; }
  // Group jobs.
  int number() const { return number_; }
  std::uintptr_t identity() const { return identity_; }

  // In-place changes of the job being handled.
  void SetKnownCommandsV(Ref<List> list) { known_commands_ = std::move(list); }
  void SetEntriesV(Ref<List> list) { entries_ = std::move(list); }
  int NextGroupNumberI() { return ++group_counter_; }
  void SetStateV(int state) { state_ = static_cast<std::int16_t>(state); }

 protected:
  // A copy of every field, with a reference added to each counted one.
  Item* CloneRawV() override;

 private:
  explicit Job(JobKind kind);

  JobKind kind_;
  std::int16_t state_ = kPending;
  Ref<List> known_commands_;
  Ref<List> name_;
  Ref<Job> follow_up_;
  std::int16_t group_counter_ = 0;
  Ref<Job> enclosing_group_;
  Ref<List> region_;
  Ref<Job> outer_;
  std::int16_t low_ = 0;
  std::int16_t high_ = 0;
  Ref<List> entries_;
  std::int16_t wanted_group_ = 0;
  std::int16_t number_ = 0;
  std::uintptr_t identity_ = 0;
};

// Narrows a display job to a child's rectangle (in the job's coordinates): the
// part of its region inside goes to a new "Display" job whose outer job is the
// old one, which keeps the rest. 0 when nothing of the region lies inside; other
// kinds pass unchanged.
int ClipToChildI(Ref<Job>& job, const Bounds& rect);

// Undoes ClipToChildI after the child: what the child left unpainted goes back
// to the outer job, which takes the inner job's state and replaces it.
void RestoreAfterChildV(Ref<Job>& job);
