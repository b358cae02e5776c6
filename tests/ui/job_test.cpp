/*
 * Tests `Job` values: ordering by `MCompareI`, printing by `MOutToV`, and the `With*U` copies that
 * change one field and share the rest. The last test clips a display job to a child's bounds with
 * `ClipToChildI` and puts it back with `RestoreAfterChildV`, which must be called in that order on
 * the same `Ref`.
 */
#include "ui/job.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/string_item.h"
#include "ui/region.h"

namespace job_test {

std::string Printed(Job* job) {
  std::ostringstream out;
  job->MOutToV(&out);
  return out.str();
}

Ref<Job> Key(int low, int high, const char* label = nullptr) {
  // Without a label the item stays empty, so the key job has no name.
  Ref<HashItem> item;
  if (label != nullptr) item = StringItem::MakeInternedU(label);
  return Job::MakeKeyU(low, high, std::move(item));
}

Ref<Job> Group(const char* label, int number) {
  return Job::MakeGroupU(number, StringItem::MakeInternedU(label), 0, nullptr, nullptr);
}

int Sign(int n) {
  // Only the sign of `MCompareI` is checked, so its results are reduced to -1, 0 or 1.
  return (n > 0) - (n < 0);
}

struct OrderCase {
  const char* name;
  Ref<Job> a, b;
  int sign;
};

TEST(Job, Order) {
  // A key inside a range compares equal, while a range sorts before a key inside it. Labels decide
  // only when there is no key, and groups compare by label first, then by number. A boxed job
  // sorts before a key, and menu listings are equal whatever their number.
  const OrderCase cases[] = {
      {"a key inside a range", Key(65, 65), Key(32, 126), 0},
      {"a range around a key", Key(32, 126), Key(65, 65), -1},
      {"different keys", Key('a', 'a'), Key('b', 'b'), -1},
      {"the same key", Key(0x4400, 0x4400, "x"), Key(0x4400, 0x4400, "y"), 0},
      {"no key: by label", Key(-1, -1, "Apple"), Key(-1, -1, "Banana"), -1},
      {"no key: same label", Key(-1, -1, "Apple"), Key(-1, -1, "Apple"), 0},
      {"groups by label", Group("A", 2), Group("B", 1), -1},
      {"groups by number", Group("A", 3), Group("A", 1), 1},
      {"kinds", Job::MakeBoxedU(EmptyRegion()), Key(1, 1), -1},
      {"menu listings are equal", Job::MakeMenuListingU(1), Job::MakeMenuListingU(2), 0},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(Sign(MCompareI(c.a.get(), c.b.get())), c.sign) << c.name;
  }
}

TEST(Job, Printing) {
  Ref<List> label = List::ConcatenateU(StringItem::MakeInternedU("Execute->"),
                                       StringItem::MakeInternedU("About"));
  struct PrintCase {
    Ref<Job> job;
    const char* text;
  };
  // A key is printed as its name in angle brackets before its label, while a range prints only its
  // label. A two-item list label is joined with ": ", and a group gets "...". The remaining kinds
  // print "Unprintable JobKind" followed by the kind number and a name.
  const PrintCase cases[] = {
      {Key(0x1E00, 0x1E00, "About this program"), "<Alt-A> About this program"},
      {Key(32, 126, "Add String Character"), "Add String Character"},
      {Key(-1, -1, "Chosen"), "Chosen"},
      {Job::MakeKeyU(13, 13, label), "<Enter> Execute->: About"},
      {Job::MakeKeyU(21), "<Ctrl-U> "},
      {Group("Lists Displayed", 1), "Lists Displayed..."},
      {Job::MakeMenuListingU(0), "Unprintable JobKind 4HELP"},
      {Job::MakeBoxedU(EmptyRegion()), "Unprintable JobKind 0Boxed Job"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(Printed(c.job.get()), c.text);
}

TEST(Job, CopiesChangeOneFieldAndShareTheRest) {
  Ref<Job> original = Key(0x4400, 0x4400, "Menu");
  Ref<Job> follow = Key('c', 'c');
  // `WithStateU` returns a changed copy: `original` stays pending and shares its name with the
  // copy.
  Ref<Job> consumed = Job::WithStateU(original, Job::kConsumed);
  Ref<Job> with_follow = Job::WithFollowUpU(consumed, follow);
  EXPECT_EQ(original->state(), Job::kPending);
  EXPECT_EQ(consumed->state(), Job::kConsumed);
  EXPECT_EQ(consumed->name(), original->name());
  EXPECT_EQ(consumed->follow_up(), nullptr);
  EXPECT_EQ(with_follow->follow_up(), follow.get());
  EXPECT_EQ(with_follow->state(), Job::kConsumed);
  EXPECT_EQ(with_follow->low(), 0x4400);

  Ref<Job> group = Group("G", 1);
  Ref<Job> inside = Job::WithEnclosingGroupU(original, group);
  EXPECT_EQ(inside->enclosing_group(), group.get());
  EXPECT_EQ(original->enclosing_group(), nullptr);
  Ref<List> known = List::OneU(original);
  Ref<Job> listing = Job::WithKnownCommandsU(Job::MakeMenuListingU(3), known);
  EXPECT_EQ(listing->known_commands(), known.get());
  EXPECT_EQ(listing->wanted_group(), 3);
}

TEST(Job, ClipToChildAndRestore) {
  Ref<Job> job = Job::MakeBoxedU(RegionOf(Bounds::Of(0, 0, 9, 9)));
  Job* outer = job.get();
  // Bounds outside the region give 0 and leave the `Ref` pointing at the same job.
  ASSERT_EQ(ClipToChildI(job, Bounds::Of(20, 20, 25, 25)), 0);  // nothing inside
  EXPECT_EQ(job.get(), outer);

  ASSERT_EQ(ClipToChildI(job, Bounds::Of(2, 2, 5, 5)), 1);
  EXPECT_NE(job.get(), outer);
  EXPECT_EQ(job->outer(), outer);
  EXPECT_EQ(Printed(job.get()), "Unprintable JobKind 0Display");
  EXPECT_EQ(RegionBounds(job->region().get()), (std::vector<Bounds>{Bounds::Of(2, 2, 5, 5)}));
  // The outer job keeps its 10 by 10 square minus the child's 4 by 4 hole, which takes 4
  // rectangles: bands above and below, and strips left and right.
  EXPECT_EQ(outer->region()->count(), 4);
  // The child paints the top row of its part and takes the job.
  Ref<List> painted = ClipRegion(job->region(), Bounds::Of(2, 2, 5, 2));
  job->SetStateV(Job::kConsumed);
  // The consumed state carries back to the outer job. The child's unpainted rows 3 to 5 return as
  // a fifth rectangle, so (3, 3) is in the region and the painted (3, 2) is not.
  RestoreAfterChildV(job);
  EXPECT_EQ(job.get(), outer);
  EXPECT_EQ(job->state(), Job::kConsumed);
  EXPECT_EQ(job->region()->count(), 5);
  EXPECT_TRUE(RegionContains(job->region().get(), 3, 3));
  EXPECT_FALSE(RegionContains(job->region().get(), 3, 2));

  Ref<Job> key = Job::MakeKeyU('x');
  Job* same = key.get();
  // A key job is not clipped: the call still gives 1, and restoring leaves the same job.
  EXPECT_EQ(ClipToChildI(key, Bounds::Of(0, 0, 0, 0)), 1);
  RestoreAfterChildV(key);
  EXPECT_EQ(key.get(), same);
}

}  // namespace job_test
