#include "app/program.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/lists_viewer.h"
#include "app/program_packages.h"
#include "app/sync_command.h"
#include "app/tree_report.h"
#include "browse/help.h"
#include "core/heap.h"
#include "core/lru_heap.h"
#include "files/content_cache.h"
#include "files/program_paths.h"
#include "listing/exclusions.h"
#include "platform/chdir_file.h"
#include "platform/console.h"
#include "platform/diagnostic.h"
#include "platform/dos_drives.h"
#include "platform/end_signals.h"
#include "platform/process_basics.h"
#include "platform/trash.h"
#include "ui/box_pane.h"

namespace {

// Drive mappings that cannot work are named before anything is read through them, so
// that "No such file" for a path has its cause beside it.
void SayDriveProblems() {
  const char* drives = PlatformEnvironmentValue("QIM_DRIVES");
  if (drives == nullptr) return;
  for (const std::string& problem : DosDriveMappingProblems(drives)) {
    std::cerr << "qim: QIM_DRIVES: " << problem << "\n";
  }
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const CommandLineAction action = ReadCommandLine(argc, argv);
  if (action == CommandLineAction::kRun || action == CommandLineAction::kReport) {
    SayDriveProblems();
  }
  switch (action) {
    case CommandLineAction::kHelp:
      PrintUsage(std::cout);
      return 0;
    case CommandLineAction::kVersion:
      PrintVersion(std::cout);
      return 0;
    case CommandLineAction::kReport:
      return RunTreeReport(argc, argv, std::cout, std::cerr);
    case CommandLineAction::kSync:
      return RunSyncCommand(argc, argv, std::cout, std::cerr);
    case CommandLineAction::kError: {
      std::string error;
      CommandLineError(argc, argv, error);
      std::cerr << "qim: " << error << " (qim --help lists the options)\n";
      return 2;
    }
    case CommandLineAction::kRun:
      break;
  }
  TheConsole().SetMouseWanted(MouseWanted(argc, argv, std::getenv("QIM_MOUSE")));
  SetTrashUsed(TrashWanted(argc, argv));
  // The archivers that ship with QIM come before any of the same name.
  PutArchiversOnPathI();
  int status;
  {
    // Held until the packages are gone: a signal while the program ends must not cut
    // its clean-up short, nor may one before the screen is up kill it outright.
    ScopedEndSignals end_signals;
    ProgramPackages packages;
    status = MainEntryI(argc, argv);
  }
  return status;
}

int MainEntryI(int argc, char** argv) {
  // Two text blocks taken and given back at once, the second first: the arena
  // exists before the first window is built.
  void* first = HeapAllocRounded(2000);
  void* second = HeapAllocRounded(2000);
  HeapFree(second);
  HeapFree(first);
  // Exclusions hold for the whole run, from the first listing on.
  const std::vector<std::string> exclusions =
      ExclusionArguments(argc, argv, PlatformEnvironmentValue(kExcludeVariable));
  if (int bad = FindIncompletePatternI(exclusions); bad >= 0) {
    WriteDiagnostic("qim: exclusion pattern lacks its ]: " + exclusions[bad] + "\n");
    return 2;
  }
  InstallExclusionsI(exclusions);
  // The tolerance and the hour shift hold for every listing of the run.
  VersionRules rules;
  std::string rule_error;
  if (VersionRuleArguments(argc, argv, rules, rule_error) != 0) {
    WriteDiagnostic("qim: " + rule_error + "\n");
    InstallExclusionsI({});
    return 2;
  }
  const bool content = rules.content;
  rules.content = false;
  if (NoCacheOption(argc, argv)) ContentCache::Session().SetFileUse(false);
  SetListingRules(rules);
  SetHelpViewer(MViewHelpV);
  std::string exit_directory;
  std::string refused;  // the path argument that could not be shown (unreadable, or a
                        // duplicate whose message was abandoned)
  {
    ListsViewer viewer(nullptr, ListsViewer::Mode::kViewer);
    viewer.MFillParentV();
    if (DifferencesOnlyOption(argc, argv)) viewer.MSetDifferencesOnlyV(1);
    if (CompareModeOption(argc, argv)) viewer.MSetCompareModeV(1);
    if (content) viewer.MSetContentChecksV(1);
    // The arguments in order up to the first one refused; none means ".".
    const std::vector<std::string> paths = PathArguments(argc, argv);
    int added = 1;
    if (paths.empty()) {
      added = viewer.MAddPathI(".");
      if (added == 0) refused.push_back('.');
    } else {
      for (size_t i = 0; i < paths.size() && added != 0; ++i) {
        added = viewer.MAddPathI(paths[i].c_str());
        if (added == 0) refused = paths[i];
      }
    }
    // The paths given at the start take their keys in the order shown.
    viewer.MRestartKeysV();
    viewer.MShowV();
    // After a refused argument (its message has been shown) the window is drawn
    // once and the program ends without the loop.
    if (added != 0) viewer.MLoopI(1);
    exit_directory = viewer.exit_directory();
  }
  // What content checks found this run is kept for the next.
  ContentCache::Session().SaveFile();
  SetHelpViewer(nullptr);
  // Ended through "Exit to directory": the shell that started the program may
  // follow into the directory.
  if (!exit_directory.empty()) {
    if (int error = WriteChdirFileI(exit_directory)) {
      const char* reason = PlatformErrorText(error);
      WriteDiagnostic(std::string(kChdirFileVariable) + ": " +
                      (reason != nullptr ? reason : "write failed") + "\n");
    }
  }
  // Every cached listing and open file goes before the packages do.
  LRUHeap::Program().MDiscardAllV();
  InstallExclusionsI({});
  SetListingRules({});
  // A path that could not be shown is an error for whoever started the program: its
  // message was on the screen, and one line names it once the screen is down.
  if (!refused.empty()) {
    std::string line = "qim: could not show ";
    line += refused;
    line += '\n';
    WriteDiagnostic(line);
    return 2;
  }
  return 0;
}
