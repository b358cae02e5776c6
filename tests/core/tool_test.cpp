/*
 * Tests the base Tool and its variants: their default orders and parts, how place values are
 * chosen, and how accumulate and choose return references. It also covers printing and laying out
 * through the guard that hides the empty item unless show_empty is set, cloning with reference
 * counts, and field-wise inequality of caching tools. Items without a tool of their own fall back
 * to the default tool. A death test checks that each placeholder method ends the process with exit
 * code 3 and a message matched as a regex.
 */
#include "core/tool.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/hash_package.h"
#include "core/indexed_item.h"
#include "core/memo.h"
#include "core/number.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "recording_layout.h"

namespace tool_test {

// The base Tool orders both elements and keys with MCompareI and is ordered. UnorderedTool reports
// 0, and the plain tool of any tool is the shared caching tool.
TEST(Tool, PlainDefaults) {
  Ref<Tool> tool = AdoptRef(new Tool);
  EXPECT_EQ(tool->MGetElementOrderPFI(), &MCompareI);
  EXPECT_EQ(tool->MGetKeyOrderPFI(), &MCompareI);
  EXPECT_EQ(tool->MIsOrderedI(), 1);
  EXPECT_EQ(AdoptRef(new UnorderedTool)->MIsOrderedI(), 0);
  EXPECT_EQ(tool->MWantsPlaceKeysI(), 0);
  EXPECT_EQ(tool->MGetPartPTool(nullptr), nullptr);
  EXPECT_EQ(tool->MItemCommandUHashItem(nullptr, nullptr), nullptr);
  Ref<Tool> shared = tool->MGetPlainToolUTool();
  Ref<Tool> again = CachingTool::SharedU();
  EXPECT_EQ(shared.get(), again.get());
  EXPECT_GE(shared->hash_code(), 0);
}

// For an IndexedItem the place value is its element. A plain number gives the number zero,
// compared here by pointer with Number::MakeU(0), and null gives null.
TEST(Tool, PlaceValues) {
  Ref<Tool> tool = AdoptRef(new Tool);
  Ref<HashItem> element = StringItem::MakeCopyU("x");
  Ref<IndexedItem> key = IndexedItem::MakeU(4, element);
  EXPECT_EQ(tool->MGetPlaceValueUHashItem(key.get()).get(), element.get());
  Ref<Number> four = Number::MakeU(4);
  Ref<HashItem> zero = tool->MGetPlaceValueUHashItem(four.get());
  EXPECT_EQ(zero.get(), Number::MakeU(0).get());
  EXPECT_EQ(tool->MGetPlaceValueUHashItem(nullptr), nullptr);
}

// The last argument is the direction: 1 and 0 return the key and -1 returns null. Choose keeps the
// existing element when there is one and takes the key otherwise.
TEST(Tool, AccumulateAndChoose) {
  Ref<Tool> tool = AdoptRef(new Tool);
  Ref<HashItem> key = StringItem::MakeCopyU("key");
  Ref<HashItem> old = StringItem::MakeCopyU("old");
  // Forwards the key replaces the existing element; backwards both go.
  EXPECT_EQ(tool->MAccumulateUHashItem(key, old, 1), key);
  EXPECT_EQ(tool->MAccumulateUHashItem(key, nullptr, 0), key);
  EXPECT_EQ(tool->MAccumulateUHashItem(key, old, -1), nullptr);
  EXPECT_EQ(tool->MChooseUHashItem(key, old), old);
  EXPECT_EQ(tool->MChooseUHashItem(key, nullptr), key);
  // ExtraRefs of 0 means only the test's own Ref remains, so no call kept or lost a reference.
  EXPECT_EQ(key->ExtraRefs(), 0) << "every reference handed over came back";
  EXPECT_EQ(old->ExtraRefs(), 0);
}

// With show_empty off, the empty item produces nothing and only "text" reaches the stream or
// layout. With it on, the empty item prints the base item's default output text.
TEST(Tool, GuardedOutputHidesTheEmptyItemUnlessAsked) {
  Ref<Tool> tool = AdoptRef(new Tool);
  Ref<HashItem> empty = EmptyUHashItem();
  Ref<HashItem> text = StringItem::MakeCopyU("text");
  std::ostringstream hidden;
  PrintGuardedV(tool.get(), empty.get(), &hidden);
  PrintGuardedV(tool.get(), text.get(), &hidden);
  EXPECT_EQ(hidden.str(), "text");
  tool->set_show_empty(1);
  std::ostringstream shown;
  PrintGuardedV(tool.get(), empty.get(), &shown);
  EXPECT_EQ(shown.str(), "Item::MOutToV(&ostream) called!");
  RecordingLayout layout;
  tool->set_show_empty(0);
  LayOutGuardedV(tool.get(), &layout, empty.get(), nullptr);
  LayOutGuardedV(tool.get(), &layout, text.get(), nullptr);
  EXPECT_EQ(layout.text(), "text");
  tool->MLayOutItemV(nullptr, text.get(), nullptr);  // a null layout is a null stream
}

// A clone keeps its class and its fields and takes its own reference to back_ref, giving three
// holders: ours, the tool and the copy. inner is held by us, wrap and wrap_copy.
TEST(Tool, ClonesCopyTheirFieldsWithReferences) {
  Ref<Tool> tool = AdoptRef(new UnorderedTool);
  Ref<HashItem> back = StringItem::MakeCopyU("owner");
  tool->SetBackRefV(back);
  tool->set_show_empty(1);
  Ref<Tool> copy = tool->MCloneUTool();
  EXPECT_EQ(copy->MIsOrderedI(), 0) << "the clone keeps its class";
  EXPECT_EQ(copy->back_ref(), back.get());
  EXPECT_EQ(copy->show_empty(), 1);
  EXPECT_EQ(back->ExtraRefs(), 2);

  Ref<Tool> inner = AdoptRef(new Tool);
  Ref<ElementWrappingTool> wrap = AdoptRef(new ElementWrappingTool(inner));
  EXPECT_EQ(wrap->MGetPartPTool(nullptr), inner.get());
  Ref<HashItem> somewhere = Number::MakeU(3);
  // The wrapper returns its inner tool whatever place is asked for.
  EXPECT_EQ(wrap->MGetPartPTool(somewhere.get()), inner.get());
  Ref<Tool> wrap_copy = wrap->MCloneUTool();
  EXPECT_EQ(wrap_copy->MGetPartPTool(nullptr), inner.get());
  EXPECT_EQ(inner->ExtraRefs(), 2);
  Ref<Tool> other = AdoptRef(new UnorderedTool);
  // MSetPartToolUTool returns a new wrapper around `other` and leaves `wrap` as it was.
  Ref<Tool> switched = wrap->MSetPartToolUTool(other, nullptr);
  EXPECT_EQ(switched->MGetPartPTool(nullptr), other.get());
  EXPECT_EQ(wrap->MGetPartPTool(nullptr), inner.get()) << "the original is unchanged";
}

// Each new CachingTool adds one to caching_users. The unequal function returns 0 only while
// show_empty and back_ref match, and wrappers compare their element tools, so two separate plain
// Tools make them differ.
TEST(Tool, CachingToolsEnterTheCacheAndCompareByFields) {
  CacheEntryPackage& entries = CacheEntryPackage::Program();
  std::int32_t users = entries.caching_users();
  Ref<CachingTool> a = AdoptRef(new CachingTool);
  Ref<CachingTool> b = AdoptRef(new CachingTool);
  EXPECT_EQ(entries.caching_users(), users + 2);
  UnequalFn unequal = a->MGetUnequalPFI();
  EXPECT_EQ(unequal(a.get(), b.get()), 0);
  b->set_show_empty(1);
  EXPECT_NE(unequal(a.get(), b.get()), 0);
  b->set_show_empty(0);
  b->SetBackRefV(Number::MakeU(1));
  EXPECT_NE(unequal(a.get(), b.get()), 0);
  // Wrappers around different element tools are different tools.
  Ref<ElementWrappingTool> w1 = AdoptRef(new ElementWrappingTool(AdoptRef(new Tool)));
  Ref<ElementWrappingTool> w2 = AdoptRef(new ElementWrappingTool(AdoptRef(new Tool)));
  EXPECT_NE(w1->MGetUnequalPFI()(w1.get(), w2.get()), 0);
}

// A plain HashItem uses DefaultPTool as its part. MMakeToolUTool(nullptr) wraps the default tool
// and adds one reference to it, and given a tool it wraps that tool instead.
TEST(Tool, ItemDefaultsUseTheDefaultTool) {
  Ref<HashItem> plain = AdoptRef(new HashItem);
  Tool* fallback = DefaultPTool();
  EXPECT_EQ(plain->MGetPartPTool(nullptr), fallback);
  std::int32_t refs = fallback->ExtraRefs();
  Ref<Tool> made = plain->MMakeToolUTool(nullptr);
  EXPECT_EQ(made->MGetPartPTool(nullptr), fallback);
  EXPECT_EQ(fallback->ExtraRefs(), refs + 1);
  Ref<Tool> given = AdoptRef(new UnorderedTool);
  Ref<Tool> around = plain->MMakeToolUTool(given);
  EXPECT_EQ(around->MGetPartPTool(nullptr), given.get());
  EXPECT_EQ(UnorderedPTool()->MIsOrderedI(), 0);
}

// A case has a name for the trace, a call made on a new Tool and HashItem, and a regex matched
// against what the dying process writes.
struct FatalCase {
  const char* name;
  std::function<void(Tool*, HashItem*)> call;
  const char* text;
};

// Each base-class placeholder must end the process with exit code 3 and its own text. Parentheses
// in the texts are escaped because EXPECT_EXIT treats them as regex groups.
TEST(ToolDeathTest, PlaceholdersEndWithTheirTexts) {
  const FatalCase cases[] = {
      {"part at a place", [](Tool* t, HashItem* h) { (void)t->MGetPartPTool(h); },
       "Tool::MGetPartPTool, PlacePHashItem!=0"},
      {"first place",
       [](Tool* t, HashItem* h) {
         std::int32_t i = 0;
         Ref<HashItem> p;
         t->MFirstPlaceV(h, i, p, 1);
       },
       "Undefined virtual"},
      {"step",
       [](Tool* t, HashItem* h) {
         std::int32_t i = 0;
         Ref<HashItem> p;
         (void)t->MStepPlaceI(h, i, 1, p);
       },
       "Undefined virtual"},
      {"search", [](Tool* t, HashItem* h) { (void)t->MSearchPlaceUHashItem(h, nullptr, "a", 1); },
       "Undefined virtual"},
      {"replace",
       [](Tool* t, HashItem* h) {
         std::int32_t i = 0;
         Ref<HashItem> p;
         Ref<HashItem> whole = ShareRef(h);
         (void)t->MReplaceI(whole, i, nullptr, 1, p, 1);
       },
       "Undefined virtual"},
      {"find",
       [](Tool* t, HashItem* h) {
         std::int32_t i = 0;
         Ref<HashItem> p;
         (void)t->MFindUHashItem(h, h, MCompareI, 1, i, p);
       },
       "Undefined virtual"},
      {"fetch",
       [](Tool* t, HashItem* h) {
         Ref<HashItem> item;
         (void)t->MFetchI(h, item, 0, nullptr);
       },
       "Undefined virtual"},
      {"set part", [](Tool* t, HashItem*) { (void)t->MSetPartToolUTool(nullptr, nullptr); },
       "Tool:MSetPartToolUTool\\(\\)!!"},
      {"whole", [](Tool* t, HashItem*) { (void)t->MGetWholeUHashItem(); },
       "Tool::MGetWholeUHashItem\\(\\)"},
      {"search key", [](Tool* t, HashItem*) { (void)t->MMakeSearchUHashItem("a"); },
       "Tool::MMakeSearchUHashItem\\(\\)"},
  };
  // SCOPED_TRACE adds the case name to any failure, and EXPECT_EXIT runs the block in a child
  // process that the call must end.
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          Tool* tool = new Tool;
          c.call(tool, new HashItem);
        },
        testing::ExitedWithCode(3), c.text);
  }
}

}  // namespace tool_test
