/*
 * Builds, prints and orders interned file-system paths. MakeU fills in a default tag from the
 * name, combines the hash keys of parent, name and tag with the missing flag into one key, and
 * passes a new node with that key to InternU. The text forms are built recursively from the drive
 * down. PathOrderI sorts paths as a tree by lifting the deeper of two paths to the other's depth.
 */
#include "paths/path_name.h"

#include <ostream>

#include "core/hash_package.h"
#include "core/tool.h"
#include "paths/archive_extension.h"
#include "paths/path_text.h"

namespace {
NonnullRef<StringItem> InternText(std::string_view text) {
  return StringItem::MakeInternedU(text.data(), static_cast<std::int32_t>(text.size()));
}

int CompareStrings(StringItem* a, StringItem* b) {
  // Pointer equality gives 0 before any text is compared.
  return a == b ? 0 : StringItem::CompareI(a, b);
}
}  // namespace

// A drive (no parent) gets depth 1 and each child one more, so C:\\ARC\\X has depth 3. missing is
// stored as 0 or 1.
PathName::PathName(Ref<PathName> parent, Ref<StringItem> name, Ref<StringItem> tag, int missing)
    : parent_(std::move(parent)),
      name_(std::move(name)),
      tag_(std::move(tag)),
      depth_(static_cast<std::int16_t>(parent_ ? parent_->depth_ + 1 : 1)),
      missing_(static_cast<std::int16_t>(missing != 0)) {}

PathName::~PathName() {
  ForgetInternedV(this);
}

NonnullRef<PathName> PathName::MakeU(Ref<PathName> parent, NonnullRef<StringItem> name,
                                     Ref<StringItem> tag, int missing) {
  // MakeU(parent, "FOO.ZIP") thus gets the tag ".ZIP".
  if (!tag) tag = InternText(DefaultTag({name->text(), static_cast<size_t>(name->length())}));
  // Shifts by 34, 17 and 1 keep the three keys apart before the XOR, and bit 0 holds only the
  // missing flag. So a path with the flag and the same path without it never share a key.
  const std::uint64_t key = (std::uint64_t{parent ? HashKeyItem(parent.get()) : 0u} << 34) ^
                            (std::uint64_t{HashKeyItem(name.get())} << 17) ^
                            (std::uint64_t{HashKeyItem(tag.get())} << 1) ^
                            static_cast<std::uint64_t>(missing != 0);
  auto* candidate = new PathName(std::move(parent), std::move(name), std::move(tag), missing);
  return InternU(AdoptNonnullRef(candidate), HashValue(key));
}

NonnullRef<PathName> PathName::MakeU(Ref<PathName> parent, std::string_view name,
                                     std::optional<std::string_view> tag, int missing) {
  return MakeU(std::move(parent), InternText(name),
               tag ? Ref<StringItem>(InternText(*tag)) : nullptr, missing);
}

NonnullRef<PathName> PathName::ParseU(std::string_view text) {
  Ref<PathName> path;
  size_t start = 0;
  // Each backslash-separated component becomes a child of the path built so far, and the first one
  // is the drive. C:\\ARC\\FOO.EXE[.ZIP] gives C:, then ARC, then FOO.EXE with the tag .ZIP when
  // .ZIP is a known tag.
  for (;;) {
    size_t end = text.find('\\', start);
    std::string_view component =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    ComponentParts parts = SplitComponent(component);
    NonnullRef<PathName> child =
        MakeU(std::move(path), parts.name,
              parts.has_tag ? std::optional<std::string_view>(parts.tag) : std::nullopt);
    if (end == std::string_view::npos) return child;
    path = std::move(child);
    start = end + 1;
  }
}

NonnullRef<PathName> PathName::FromTextU(std::string_view text) {
  // ParseU expects the absolute, normalised, upper-case form that AbsolutePathText produces.
  return ParseU(AbsolutePathText(text));
}

UnequalFn PathName::MGetUnequalPFI() {
  return UnequalI;
}

OrderFn PathName::MGetOrderPFI() {
  return PathOrderI;
}

void PathName::MOutToV(std::ostream* out) {
  if (out == nullptr) return;
  const std::string text = DisplayText();
  WriteNameBytes(*out, text.data(), text.size());
  if (IsMissingI() != 0) *out << " [DOES NOT EXIST]";
}

NonnullRef<PathName> PathName::ChildOrParentU(std::optional<std::string_view> name,
                                              std::optional<std::string_view> tag) {
  if (name) return MakeU(ShareRef(this), *name, tag);
  return ShareNonnullRef(parent_ ? parent_.get() : this);
}

NonnullRef<PathName> PathName::WithTagU(std::string_view tag) {
  return MakeU(parent_, ShareNonnullRef(name_.get()), InternText(tag), missing_);
}

NonnullRef<PathName> PathName::WithMissingU() {
  return MakeU(parent_, ShareNonnullRef(name_.get()), tag_, 1);
}

bool PathName::HasDefaultTag() const {
  return DefaultTag(name_text()) == tag_text();
}

std::string PathName::ComponentText() const {
  std::string text(name_text());
  // A name that would read back as a tagged one ("DIR[]", "X[.ZIP") keeps its own
  // brackets only behind an explicit tag.
  if (!HasDefaultTag() || SplitComponent(text).has_tag) {
    // FOO.ZIP with tag .ZIP prints as FOO.ZIP, but with tag TEXT it prints as FOO.ZIP[TEXT].
    text += '[';
    text += tag_text();
    text += ']';
  }
  return text;
}

std::string PathName::DisplayText() const {
  if (!parent_) return ComponentText();
  return JoinPathTextNormalised(parent_->DisplayText(), ComponentText());
}

std::string PathName::DosText() const {
  if (!parent_) {
    std::string text(name_text());
    // Without the backslash, C: would stand for the drive's current directory rather than its
    // root.
    if (!text.empty() && text.back() == ':') text += '\\';
    return text;
  }
  return JoinPathTextNormalised(parent_->DosText(), name_text());
}

std::string PathName::DosTextJoined(std::string_view name) const {
  return JoinPathTextNormalised(DosText(), name);
}

int PathName::IsMissingI() const {
  int steps = 1;
  // steps rises with each move up, so a missing parent of this path gives 2.
  for (const PathName* p = this; p != nullptr; p = p->parent_.get(), ++steps) {
    if (p->missing_ != 0) return steps;
  }
  return 0;
}

bool PathName::IsAtOrUnder(const PathName* d, const PathName* p) {
  if (d == nullptr || p == nullptr) return false;
  // A d deeper than p gives null here, which never equals d, so the result is false.
  const PathName* a = p->AncestorAtDepthP(d->depth_);
  return a == d;
}

bool PathName::InArchive() const {
  for (const PathName* p = this; p != nullptr; p = p->parent_.get()) {
    if (IsArchiveExtension(p->tag_text())) return true;
  }
  return false;
}

const PathName* PathName::AncestorAtDepthP(int depth) const {
  if (depth > depth_ || depth < 1) return nullptr;
  const PathName* p = this;
  while (p->depth_ > depth) p = p->parent_.get();
  return p;
}

int PathName::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<PathName*>(a);
  auto* y = static_cast<PathName*>(b);
  return x->parent_ != y->parent_ || x->name_ != y->name_ || x->tag_ != y->tag_ ||
         x->missing_ != y->missing_;
}

int PathName::PathOrderI(Item* a, Item* b) {
  if (a == b) return 0;
  auto* x = static_cast<PathName*>(a);
  auto* y = static_cast<PathName*>(b);
  // For unequal depths, the deeper path is lifted to the shallower one's depth. If it lands on the
  // shallower path, that path is an ancestor and comes first. Otherwise the two same-depth paths
  // decide, and the sign flips when y is the deeper one.
  if (x->depth_ != y->depth_) {
    bool x_deeper = x->depth_ > y->depth_;
    const PathName* deep = x_deeper ? x : y;
    const PathName* shallow = x_deeper ? y : x;
    const PathName* ancestor = deep->AncestorAtDepthP(shallow->depth_);
    int c = ancestor == shallow
                ? 1
                : PathOrderI(const_cast<PathName*>(ancestor), const_cast<PathName*>(shallow));
    return x_deeper ? c : -c;
  }
  // At the same depth, different parents decide first, so paths are grouped under their parents
  // before names are compared.
  if (x->parent_ != y->parent_) {
    if (int c = PathOrderI(x->parent_.get(), y->parent_.get())) return c;
  }
  if (int c = CompareStrings(x->name_.get(), y->name_.get())) return c;
  if (int c = CompareStrings(x->tag_.get(), y->tag_.get())) return c;
  // missing_ is 0 or 1, so the path without the flag comes first.
  return x->missing_ - y->missing_;
}

OrderFn PathOrderTool::MGetElementOrderPFI() {
  return PathName::PathOrderI;
}

Tool* PathOrderTool::CloneRawV() {
  auto* copy = new PathOrderTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}
