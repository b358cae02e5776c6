/*
 * Drives the on-screen version of making several trees match. MSyncTreesI collects the chosen
 * paths and lets the user pick a rule through PickI. It reads the trees and builds the plan under
 * progress notices, then shows SyncPlanBrowser. The browser edits that same plan in place: marking
 * lines, leaving actions out, picking another source tree and filtering what is shown. After Enter
 * and a yes/no check, RunPlanV runs the plan with progress and a stop question. It then shows a
 * summary with at most five of the run's notices.
 */
#include "app/sync_screen.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browse/boxed_list_browser.h"
#include "browse/select_browser.h"
#include "core/errors.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "core/tool.h"
#include "files/compared_trees.h"
#include "files/sync_plan.h"
#include "files/sync_run.h"
#include "files/tree_compare.h"
#include "paths/path_name.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/confirm_pane.h"
#include "ui/work_progress.h"

namespace {

constexpr char kTitle[] = "Make the trees match";
constexpr std::uint16_t kF7 = 0x4100;
constexpr std::uint16_t kF8 = 0x4200;
constexpr std::uint16_t kF9 = 0x4300;
// The largest size_t, so it can never equal a tree index; it marks a Line that stands for an
// item's conflict.
constexpr std::size_t kNoTree = static_cast<std::size_t>(-1);
using Act = SyncAction::Kind;
using Seen = SyncSeen::Kind;

// GroupedNumberText applied to the unsigned counts and byte sizes.
std::string Grouped(std::uint64_t n) {
  return GroupedNumberText(static_cast<std::int64_t>(n));
}

// The user's pick from a list of texts: its index, or -1 when the list was left.
int PickI(const std::vector<std::string>& texts, const char* title) {
  // The list is rebuilt from copies of the texts, so a picked index lines up with texts.
  Ref<List> list = List::EmptyU();
  for (const std::string& text : texts) {
    list = List::AppendU(std::move(list), StringItem::MakeCopyU(text.c_str()));
  }
  auto* browser = new SelectBrowser(nullptr, std::make_unique<ListCursor>(list, nullptr, 1), title,
                                    BoxPane::Style::kWindow);
  int picked = -1;
  // Only a run returning 1 with something selected counts as a pick. The cursor index is 0-based,
  // like the vector.
  if (browser->MRunI() == 1 && browser->selected() != 0) {
    picked = static_cast<int>(browser->list_cursor()->index());
  }
  delete browser;
  return picked;
}

// The list of a plan: the totals of each tree, then a line per action or conflict.
class SyncPlanBrowser : public BoxedListBrowser {
 public:
  enum class Filter { kAll, kConflicts, kDeletes };

  // Built around an empty list; Rebuild(-1) fills it and places the cursor on the first action
  // line.
  SyncPlanBrowser(SyncPlan& plan, std::vector<std::string> names, const std::string& rule)
      : BoxedListBrowser(nullptr, std::make_unique<ListCursor>(List::EmptyU(), nullptr, 1),
                         (std::string(kTitle) + ": " + rule).c_str(), BoxPane::Style::kWindow, 0),
        plan_(plan),
        names_(std::move(names)) {
    SetClickEnterV(ClickEnter::kDoubleClickEnters);
    Rebuild(-1);
  }

  int MHandleJobI() override;
  bool run() const { return run_; }

 private:
  struct Line {
    std::size_t item = 0;
    // An action line names its tree; a conflict line covers every tree in the conflict.
    std::size_t tree = kNoTree;  // kNoTree: a conflict's line
  };

  std::string ActionText(const SyncItem& item, std::size_t tree) const;
  void Rebuild(std::int32_t index);
  const Line* Current() const;
  // Lays the list out again around its cursor and shows it.
  void Relayout() {
    // Hidden first, so that what a smaller list no longer covers is drawn again.
    MHideV();
    MFitV();
    MShowV();
  }
  // True when the tree holds the line's name and is not the line's own.
  bool Holds(const Line& line, std::size_t tree) const;
  void CopyFrom(const Line& line, std::size_t from);
  // Lets the user pick a tree that holds the name of the marked lines (or of the current
  // one) and copies from it instead.
  void CopyFromOther(const Line& current);

  // A reference: every edit made here changes the caller's plan, which MSyncTreesI runs
  // afterwards.
  SyncPlan& plan_;
  std::vector<std::string> names_;
  std::vector<Line> lines_;                               // per list index, after the totals
  // tree is kNoTree for a marked conflict line. Marks survive Rebuild because they are keyed by
  // the plan and not by list position.
  std::set<std::pair<std::size_t, std::size_t>> marked_;  // (item, tree) of marked lines
  // List index of the first action line: one totals line per tree plus the legend. With three
  // trees it is 4, so index 4 shows lines_[0].
  std::size_t header_ = 0;
  Filter filter_ = Filter::kAll;
  bool run_ = false;
};

std::string SyncPlanBrowser::ActionText(const SyncItem& item, std::size_t tree) const {
  const std::string path = MarkedName(item.dos_path);
  // A conflict line reads like "conflict 1,3  NAME  (reason)", listing the 1-based trees whose
  // actions conflict.
  if (tree == kNoTree) {
    std::string trees;
    for (std::size_t t = 0; t < item.actions.size(); ++t) {
      if (item.actions[t].kind != Act::kConflict) continue;
      trees += trees.empty() ? "" : ",";
      trees += std::to_string(t + 1);
    }
    return "conflict " + trees + "  " + path + "  (" + item.conflict + ")";
  }
  const SyncAction& action = item.actions[tree];
  char head[64];
  // snprintf cuts a longer head to fit the 64 bytes rather than writing past them.
  if (action.kind == Act::kCopy) {
    const SyncSeen& from = item.seen[action.from];
    std::snprintf(head, sizeof head, "copy   %zu>%zu %14s  ", action.from + 1, tree + 1,
                  Grouped(from.bytes).c_str());
    // Only a real directory gets the trailing backslash.
    return head + path + (from.kind == Seen::kDirectory ? "\\" : "");
  }
  std::snprintf(head, sizeof head, "delete   %zu %14s  ", tree + 1,
                Grouped(item.seen[tree].bytes).c_str());
  return head + path + (item.seen[tree].kind == Seen::kDirectory ? "\\" : "");
}

void SyncPlanBrowser::Rebuild(std::int32_t index) {
  // The whole list is remade from the plan, the filter and the marks, so it always reflects the
  // edits made so far.
  Ref<List> list = List::EmptyU();
  const std::vector<SyncTotals> totals = plan_.Totals();
  for (std::size_t t = 0; t < totals.size(); ++t) {
    const SyncTotals& total = totals[t];
    const std::string text =
        std::to_string(t + 1) + " " + names_[t] + ": copy " + Grouped(total.copies) + " (" +
        Grouped(total.copy_bytes) + " bytes), delete " + Grouped(total.deletes) + " (" +
        Grouped(total.delete_bytes) + " bytes), conflicts " + Grouped(total.conflicts);
    list = List::AppendU(std::move(list), StringItem::MakeCopyU(text.c_str()));
  }
  const char* shown = filter_ == Filter::kAll         ? "All actions"
                      : filter_ == Filter::kConflicts ? "Only conflicts"
                                                      : "Only deletes";
  const std::string legend =
      std::string(shown) + ". Space mark, Enter run, F7 leave, F8 copy from, F9 filter";
  list = List::AppendU(std::move(list), StringItem::MakeCopyU(legend.c_str()));
  header_ = totals.size() + 1;
  lines_.clear();
  const std::vector<SyncItem>& items = plan_.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SyncItem& item = items[i];
    // A conflict line shows under All and Only conflicts. Only conflicts then skips all actions,
    // and Only deletes shows delete lines alone.
    if (item.conflict != nullptr && filter_ != Filter::kDeletes) lines_.push_back({i, kNoTree});
    if (filter_ == Filter::kConflicts) continue;
    for (std::size_t t = 0; t < item.actions.size(); ++t) {
      const Act kind = item.actions[t].kind;
      // Copies are listed only under All. Empty and conflict actions never get a line of their
      // own.
      if (kind == Act::kDelete || (kind == Act::kCopy && filter_ == Filter::kAll)) {
        lines_.push_back({i, t});
      }
    }
  }
  for (const Line& line : lines_) {
    const bool marked = marked_.count({line.item, line.tree}) != 0;
    // A leading "*" shows a mark, a space otherwise, so the columns stay aligned.
    const std::string text = (marked ? "*" : " ") + ActionText(items[line.item], line.tree);
    list = List::AppendU(std::move(list), StringItem::MakeCopyU(text.c_str()));
  }
  // The cursor stays at its place in the list, the first action at the start.
  if (index < 0) index = static_cast<std::int32_t>(header_);
  auto cursor = std::make_unique<ListCursor>(list, nullptr, 1);
  // The fresh cursor is stepped index + 1 times to land on that list position.
  cursor->MStepI(index + 1);
  MSetListCursorV(std::move(cursor));
}

const SyncPlanBrowser::Line* SyncPlanBrowser::Current() const {
  const std::int32_t index = list_cursor()->index();
  // The totals and legend lines have no Line, so they give nullptr and the line keys are not
  // offered there.
  if (index < static_cast<std::int32_t>(header_) ||
      index >= static_cast<std::int32_t>(header_ + lines_.size())) {
    return nullptr;
  }
  return &lines_[index - header_];
}

bool SyncPlanBrowser::Holds(const Line& line, std::size_t tree) const {
  const Seen kind = plan_.items()[line.item].seen[tree].kind;
  // For a conflict line tree never equals kNoTree, so any tree holding the name qualifies. Absent
  // and outside entries do not.
  return tree != line.tree && kind != Seen::kAbsent && kind != Seen::kOutside;
}

void SyncPlanBrowser::CopyFrom(const Line& line, std::size_t from) {
  SyncItem& item = plan_.items()[line.item];
  if (line.tree != kNoTree) {
    // An action line simply becomes a copy from the chosen tree, whatever it was before.
    item.actions[line.tree] = {Act::kCopy, from};
    return;
  }
  // The user settles the conflict: every tree in it gets the chosen tree's entry.
  for (std::size_t t = 0; t < item.actions.size(); ++t) {
    if (item.actions[t].kind != Act::kConflict) continue;
    // Trees outside the conflict keep their actions. For a conflict in trees 0 and 2 settled from
    // tree 2, tree 0 copies from 2 and tree 2 gets an empty action.
    item.actions[t] = t == from ? SyncAction{} : SyncAction{Act::kCopy, from};
  }
  // Clearing the reason removes the conflict line on the next Rebuild.
  item.conflict = nullptr;
}

void SyncPlanBrowser::CopyFromOther(const Line& current) {
  // The marked lines, or else the current one.
  std::vector<Line> lines;
  for (const Line& line : lines_) {
    if (marked_.count({line.item, line.tree}) != 0) lines.push_back(line);
  }
  if (lines.empty()) lines.push_back(current);
  std::vector<std::size_t> trees;
  std::vector<std::string> texts;
  // A tree is offered when it holds the name of at least one of the lines, so with several lines
  // some may stay unchanged below.
  for (std::size_t t = 0; t < plan_.tree_count(); ++t) {
    bool holds = false;
    for (const Line& line : lines) holds = holds || Holds(line, t);
    if (!holds) continue;
    trees.push_back(t);
    texts.push_back(std::to_string(t + 1) + " " + names_[t]);
  }
  // With no tree to offer, the user is told and the plan is left alone.
  if (trees.empty()) {
    ConfirmContinueI(kTitle, "No other tree holds ",
                     MarkedName(plan_.items()[current.item].dos_path).c_str());
    return;
  }
  const int picked = PickI(texts, "Copy from which tree?");
  // trees maps the picked position back to the tree index, since only trees holding a name were
  // listed.
  if (picked < 0) return;
  // A line whose name the chosen tree lacks stays as it was.
  for (const Line& line : lines) {
    if (Holds(line, trees[picked])) CopyFrom(line, trees[picked]);
  }
  // Marks are cleared even for lines the chosen tree could not supply.
  marked_.clear();
}

int SyncPlanBrowser::MHandleJobI() {
  const Line* line = Current();
  const std::int32_t index = list_cursor()->index();
  // Space, F7 and F8 need an action or conflict line; F9, Enter and the base keys work on any
  // line.
  if (line != nullptr && MOfferI(' ', "Mark or unmark this line") != 0) {
    const std::pair<std::size_t, std::size_t> key = {line->item, line->tree};
    // erase returns 0 when the key was not marked, so the same key toggles the mark.
    if (marked_.erase(key) == 0) marked_.insert(key);
    // The cursor moves one line down, so repeated Space marks a run of lines.
    Rebuild(index + 1);
    Relayout();
    return 0;
  }
  if (line != nullptr && MOfferI(kF7, "Leave this one (or the marked ones) alone") != 0) {
    // Without marks, F7 acts on the current line alone.
    if (marked_.empty()) marked_.insert({line->item, line->tree});
    for (const auto& [item, tree] : marked_) {
      // Conflict lines are skipped, so F7 leaves a conflict as it is and only its mark goes.
      if (tree != kNoTree) plan_.items()[item].actions[tree] = SyncAction{};
    }
    marked_.clear();
    // A cleared action loses its line, so keeping the index puts the cursor on the line that
    // followed.
    Rebuild(index);
    Relayout();
    return 0;
  }
  if (line != nullptr && MOfferI(kF8, "Copy it (or the marked ones) from another tree") != 0) {
    CopyFromOther(*line);
    Rebuild(index);
    Relayout();
    return 0;
  }
  if (MOfferI(kF9, "Filter: only conflicts, only deletes, all") != 0) {
    // Marks are dropped because the set of shown lines changes; the filter cycles All, conflicts,
    // deletes, then All again.
    marked_.clear();
    filter_ = filter_ == Filter::kAll         ? Filter::kConflicts
              : filter_ == Filter::kConflicts ? Filter::kDeletes
                                              : Filter::kAll;
    Rebuild(-1);
    Relayout();
    return 0;
  }
  if (MOfferI(key::kEnter, "Run the plan") != 0) {
    // run_ is what MSyncTreesI reads once the browser has ended.
    run_ = true;
    return 1;
  }
  // Every other key goes to the base browser.
  return BoxedListBrowser::MHandleJobI();
}

// Runs the plan with progress; Esc asks whether to stop. The summary says what was done.
void RunPlanV(const SyncPlan& plan, const std::vector<std::string>& roots) {
  std::vector<std::string> notices;
  SyncOutcome outcome;
  {
    StoppableWork stoppable("Stop making the trees match?");
    ProgressNotice progress(kTitle, true);
    SyncRun run(plan, roots);
    const auto started = std::chrono::steady_clock::now();
    outcome = run.RunI(
        [&](const SyncProgress& state) {
          // Returning false stops the run when the user has confirmed the stop.
          if (WorkStopRequestedI()) return false;
          if (progress.MDueI()) {
            std::string figures = GroupedNumberText(state.actions_done) + " of " +
                                  GroupedNumberText(state.actions_total) + " actions, " +
                                  BytesDoneText(static_cast<std::int64_t>(state.bytes_done),
                                                static_cast<std::int64_t>(state.bytes_total));
            // Time left, from the pace of the bytes copied so far.
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // Needs copied bytes to divide by and a full second of pace. After 10 s with 25 of 100
            // MB copied, 10 × 75 / 25 gives about 30 s left.
            if (state.bytes_done > 0 && seconds >= 1) {
              const double left = seconds *
                                  static_cast<double>(state.bytes_total - state.bytes_done) /
                                  static_cast<double>(state.bytes_done);
              figures +=
                  ", about " + GroupedNumberText(static_cast<std::int64_t>(left + 0.5)) + " s left";
            }
            progress.MShowFiguresV(figures);
          }
          return true;
        },
        [&](const SyncItem& item, std::size_t tree, const std::string& why) {
          // Notices are collected rather than shown, so the run is not held up; the summary shows
          // some of them afterwards.
          notices.push_back(MarkedName(item.dos_path) + " (" + std::to_string(tree + 1) +
                            "): " + why);
        });
  }
  std::string summary = GroupedNumberText(outcome.done) + " done, " +
                        GroupedNumberText(outcome.skipped) + " skipped, " +
                        GroupedNumberText(outcome.failed) + " failed, " +
                        GroupedNumberText(outcome.conflicts) + " conflicts left.";
  if (outcome.stopped) summary += "\nStopped: " + GroupedNumberText(outcome.left) + " not done.";
  // At most five notices are shown; "..." marks that more were dropped.
  constexpr std::size_t kShown = 5;
  for (std::size_t i = 0; i < notices.size() && i < kShown; ++i) summary += "\n" + notices[i];
  if (notices.size() > kShown) summary += "\n...";
  ConfirmContinueI(kTitle, summary.c_str());
}

}  // namespace

// Returns 1 when nothing was run (too few paths, cancelled, unreadable, archive, nothing to do or
// refused), and 0 after a run.
int MSyncTreesI(List* paths, const std::string& mask, const VersionRules& rules) {
  std::vector<std::string> roots, names;
  ListWalk walk(paths);
  while (HashItem* item = walk.NextP()) {
    // Every item in paths is treated as a PathName.
    auto* path = static_cast<PathName*>(item);
    roots.push_back(path->DosText());
    names.push_back(MarkedName(path->DisplayText()));
  }
  if (roots.size() < 2) {
    ConfirmContinueI(kTitle, "Two or more paths are needed.");
    return 1;
  }
  // The choice order sets what each index means: 0 is newest, 1 to n are mirror, and n+1 to 2n are
  // update, with n the number of roots.
  std::vector<std::string> choices = {"newest    every tree gets the newest version; none deleted"};
  for (std::size_t t = 0; t < roots.size(); ++t) {
    choices.push_back("mirror=" + std::to_string(t + 1) + "  every tree becomes like " + names[t]);
  }
  for (std::size_t t = 0; t < roots.size(); ++t) {
    choices.push_back("update=" + std::to_string(t + 1) + "  newer and missing from " + names[t]);
  }
  const int choice = PickI(choices, "Make the trees match by which rule?");
  if (choice < 0) return 1;
  SyncRule rule;
  if (choice > 0) {
    // With three roots, choice 2 gives mirror of tree index 1, and choice 5 gives (5 − 1) % 3 = 1,
    // update of tree index 1. Choice 0 keeps the default-constructed rule.
    const std::size_t t = static_cast<std::size_t>(choice - 1) % roots.size();
    rule = {choice <= static_cast<int>(roots.size()) ? SyncRule::Kind::kMirror
                                                     : SyncRule::Kind::kUpdate,
            t};
  }

  ComparedTrees trees;
  std::vector<ComparedTrees::Problem> problems;
  int read;
  {
    // The notice lasts only while the trees are read, so the message boxes below are not shown
    // beneath it.
    ProgressNotice notice("Making the plan", true);
    read = trees.ReadI(roots, problems);
  }
  if (read != 0) {
    // Only the first problem is reported. A nested entry is shown below its tree's name with a
    // backslash.
    const ComparedTrees::Problem& problem = problems.front();
    const std::string where = problem.entry == 0 ? names[problem.tree]
                                                 : names[problem.tree] + "\\" +
                                                       TreeComparison::RelativePath(
                                                           trees.tree(problem.tree), problem.entry);
    ConfirmContinueI(kTitle, "Nothing planned: cannot read ", MarkedName(where).c_str());
    return 1;
  }
  // Trees inside an archive are refused only after all of them have been read.
  for (std::size_t t = 0; t < trees.count(); ++t) {
    if (trees.InArchive(t)) {
      ConfirmContinueI(kTitle,
                       "A place inside an archive cannot be synchronized: ", names[t].c_str());
      return 1;
    }
  }
  SyncPlan plan;
  {
    ProgressNotice notice("Making the plan", true);
    // The comparison lives only in this block, while the plan is built.
    TreeComparison comparison(trees.snapshots(), rules, mask,
                              [&trees](const std::vector<TreeComparison::Copy>& copies) {
                                return trees.CompareContentI(copies, nullptr);
                              });
    plan.Build(trees, comparison, rules, mask, rule);
  }
  if (plan.Empty()) {
    ConfirmContinueI(kTitle, "The trees match: nothing to do.");
    return 1;
  }
  // The browser edits plan directly; its run flag alone says whether Enter ended it.
  auto* browser = new SyncPlanBrowser(plan, names, SyncRuleText(rule));
  browser->MRunI();
  const bool run = browser->run();
  delete browser;
  if (!run) return 1;
  // Counted after the browser, since F7 may have emptied every action; conflicts are not counted
  // as actions.
  long actions = 0;
  for (const SyncItem& item : plan.items()) {
    for (const SyncAction& action : item.actions) {
      actions += action.kind == Act::kCopy || action.kind == Act::kDelete ? 1 : 0;
    }
  }
  if (actions == 0) {
    ConfirmContinueI(kTitle, "The plan has nothing left to do.");
    return 1;
  }
  const std::string question = "Run the plan: " + GroupedNumberText(actions) + " actions?";
  // Anything but an accepted yes leaves the trees untouched.
  if (ConfirmYesNoI(question.c_str()) != Reply::kAccepted) return 1;
  RunPlanV(plan, roots);
  return 0;
}
