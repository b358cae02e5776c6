/*
 * The base tool protocol, its defaults and the shared tools. The text helpers escape newlines and
 * kLiteralMark with a preceding kLiteralMark in names, and undo that escaping in message text,
 * sending each escaped character to a LayoutStream as a literal. Tool's defaults delegate
 * placement and fetching to the whole item, while most other calls are fatal until a subclass
 * overrides them. CachingTool counts itself as a caching user for its whole lifetime, and
 * ElementWrappingTool adds the element tool to equality. ToolPackage holds the default tool, and
 * StaticUnorderedTool builds an unordered tool inside its own storage.
 */
#include "core/tool.h"

#include <new>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/memo.h"

namespace {

ToolPackage* program_tools = nullptr;
StaticUnorderedTool* program_unordered_tool = nullptr;

}  // namespace

// Only newlines written to a LayoutStream go through MPutLiteralV. Every other byte, kLiteralMark
// included, is written as it is.
void WriteNameBytes(std::ostream& out, const char* text, std::size_t length) {
  auto* layout = dynamic_cast<LayoutStream*>(&out);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\n' && layout != nullptr) {
      layout->MPutLiteralV(text[i]);
    } else {
      out.put(text[i]);
    }
  }
}

// For example, "a\nb" becomes "a", mark, newline, "b", and a mark on its own is doubled.
std::string MarkedName(std::string_view name) {
  std::string marked;
  marked.reserve(name.size());
  for (char c : name) {
    if (c == '\n' || c == kLiteralMark) marked += kLiteralMark;
    marked += c;
  }
  return marked;
}

// A mark is dropped and the character after it is written, as a literal on a LayoutStream. A lone
// mark at the end writes nothing.
void WriteMessageText(std::ostream& out, const char* text, std::size_t length) {
  auto* layout = dynamic_cast<LayoutStream*>(&out);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != kLiteralMark) {
      out.put(text[i]);
    } else if (++i < length) {
      if (layout != nullptr) {
        layout->MPutLiteralV(text[i]);
      } else {
        out.put(text[i]);
      }
    }
  }
}

// This performs the same unescaping without a stream: mark, mark, x gives mark, x, and a trailing
// lone mark is dropped.
std::string PlainMessageText(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kLiteralMark && ++i == text.size()) break;
    plain += text[i];
  }
  return plain;
}

Tool::~Tool() = default;

// Only show_empty_ and back_ref_ are copied. Subclass clones call this and then set their own
// fields.
void Tool::CopyToolFieldsV(const Tool& from) {
  show_empty_ = from.show_empty_;
  back_ref_ = from.back_ref_;
}

// The base tool has no parts, so any non-null place is fatal.
Tool* Tool::MGetPartPTool(HashItem* place) {
  if (place != nullptr) FatalError("Tool::MGetPartPTool, PlacePHashItem!=0");
  return nullptr;
}

Tool* Tool::CloneRawV() {
  auto* copy = new Tool;
  copy->CopyToolFieldsV(*this);
  return copy;
}

OrderFn Tool::MGetElementOrderPFI() {
  return MCompareI;
}

OrderFn Tool::MGetKeyOrderPFI() {
  return MGetElementOrderPFI();
}

// The plain tool is the shared caching tool.
NonnullRef<Tool> Tool::MGetPlainToolUTool() {
  return CachingTool::SharedU();
}

// The base tool counts as ordered; UnorderedTool overrides this to return 0.
int Tool::MIsOrderedI() {
  return 1;
}

void Tool::MFirstPlaceV(HashItem* whole, std::int32_t& index, Ref<HashItem>& place, int direction) {
  // The whole must be non-null, because it is dereferenced here.
  whole->MStartPlaceV(index, place, direction);
}

void Tool::MSyncPlaceV(HashItem*, std::int32_t&) {}

int Tool::MStepPlaceI(HashItem*, std::int32_t&, std::int32_t, Ref<HashItem>&) {
  UndefinedVirtual();
}

Ref<HashItem> Tool::MGetPlaceValueUHashItem(HashItem* place) {
  if (place == nullptr) return nullptr;
  return place->MGetValueUHashItem();
}

Ref<HashItem> Tool::MSearchPlaceUHashItem(HashItem*, HashItem*, const char*, int) {
  UndefinedVirtual();
}

int Tool::MWantsPlaceKeysI() {
  // Place keys are off by default; StringTool turns them on.
  return 0;
}

int Tool::MReplaceI(Ref<HashItem>&, std::int32_t&, Ref<HashItem>, int, Ref<HashItem>&, int) {
  UndefinedVirtual();
}

Ref<HashItem> Tool::MFindUHashItem(HashItem*, HashItem*, OrderFn, int, std::int32_t&,
                                   Ref<HashItem>&) {
  UndefinedVirtual();
}

NonnullRef<Tool> Tool::MSetPartToolUTool(Ref<Tool>, HashItem*) {
  FatalError("Tool:MSetPartToolUTool()!!");
}

NonnullRef<HashItem> Tool::MGetWholeUHashItem() {
  FatalError("Tool::MGetWholeUHashItem()");
}

int Tool::MFetchI(HashItem* whole, Ref<HashItem>& item, std::int32_t index, HashItem* place) {
  return whole->MFetchAtPlaceI(item, index, place);
}

NonnullRef<HashItem> Tool::MMakeSearchUHashItem(const char*) {
  FatalError("Tool::MMakeSearchUHashItem()");
}

Ref<HashItem> Tool::MItemCommandUHashItem(Pane*, HashItem*) {
  return nullptr;
}

Ref<HashItem> Tool::MAccumulateUHashItem(Ref<HashItem> key, Ref<HashItem>, int direction) {
  // The accumulated value is ignored. A non-negative direction returns the key, and a negative one
  // returns null.
  if (direction >= 0) return key;
  return nullptr;
}

Ref<HashItem> Tool::MChooseUHashItem(Ref<HashItem> first, Ref<HashItem> second) {
  // The second item wins when present; otherwise the first is returned, which may be null.
  if (second) return second;
  return first;
}

void Tool::MPrintV(HashItem* element, std::ostream* out) {
  element->MOutToV(out);
}

void Tool::MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem*) {
  // The decoration is ignored, and the layout is printed to as a plain stream.
  MPrintV(element, layout);
}

Tool* UnorderedTool::CloneRawV() {
  auto* copy = new UnorderedTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}

int UnorderedTool::MIsOrderedI() {
  return 0;
}

CachingTool::CachingTool() {
  // Every caching tool, clones and the shared one included, counts as a caching user while it
  // lives.
  CacheEntryPackage::Program().MEnterV();
}

CachingTool::~CachingTool() {
  // The tool leaves the intern table before leaving the package. The last caching tool to go leads
  // the LRU heap to discard all entries once its users reach zero.
  ForgetInternedV(this);
  CacheEntryPackage::Program().MLeaveV();
}

NonnullRef<CachingTool> CachingTool::SharedU() {
  // The hash comes from a fixed function's address, so every call to SharedU uses the same hash,
  // and candidates with default flags compare equal.
  std::uint16_t hash = HashValue(reinterpret_cast<std::uintptr_t>(&AddressOrderI));
  return InternU(AdoptNonnullRef(new CachingTool), hash);
}

UnequalFn CachingTool::MGetUnequalPFI() {
  return UnequalI;
}

Tool* CachingTool::CloneRawV() {
  auto* copy = new CachingTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}

int CachingTool::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<CachingTool*>(a);
  auto* y = static_cast<CachingTool*>(b);
  // Only the two flags are compared, so a subclass's own fields count only if it supplies its own
  // unequal function, as ElementWrappingTool does.
  return x->show_empty() != y->show_empty() || x->back_ref() != y->back_ref();
}

ElementWrappingTool::~ElementWrappingTool() {
  ForgetInternedV(this);
}

Tool* ElementWrappingTool::MGetPartPTool(HashItem*) {
  return element_tool_.get();
}

UnequalFn ElementWrappingTool::MGetUnequalPFI() {
  return UnequalI;
}

int ElementWrappingTool::UnequalI(Item* a, Item* b) {
  // The element tool counts too: two wrappers around different tools differ.
  return CachingTool::UnequalI(a, b) != 0 ||
         static_cast<ElementWrappingTool*>(a)->element_tool_.get() !=
             static_cast<ElementWrappingTool*>(b)->element_tool_.get();
}

Tool* ElementWrappingTool::CloneRawV() {
  auto* copy = new ElementWrappingTool(element_tool_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

NonnullRef<Tool> ElementWrappingTool::MSetPartToolUTool(Ref<Tool> element_tool, HashItem*) {
  // The clone keeps this tool's flags and gets the new element tool, while this tool stays
  // unchanged.
  NonnullRef<ElementWrappingTool> copy = StaticRefCast<ElementWrappingTool>(MCloneUTool());
  copy->element_tool_ = std::move(element_tool);
  return copy;
}

// The default tool is held as a raw pointer and released by MDropV in the destructor.
ToolPackage::ToolPackage() : default_tool_(new Tool) {
  program_tools = this;
}

ToolPackage::~ToolPackage() {
  default_tool_->MDropV();
  program_tools = nullptr;
}

ToolPackage& ToolPackage::Program() {
  if (program_tools == nullptr) FatalError("Package not ready!\n");
  return *program_tools;
}

Tool* DefaultPTool() {
  return ToolPackage::Program().default_tool();
}

// Built in the package's own storage: a last drop must not hand it to the allocator.
class StaticUnorderedTool::InPlace final : public UnorderedTool {
 public:
  // A last drop frees nothing; the tool ends only through the explicit destructor call in
  // ~StaticUnorderedTool.
  void MDestroyV() override {}
};

StaticUnorderedTool::StaticUnorderedTool() {
  static_assert(sizeof(InPlace) <= sizeof storage_);
  // The tool is built in place in storage_, and the assertion above guarantees that it fits.
  tool_ = new (storage_) InPlace;
  program_unordered_tool = this;
}

StaticUnorderedTool::~StaticUnorderedTool() {
  // The pointer is cleared first, so a Program() call during teardown is fatal instead of
  // returning a dying tool.
  program_unordered_tool = nullptr;
  tool_->~UnorderedTool();
}

StaticUnorderedTool& StaticUnorderedTool::Program() {
  if (program_unordered_tool == nullptr) FatalError("Package not ready!\n");
  // Both the registered pointer and the readiness word are checked.
  program_unordered_tool->MCheckReadyV();
  return *program_unordered_tool;
}

UnorderedTool* UnorderedPTool() {
  return StaticUnorderedTool::Program().tool();
}

void PrintGuardedV(Tool* tool, HashItem* element, std::ostream* out) {
  // When show_empty is 0, an empty element prints nothing.
  if (tool->show_empty() == 0 && IsEmptyItem(element)) return;
  tool->MPrintV(element, out);
}

void LayOutGuardedV(Tool* tool, LayoutStream* layout, HashItem* element, HashItem* decoration) {
  if (tool->show_empty() == 0 && IsEmptyItem(element)) return;
  tool->MLayOutItemV(layout, element, decoration);
}
