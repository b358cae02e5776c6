/*
 * Checks how offers made inside a pane's handler decide key jobs and build menu listings. Each
 * test gives an OfferingPane a handler and runs it on a Job through Run, which hands the same job
 * back so its state, entries and enclosing group can be read. On a key job the first matching
 * offer consumes it and returns nonzero. On a menu listing job offers return 0 and become entries
 * of the group the listing asks for, 0 being the top; OfferGroup scopes become "..." entries,
 * numbered from 1 in the order they open. MPassToI hands the same job to an inner pane, whose
 * groups nest inside the outer one's.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_window.h"
#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui/pane.h"
#include "ui_test_support.h"

namespace offers_test {

// A pane whose handler is a function, so a test can make offers inside a real
// handler activation.
class OfferingPane : public Pane {
 public:
  explicit OfferingPane(Pane* parent) : Pane(parent) { MSetActiveV(1); }
  // With no handler the pane makes no offers and returns 0.
  int MHandleJobI() override { return handler ? handler(*this) : 0; }
  std::function<int(OfferingPane&)> handler;
};

// Renders an entry the way the menu lists it, such as "<1> Show 1" or "Lists Displayed...".
std::string Printed(HashItem* item) {
  std::ostringstream out;
  item->MOutToV(&out);
  return out.str();
}

std::vector<std::string> Entries(Job* listing) {
  std::vector<std::string> shown;
  ListWalk walk(listing->entries());
  while (HashItem* entry = walk.NextP()) shown.push_back(Printed(entry));
  return shown;
}

class OffersTest : public CommandScreenTest {
 protected:
  // Runs the pane's handler on a job and returns the processed job.
  Ref<Job> Run(Pane& pane, Ref<Job> held) {
    // held keeps its own reference, so after MRunJobI the same job, with its state and entries,
    // goes back to the test.
    pane.MRunJobI(held);
    return held;
  }
};

constexpr std::uint16_t kAltA = 0x1E00;

// The main window's shape: a command outside every group, then a group.
int MainCommands(OfferingPane& pane, std::vector<int>* done) {
  // About sits outside every group, so it lands in the top listing beside the group's "Lists
  // Displayed..." entry.
  if (pane.MOfferI(kAltA, "About this program") != 0) done->push_back(kAltA);
  {
    OfferGroup group(pane, "Lists Displayed");
    for (int key : {'1', '2', '3', '4'}) {
      std::string label = std::string("Show ") + static_cast<char>(key);
      if (pane.MOfferI(key, label.c_str()) != 0) done->push_back(key);
    }
  }
  return 0;
}

TEST_F(OffersTest, RangeOfferGivesTheKeyOrMinusOneForAMenuChoice) {
  OfferingPane pane(nullptr);
  int result = 0;
  pane.handler = [&](OfferingPane& p) {
    result = p.MOfferRangeI(32, 126, StringItem::MakeInternedU("Add String Character"));
    return 0;
  };
  struct Case {
    Ref<Job> job;
    int expected;
    int state_after;
  };
  // Cases: a plain 'a' gives 97 and is consumed; a key job carrying the range and the label, as a
  // menu choice makes, gives -1; F1 lies outside 32..126, so the offer gives 0 and leaves the job
  // pending; a job already consumed gives 0.
  for (const Case& c :
       {Case{Job::MakeKeyU('a'), 97, Job::kConsumed},
        Case{Job::MakeKeyU(32, 126, StringItem::MakeInternedU("Add String Character")), -1,
             Job::kConsumed},
        Case{Job::MakeKeyU(key::kF1), 0, Job::kPending},
        Case{Job::WithStateU(Job::MakeKeyU('a'), Job::kConsumed), 0, Job::kConsumed}}) {
    Ref<Job> after = Run(pane, c.job);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(after->state(), c.state_after);
  }
}

TEST_F(OffersTest, TheFirstMatchingOfferTakesTheKey) {
  OfferingPane pane(nullptr);
  std::vector<std::string> taken;
  pane.handler = [&](OfferingPane& p) {
    // Offers are tried in call order: override takes x and consumes the job, so the later x offer
    // returns 0, while y goes to other.
    if (p.MOfferI('x', "override") != 0) taken.push_back("override");
    if (p.MOfferI('x', "default") != 0) taken.push_back("default");
    if (p.MOfferI('y', "other") != 0) taken.push_back("other");
    return 0;
  };
  Ref<Job> after_x = Run(pane, Job::MakeKeyU('x'));
  Ref<Job> after_y = Run(pane, Job::MakeKeyU('y'));
  EXPECT_EQ(taken, (std::vector<std::string>{"override", "other"}));
}

TEST_F(OffersTest, ACommandWithoutAKeyIsTakenByItsLabel) {
  OfferingPane pane(nullptr);
  std::vector<std::string> taken;
  pane.handler = [&](OfferingPane& p) {
    // Both commands use kNoKey, so the job's label decides, and only Rescan matches.
    if (p.MOfferI(Job::kNoKey, "Refresh") != 0) taken.push_back("Refresh");
    if (p.MOfferI(Job::kNoKey, "Rescan") != 0) taken.push_back("Rescan");
    return 0;
  };
  Ref<Job> after =
      Run(pane, Job::MakeKeyU(Job::kNoKey, Job::kNoKey, StringItem::MakeInternedU("Rescan")));
  EXPECT_EQ(taken, (std::vector<std::string>{"Rescan"}));
}

TEST_F(OffersTest, MenuListingRecordsTheWantedGroupsEntries) {
  OfferingPane pane(nullptr);
  std::vector<int> done;
  pane.handler = [&](OfferingPane& p) { return MainCommands(p, &done); };
  Ref<Job> top = Run(pane, Job::MakeMenuListingU(0));
  EXPECT_EQ(Entries(top.get()),
            (std::vector<std::string>{"<Alt-A> About this program", "Lists Displayed..."}));
  // The top listing shows two entries but knows all 5 commands: About plus the four inside the
  // group.
  EXPECT_EQ(top->known_commands()->count(), 5);
  // The group's entry is itself a Job of kind kGroup, and its number asks for that group's own
  // listing.
  auto* group = static_cast<Job*>(top->entries()->ElementAtP(1));
  ASSERT_EQ(group->kind(), JobKind::kGroup);
  Ref<Job> inner = Run(pane, Job::MakeMenuListingU(group->number()));
  EXPECT_EQ(Entries(inner.get()),
            (std::vector<std::string>{"<1> Show 1", "<2> Show 2", "<3> Show 3", "<4> Show 4"}));
  EXPECT_TRUE(done.empty()) << "a menu listing carries nothing out";
  // The group loop ran its body once and left no enclosing group behind.
  EXPECT_EQ(top->enclosing_group(), nullptr);
}

TEST_F(OffersTest, AGroupOfferingNothingNewGivesNoEntry) {
  // The outer pane offers 1 and 2 itself, then hands the job to the inner pane,
  // whose group offers 1 and 2 again and, in the second case, 3.
  OfferingPane outer(nullptr);
  auto* inner = new OfferingPane(&outer);
  bool offer_three = false;
  outer.handler = [&](OfferingPane& p) {
    {
      OfferGroup group(p, "Outer");
      p.MOfferI('1', "One");
      p.MOfferI('2', "Two");
      p.MPassToI(inner);
    }
    return 0;
  };
  inner->handler = [&](OfferingPane& p) {
    {
      OfferGroup group(p, "Inner");
      p.MOfferI('1', "One");
      p.MOfferI('2', "Two");
      if (offer_three) p.MOfferI('3', "Three");
    }
    return 0;
  };
  // Group 1 is Outer. On this first run Inner offers only 1 and 2, which Outer already listed, so
  // no "Inner..." entry appears; with offer_three set it has something new.
  Ref<Job> outer_group = Run(outer, Job::MakeMenuListingU(1));
  EXPECT_EQ(Entries(outer_group.get()), (std::vector<std::string>{"<1> One", "<2> Two"}));
  offer_three = true;
  outer_group = Run(outer, Job::MakeMenuListingU(1));
  EXPECT_EQ(Entries(outer_group.get()),
            (std::vector<std::string>{"<1> One", "<2> Two", "Inner..."}));
  // The nested group is number 2; the commands it repeats are not listed again.
  Ref<Job> nested = Run(outer, Job::MakeMenuListingU(2));
  EXPECT_EQ(Entries(nested.get()), (std::vector<std::string>{"<3> Three"}));
  delete inner;
}

TEST_F(OffersTest, GroupsNestInsideOneHandler) {
  OfferingPane pane(nullptr);
  pane.handler = [&](OfferingPane& p) {
    // Each OfferGroup closes its group when it goes out of scope: Two falls in Inner (group 2),
    // Three falls back in Outer, and the end of the handler closes Outer, so the top listing holds
    // Outer alone.
    OfferGroup outer(p, "Outer");
    p.MOfferI('1', "One");
    {
      OfferGroup inner(p, "Inner");
      p.MOfferI('2', "Two");
    }
    p.MOfferI('3', "Three");
    return 0;
  };
  Ref<Job> top = Run(pane, Job::MakeMenuListingU(0));
  EXPECT_EQ(Entries(top.get()), (std::vector<std::string>{"Outer..."}));
  EXPECT_EQ(top->enclosing_group(), nullptr);
  Ref<Job> outer = Run(pane, Job::MakeMenuListingU(1));
  EXPECT_EQ(Entries(outer.get()), (std::vector<std::string>{"<1> One", "Inner...", "<3> Three"}));
  Ref<Job> inner = Run(pane, Job::MakeMenuListingU(2));
  EXPECT_EQ(Entries(inner.get()), (std::vector<std::string>{"<2> Two"}));
}

TEST_F(OffersTest, AHandlerLeavingInsideAGroupClosesIt) {
  // The inner pane returns from inside its group once a key is taken, and in a
  // menu listing as soon as it has offered Two; the outer group goes on after it.
  OfferingPane outer(nullptr);
  auto* inner = new OfferingPane(&outer);
  std::vector<std::string> taken;
  outer.handler = [&](OfferingPane& p) {
    OfferGroup group(p, "Outer");
    p.MOfferI('1', "One");
    p.MPassToI(inner);
    if (p.MOfferI('4', "Four") != 0) taken.push_back("Four");
    return 0;
  };
  inner->handler = [&](OfferingPane& p) {
    OfferGroup group(p, "Inner");
    if (p.MOfferI('2', "Two") != 0) {
      taken.push_back("Two");
      return 0;
    }
    if (p.job()->kind() == JobKind::kMenuListing) return 0;
    p.MOfferI('3', "Three");
    return 0;
  };
  // Key 2: Outer's offer of 1 misses and the job passes to Inner, whose offer takes it and returns
  // from inside its group. Both OfferGroup scopes close on the way out, and Four then sees a
  // consumed job and returns 0.
  Ref<Job> key = Run(outer, Job::MakeKeyU('2'));
  EXPECT_EQ(key->state(), Job::kConsumed);
  EXPECT_EQ(key->enclosing_group(), nullptr);
  EXPECT_EQ(taken, (std::vector<std::string>{"Two"}));
  // In the listing of group 1, Inner returns right after Two, so Three is never offered, and Four
  // still follows in Outer.
  Ref<Job> listing = Run(outer, Job::MakeMenuListingU(1));
  EXPECT_EQ(Entries(listing.get()), (std::vector<std::string>{"<1> One", "Inner...", "<4> Four"}));
  EXPECT_EQ(listing->enclosing_group(), nullptr);
  delete inner;
}

TEST_F(OffersTest, OffersIgnoreDisplayJobs) {
  OfferingPane pane(nullptr);
  // The pane needs a size, since a pane never placed is not shown.
  pane.MSetRectV(0, 0, 9, 0);
  // Starting at -2 shows the handler did run, and even the widest range offer returned 0 on the
  // display job that MShowV made.
  int result = -2;
  pane.handler = [&](OfferingPane& p) {
    result = p.MOfferRangeI(0, 0x7FFF, nullptr);
    return 0;
  };
  pane.MShowV();
  EXPECT_EQ(result, 0);
}

}  // namespace offers_test
