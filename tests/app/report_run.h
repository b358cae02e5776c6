#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/tree_report.h"
#include "core/lru_heap.h"

// What a report run printed and its exit status.
struct ReportRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the report for a whole command line (`qim --report ...`) in this process, as the
// program would: status 2 with the reason when the options are wrong.
inline ReportRun RunReportWords(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ReportOptions options;
  std::string error;
  ReportRun run;
  if (ReadReportOptionsI(static_cast<int>(words.size()), argv.data(), options, error) != 0) {
    run.status = 2;
    run.err = error;
    return run;
  }
  std::ostringstream out, err;
  run.status = ReportTreesI(options, out, err);
  LRUHeap::Program().MDiscardAllV();
  run.out = out.str();
  run.err = err.str();
  return run;
}
