#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/ref.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "paths/path_name.h"
#include "support/dos_test_drive.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

// What the error reports showed during a test: the message part ("open()", "read()", ...)
// of each, with its code.
struct RecordedReport {
  std::string message;
  int code = 0;
};

class ReportRecorder {
 public:
  ReportRecorder() {
    reports().clear();
    SetErrorNotice(Record);
  }
  ~ReportRecorder() { SetErrorNotice(nullptr); }
  ReportRecorder(const ReportRecorder&) = delete;
  ReportRecorder& operator=(const ReportRecorder&) = delete;

  static std::vector<RecordedReport>& reports() {
    static std::vector<RecordedReport> recorded;
    return recorded;
  }

 private:
  // The notice text is "Failure in " + message + ".\n\n" + system text + "\nError code ".
  static int Record(const char* text, int code) {
    std::string_view t(text);
    std::string_view prefix = "Failure in ";
    if (t.substr(0, prefix.size()) == prefix) t.remove_prefix(prefix.size());
    size_t end = t.rfind(".\n\n");
    reports().push_back({std::string(t.substr(0, end)), code});
    return 0;
  }
};

inline Ref<PathName> Path(std::string_view text) {
  return PathName::FromTextU(text);
}

inline Ref<OpenFile> Open(std::string_view text) {
  return MOpenUOpenFile(Path(text).get(), 0);
}

// The bytes a reader delivers forward from its position, or backward (in the order read).
inline std::string ReadForward(FileReader& reader) {
  std::string out;
  for (int c; (c = reader.MNextI()) >= 0;) out += static_cast<char>(c);
  return out;
}
inline std::string ReadBackward(FileReader& reader) {
  std::string out;
  for (int c; (c = reader.MPreviousI()) >= 0;) out += static_cast<char>(c);
  return out;
}

// A drive T: on a fresh temporary tree, with the reports recorded.
class FilesTest : public testing::Test {
 protected:
  FilesTest() : drive_('T', tree_.root()) {}

  TempTree tree_;
  ScopedDosDrive drive_;
  ReportRecorder reports_;
};

// Bytes whose value tells their offset apart within 251 (a prime, so block-sized shifts
// show).
inline std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}
