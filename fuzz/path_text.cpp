// Any text as a typed path: the text rules, the PathName chain it becomes, and that
// chain's display and DOS texts, children, tags and order.

#include "paths/path_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "core/ref.h"
#include "fuzz/support/fuzz_packages.h"
#include "paths/path_name.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

Ref<PathName> Path(std::string_view text) {
  return PathName::FromTextU(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzPackages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Any allocator block this input leaves live aborts the run when the scope ends.
  InputScope scope;
  FuzzedDataProvider input(data, size);
  // Two path texts, a child name and a tag, each capped in length; the rest feeds the bool and the
  // depth below.
  std::string a = input.ConsumeRandomLengthString(512);
  std::string b = input.ConsumeRandomLengthString(512);
  std::string name = input.ConsumeRandomLengthString(64);
  std::string tag = input.ConsumeRandomLengthString(16);

  std::string normal = NormalisePathText(a);
  // Normalisation must be idempotent.
  Check(NormalisePathText(normal) == normal, "normalising twice changed the text");
  (void)JoinPathTextNormalised(a, b);
  (void)DefaultTag(a);
  ComponentParts parts = SplitComponent(a);
  // The split name, plus one byte when a tag was found, must fit in the text it came from.
  Check(parts.name.size() + (parts.has_tag ? 1 : 0) <= a.size(), "a component part outgrew it");

  Ref<PathName> p = Path(a);
  Ref<PathName> q = Path(b);
  std::string shown = p->DisplayText();
  // A name ending in "[" shows without brackets but reads back as an empty tag, so
  // only bracket-free texts must read back as themselves.
  if (shown.find('[') == std::string::npos) {
    Check(Path(shown)->DisplayText() == shown, "the display text does not read back as itself");
  }
  (void)p->DosText();
  (void)p->DosTextJoined(name);
  std::ostringstream out;
  // Output is produced only to exercise the code; its text is not checked.
  p->MOutToV(&out);

  int pq = PathName::PathOrderI(p.get(), q.get());
  int qp = PathName::PathOrderI(q.get(), p.get());
  // Swapping the arguments must reverse the sign of the order and keep zero as zero.
  Check((pq < 0) == (qp > 0) && (pq == 0) == (qp == 0), "path order is not antisymmetric");
  // Equal order must coincide with the two Refs comparing equal.
  Check((pq == 0) == (p == q), "path order and identity disagree");
  Check(PathName::UnequalI(p.get(), q.get()) == (p != q), "inequality and identity disagree");

  // The tag is passed or left out at random.
  Ref<PathName> child = p->ChildOrParentU(
      name, input.ConsumeBool() ? std::optional<std::string_view>(tag) : std::nullopt);
  Check(child->parent() == p.get(), "a child's parent is another path");
  Check(PathName::IsAtOrUnder(p.get(), child.get()), "a path is not above its child");
  Check(PathName::PathOrderI(p.get(), child.get()) < 0, "a child sorts before its parent");
  (void)child->DisplayText();
  (void)child->ComponentText();
  // With no name the call steps back up and must give p itself.
  Ref<PathName> up = child->ChildOrParentU(std::nullopt);
  Check(up == p, "the parent of a child is another path");
  Ref<PathName> tagged = child->WithTagU(tag);
  Ref<PathName> missing = tagged->WithMissingU();
  Check(missing->IsMissingI() == 1, "a missing path is not missing");
  // A missing path must sort after its present form.
  Check(PathName::PathOrderI(tagged.get(), missing.get()) < 0, "missing sorts before present");
  std::ostringstream missing_out;
  missing->MOutToV(&missing_out);
  (void)child->InArchive();
  (void)tagged->AncestorAtDepthP(static_cast<int>(input.ConsumeIntegral<uint8_t>()));
  return 0;
}
