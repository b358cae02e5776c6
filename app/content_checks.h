#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "listing/file_line_tool.h"
#include "listing/version_rules.h"
#include "platform/work_queue.h"

// The content checks of the main window: the copies of a file name whose sizes and
// attributes are equal are compared by their bytes, whatever their times. A background
// thread reads; its verdicts are taken in on the main thread, at idle time, and the file
// lines draw them (copies of equal bytes share one line, copies of one version with other
// bytes get lines of their own).
class ContentChecks {
 public:
  // One entry to check: its name, and per version (in version order) its facts and the
  // host paths of its copies (in path order), each empty when it cannot be read (a copy
  // inside an archive).
  struct Request {
    std::string name;
    std::vector<VersionFacts> facts;
    std::vector<std::vector<std::string>> hosts;
    // Per version, the host spelling of its name: versions spelled apart stay apart,
    // whatever their bytes (none given: all alike).
    std::vector<std::string> spellings;
  };

  // Takes in what the cache file remembers.
  ContentChecks();
  ContentChecks(const ContentChecks&) = delete;
  ContentChecks& operator=(const ContentChecks&) = delete;

  // Forgets every verdict and drops the queued work: another listing or rule set.
  void Restart(const VersionRules& rules);
  // True when the entry's verdict has arrived.
  bool Known(const std::string& name) const { return checked_.count(name) != 0; }
  // Queues these checks in order, dropping what was queued before. An entry with versions
  // to compare shows "?" on them until its verdict arrives; one without any gets no verdict.
  // True when a verdict was set.
  bool Ask(std::vector<Request> requests);
  // Takes in the verdicts that arrived: true when one changed.
  bool Collect();
  // True while checks are queued or running.
  bool Busy() { return worker_.Busy(); }

  const ContentTable& table() const { return table_; }

  // Which copies are to be compared: "?" on the line of each version that has a copy to
  // compare with another one, ' ' on the others; the copies of each version on its line.
  static ContentVerdict Plan(const Request& request, const VersionRules& rules);
  // Reads and compares (through the session's cache): each copy joins the first earlier
  // one whose bytes are equal to its own. Runs on any thread; once `stop` says so the
  // reading ends, and the verdict is not to be used.
  static ContentVerdict Check(const Request& request, const VersionRules& rules,
                              const std::function<bool()>& stop = nullptr);

 private:
  ContentTable table_;                       // main thread only
  std::unordered_set<std::string> checked_;  // the names whose verdicts arrived
  VersionRules rules_;
  WorkQueue<ContentVerdict> worker_;  // last: stopped and joined before the rest goes
};
