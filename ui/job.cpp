/*
 * Builds, copies, orders and prints the Job messages that panes handle. Each Make... factory sets
 * up one kind on a private constructor that starts the known-commands, name and entries lists
 * empty rather than null. The With... helpers clone a job and change one field in the clone, so a
 * job other code still holds never changes under it. OrderI sorts jobs by kind first, then by key
 * range or group label. ClipToChildI and RestoreAfterChildV are a pair. The first wraps a display
 * job in a narrowed inner job that points back at it, and the second joins what is left and the
 * state back into that outer job.
 */
#include "ui/job.h"

#include <ostream>

#include "core/string_item.h"
#include "ui/keys.h"
#include "ui/region.h"

namespace {

// Wraps an interned string in a one-element list, the shape name_ has for every kind, so MOutToV
// walks a fixed name the same way it walks a command's label.
NonnullRef<List> NameU(const char* text) {
  return List::OneU(StringItem::MakeInternedU(text));
}

}  // namespace

// The three lists start empty, so name() and the other list accessors give an empty list rather
// than null unless a caller stores null later.
Job::Job(JobKind kind)
    : kind_(kind),
      known_commands_(List::EmptyU()),
      name_(List::EmptyU()),
      entries_(List::EmptyU()) {}

NonnullRef<Job> Job::MakeKeyU(std::uint16_t key) {
  NonnullRef<Job> job = AdoptNonnullRef(new Job(JobKind::kKey));
  // A code above 0x7FFF turns negative in int16; 0xFFFF would read back as kNoKey.
  job->low_ = job->high_ = static_cast<std::int16_t>(key);
  return job;
}

NonnullRef<Job> Job::MakeKeyU(int low, int high, Ref<HashItem> label) {
  NonnullRef<Job> job = AdoptNonnullRef(new Job(JobKind::kKey));
  job->low_ = static_cast<std::int16_t>(low);
  job->high_ = static_cast<std::int16_t>(high);
  // A null label leaves the empty name list that the constructor made.
  if (label) job->name_ = List::AsListU(std::move(label));
  return job;
}

NonnullRef<Job> Job::MakeBoxedU(Ref<List> region) {
  NonnullRef<Job> job = AdoptNonnullRef(new Job(JobKind::kDisplay));
  job->name_ = NameU("Boxed Job");
  job->region_ = std::move(region);
  return job;
}

NonnullRef<Job> Job::MakeDisplayU(Ref<List> region, Ref<Job> outer) {
  NonnullRef<Job> job = AdoptNonnullRef(new Job(JobKind::kDisplay));
  job->name_ = NameU("Display");
  job->region_ = std::move(region);
  job->outer_ = std::move(outer);
  return job;
}

NonnullRef<Job> Job::MakeMenuListingU(int wanted_group) {
  NonnullRef<Job> job = AdoptNonnullRef(new Job(JobKind::kMenuListing));
  job->name_ = NameU("HELP");
  job->wanted_group_ = static_cast<std::int16_t>(wanted_group);
  return job;
}

NonnullRef<Job> Job::MakeGroupU(int number, Ref<HashItem> label, std::uintptr_t identity,
                                Ref<Job> enclosing, Ref<List> known_commands) {
  NonnullRef<Job> job = AdoptNonnullRef(new Job(JobKind::kGroup));
  job->number_ = static_cast<std::int16_t>(number);
  if (label) job->name_ = List::AsListU(std::move(label));
  job->identity_ = identity;
  job->enclosing_group_ = std::move(enclosing);
  // A null list keeps the constructor's empty list, so known_commands() is not null here.
  if (known_commands) job->known_commands_ = std::move(known_commands);
  return job;
}

// Each Ref is assigned, not deep-copied, so the clone shares the lists and jobs the original
// refers to; replacing a Ref in one leaves the other as it was.
Item* Job::CloneRawV() {
  auto* copy = new Job(kind_);
  copy->state_ = state_;
  copy->known_commands_ = known_commands_;
  copy->name_ = name_;
  copy->follow_up_ = follow_up_;
  copy->group_counter_ = group_counter_;
  copy->enclosing_group_ = enclosing_group_;
  copy->region_ = region_;
  copy->outer_ = outer_;
  copy->low_ = low_;
  copy->high_ = high_;
  copy->entries_ = entries_;
  copy->wanted_group_ = wanted_group_;
  copy->number_ = number_;
  copy->identity_ = identity_;
  return copy;
}

namespace {

// The job must be non-null. The cast relies on the clone of a Job being a Job, which CloneRawV
// makes.
NonnullRef<Job> CopyU(const Ref<Job>& job) {
  return StaticRefCast<Job>(job->MCloneUTool());
}

}  // namespace

NonnullRef<Job> Job::WithStateU(Ref<Job> job, int state) {
  NonnullRef<Job> copy = CopyU(job);
  copy->state_ = static_cast<std::int16_t>(state);
  return copy;
}

NonnullRef<Job> Job::WithFollowUpU(Ref<Job> job, Ref<Job> follow_up) {
  NonnullRef<Job> copy = CopyU(job);
  copy->follow_up_ = std::move(follow_up);
  return copy;
}

NonnullRef<Job> Job::WithEnclosingGroupU(Ref<Job> job, Ref<Job> group) {
  NonnullRef<Job> copy = CopyU(job);
  copy->enclosing_group_ = std::move(group);
  return copy;
}

NonnullRef<Job> Job::WithKnownCommandsU(Ref<Job> job, Ref<List> known_commands) {
  NonnullRef<Job> copy = CopyU(job);
  copy->known_commands_ = std::move(known_commands);
  return copy;
}

OrderFn Job::MGetOrderPFI() {
  return OrderI;
}

// Different kinds compare by their enum values, e.g. key (1) against group (5) gives -4.
int Job::OrderI(Item* a, Item* b) {
  auto* x = static_cast<Job*>(a);
  auto* y = static_cast<Job*>(b);
  if (x->kind_ != y->kind_) return static_cast<int>(x->kind_) - static_cast<int>(y->kind_);
  switch (x->kind_) {
    case JobKind::kKey: {
      // 0 exactly when x's range lies inside y's (16-bit arithmetic, as key
      // codes wrap).
      auto d = static_cast<std::int16_t>(x->low_ - y->low_);
      // Example: x=[10,20], y=[5,30] gives 5, then 20-30=-10, clipped to 0, so x counts as equal.
      // x=[3,20] gives -2, and x=[10,40] gives 10.
      if (d >= 0) {
        d = static_cast<std::int16_t>(x->high_ - y->high_);
        if (d <= 0) d = 0;
      }
      // Commands without a key tie on their range, so their labels decide the order.
      if (d == 0 && x->low_ == kNoKey) return MCompareI(x->name_.get(), y->name_.get());
      return d;
    }
    // Groups order by label, then by number when the labels match.
    case JobKind::kGroup: {
      int c = MCompareI(x->name_.get(), y->name_.get());
      return c != 0 ? c : x->number_ - y->number_;
    }
    // Display and menu-listing jobs of one kind all compare equal.
    default:
      return 0;
  }
}

void Job::MOutToV(std::ostream* out) {
  if (out == nullptr) return;
  switch (kind_) {
    case JobKind::kKey:
      // Only a single key is printed; a range prints just its label. Example: key 'O' with name
      // ("File", "Open") prints "<O> File: Open".
      if (low_ == high_ && low_ != kNoKey) {
        *out << '<' << KeyName(static_cast<std::uint16_t>(low_)) << "> ";
      }
      break;
    case JobKind::kGroup:
      break;
    default:
      *out << "Unprintable JobKind " << static_cast<int>(kind_);
      break;
  }
  ListWalk walk(name_.get());
  bool first = true;
  while (HashItem* element = walk.NextP()) {
    if (!first) *out << ": ";
    first = false;
    element->MOutToV(out);
  }
  if (kind_ == JobKind::kGroup) *out << "...";
}

// Other kinds return 1 unchanged. A return of 0 leaves job pointing at the same display job, and
// MPassToI then skips the child.
int ClipToChildI(Ref<Job>& job, const Bounds& rect) {
  if (job->kind() != JobKind::kDisplay) return 1;
  Ref<List> inside = ClipRegion(job->region(), rect);
  if (inside->empty()) return 0;
  // The old job becomes the outer of the new one, and the caller's Ref now holds the inner job.
  job = Job::MakeDisplayU(std::move(inside), std::move(job));
  return 1;
}

void RestoreAfterChildV(Ref<Job>& job) {
  // Boxed jobs have no outer, so they stay as they are.
  if (job->kind() != JobKind::kDisplay || job->outer() == nullptr) return;
  // A reference of its own keeps the outer alive when the assignment below drops the inner job,
  // which may be the outer's only holder.
  Ref<Job> outer = ShareRef(job->outer());
  // The cells the child left unpainted join the outer's own rest, so they are still to be painted.
  outer->region() = JoinRegions(job->region(), outer->region());
  // The outer takes the child's state, so a child that consumed the job is seen by the pane that
  // passed it.
  outer->SetStateV(job->state());
  job = std::move(outer);
}
