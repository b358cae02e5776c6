#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/item.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "core/tool.h"

// A place in the file system: an interned chain of components from a drive ("C:") down.
// Each component has an upper-case name and a type tag (by default the name from its first
// '.' on) that says whether it is read as an archive. A path made for a tree that lacks the
// directory carries the missing flag: it and everything below it read as empty.
class PathName : public HashItem {
 public:
  // The interned path. The parent (may be null for a drive), the name and the tag are taken
  // over; a null tag is the default tag of the name.
  static NonnullRef<PathName> MakeU(Ref<PathName> parent, NonnullRef<StringItem> name,
                                    Ref<StringItem> tag, int missing = 0);
  // The same from texts; no tag means the default one.
  static NonnullRef<PathName> MakeU(Ref<PathName> parent, std::string_view name,
                                    std::optional<std::string_view> tag = std::nullopt,
                                    int missing = 0);
  // Parses an absolute, normalised, upper-case text ("C:\\ARC\\FOO.EXE[.ZIP]").
  static NonnullRef<PathName> ParseU(std::string_view text);
  // The path a typed or command-line text names (drive, current directory, normalisation).
  static NonnullRef<PathName> FromTextU(std::string_view text);

  ~PathName() override;

  UnequalFn MGetUnequalPFI() override;
  // Path order.
  OrderFn MGetOrderPFI() override;
  // The display text, followed by " [DOES NOT EXIST]" when the path is missing.
  void MOutToV(std::ostream* out) override;

  // With a name: the child with that name and tag (no tag: the default). Without: the
  // parent, or this path itself for a drive. A new reference either way.
  NonnullRef<PathName> ChildOrParentU(std::optional<std::string_view> name,
                                      std::optional<std::string_view> tag = std::nullopt);
  // The same place with another tag, or with the missing flag set.
  NonnullRef<PathName> WithTagU(std::string_view tag);
  NonnullRef<PathName> WithMissingU();

  // The text the user sees: components joined and normalised, a tag in brackets when it
  // is not the name's default ("C:\\ARC\\FOO.EXE[.ZIP]").
  std::string DisplayText() const;
  // The name and, when it is not the default or the name itself ends in what reads as
  // a tag, the bracketed tag: parsing the text gives this component back.
  std::string ComponentText() const;
  // The text for DOS calls: names only; a drive alone is "C:\\".
  std::string DosText() const;
  // DosText() with a backslash and the name appended, normalised.
  std::string DosTextJoined(std::string_view name) const;

  // 0 when neither this path nor an ancestor is missing, else the steps up (this path
  // counting 1) to the nearest missing one.
  int IsMissingI() const;
  // True when d is p or an ancestor of p.
  static bool IsAtOrUnder(const PathName* d, const PathName* p);
  // True when some component's tag is a known archive type.
  bool InArchive() const;
  // The ancestor (or this path) at the given depth, borrowed.
  const PathName* AncestorAtDepthP(int depth) const;

  PathName* parent() const { return parent_.get(); }
  StringItem* name() const { return name_.get(); }
  StringItem* tag() const { return tag_.get(); }
  std::string_view name_text() const {
    return {name_->text(), static_cast<size_t>(name_->length())};
  }
  std::string_view tag_text() const { return {tag_->text(), static_cast<size_t>(tag_->length())}; }
  int depth() const { return depth_; }
  int missing() const { return missing_; }
  bool HasDefaultTag() const;

  static int UnequalI(Item* a, Item* b);
  // Tree order: an ancestor right before its descendants, siblings by name, then tag,
  // a path without the missing flag before the same path with it.
  static int PathOrderI(Item* a, Item* b);

 private:
  PathName(Ref<PathName> parent, Ref<StringItem> name, Ref<StringItem> tag, int missing);

  Ref<PathName> parent_;
  Ref<StringItem> name_;
  Ref<StringItem> tag_;
  std::int16_t depth_;
  std::int16_t missing_;
};

// A tool that orders PathNames in path order (path sets, path lists).
class PathOrderTool : public Tool {
 public:
  OrderFn MGetElementOrderPFI() override;

 protected:
  Tool* CloneRawV() override;
};
