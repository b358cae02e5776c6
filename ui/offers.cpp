// The offer side of Pane: commands taken by a key, or recorded for a menu, and
// the groups that become submenus.
#include "core/string_item.h"
#include "ui/pane.h"

namespace {

bool Offerable(const Job* job) {
  return job->pending() && (job->kind() == JobKind::kKey || job->kind() == JobKind::kMenuListing);
}

// The first index whose command is not before c; *known is set when that
// command compares equal to c. Known commands stay in job order, so this is a
// binary search.
std::int32_t FindCommandI(List* known, Job* c, bool* found) {
  std::int32_t lo = 0;
  std::int32_t hi = known->count();
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (Job::OrderI(c, known->ElementAtP(mid)) > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  *found = lo < known->count() && Job::OrderI(c, known->ElementAtP(lo)) == 0;
  return lo;
}

int GroupNumberI(const Job* job) {
  const Job* group = job->enclosing_group();
  return group != nullptr ? group->number() : 0;
}

// Whether a job with keys lies inside low..high (16-bit, as key codes wrap).
bool InsideI(const Job* job, int low, int high) {
  return static_cast<std::int16_t>(job->low() - static_cast<std::int16_t>(low)) >= 0 &&
         static_cast<std::int16_t>(job->high() - static_cast<std::int16_t>(high)) <= 0;
}

}  // namespace

int Pane::MOfferI(int key, const char* label) {
  if (!Offerable(job_.get())) return 0;
  // The common case costs no label: a pressed key that is not this one.
  if (job_->kind() == JobKind::kKey && job_->low() != Job::kNoKey &&
      !InsideI(job_.get(), key, key)) {
    return 0;
  }
  Ref<HashItem> item;
  if (label != nullptr) item = StringItem::MakeInternedU(label);
  return MOfferRangeI(key, key, std::move(item));
}

int Pane::MOfferLabelI(int key, Ref<HashItem> label) {
  return MOfferRangeI(key, key, std::move(label));
}

int Pane::MOfferRangeI(int low, int high, Ref<HashItem> label) {
  if (!Offerable(job_.get())) return 0;
  Job* job = job_.get();
  if (job->kind() == JobKind::kKey) {
    // A job with keys is decided by its range alone; only a command without a
    // key needs the label to compare.
    bool taken;
    if (job->low() != Job::kNoKey) {
      taken = InsideI(job, low, high);
    } else {
      Ref<Job> c = Job::MakeKeyU(low, high, std::move(label));
      taken = Job::OrderI(job, c.get()) == 0;
    }
    if (!taken) return 0;
    const int result = job->low() == job->high() ? job->low() : -1;
    job_ = Job::WithStateU(std::move(job_), Job::kConsumed);
    // A result of 0 would read as "not taken"; no command has key 0.
    return result != 0 ? result : -1;
  }
  Ref<Job> c = Job::MakeKeyU(low, high, std::move(label));
  bool found;
  const std::int32_t at = FindCommandI(job->known_commands(), c.get(), &found);
  if (!found) {
    job->SetKnownCommandsV(List::InsertAtU(c, ShareRef(job->known_commands()), at));
    if (GroupNumberI(job) == job->wanted_group()) {
      job->SetEntriesV(List::AppendU(ShareRef(job->entries()), c));
    }
  }
  return 0;
}

int Pane::MGroupI(const char* label, std::uintptr_t identity) {
  Job* job = job_.get();
  Job* group = job->enclosing_group();
  if (group != nullptr && group->identity() == identity) {
    Ref<Job> closed = ShareRef(group);
    Job* outer = closed->enclosing_group();
    job_ = Job::WithEnclosingGroupU(std::move(job_), ShareRef(outer));
    job = job_.get();
    if (job->kind() == JobKind::kMenuListing && job->wanted_group() == GroupNumberI(job) &&
        job->known_commands()->count() > closed->known_commands()->count()) {
      job->SetEntriesV(List::AppendU(ShareRef(job->entries()), closed));
    }
    return 0;
  }
  const int number = job->NextGroupNumberI();
  Ref<HashItem> name;
  if (label != nullptr) name = StringItem::MakeInternedU(label);
  Ref<Job> opened = Job::MakeGroupU(number, std::move(name), identity, ShareRef(group),
                                    ShareRef(job->known_commands()));
  job_ = Job::WithEnclosingGroupU(std::move(job_), std::move(opened));
  return 1;
}

OfferGroup::OfferGroup(Pane& pane, const char* label) : pane_(pane) {
  // Never 0, and never reused while the program runs.
  static std::uintptr_t last_identity = 0;
  identity_ = ++last_identity;
  pane_.MGroupI(label, identity_);
}

OfferGroup::~OfferGroup() {
  const Job* group = pane_.job()->enclosing_group();
  if (group != nullptr && group->identity() == identity_) pane_.MGroupI(nullptr, identity_);
}
