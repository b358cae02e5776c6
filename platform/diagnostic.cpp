/*
 * Sends diagnostic text to stderr while the screen is down, and to a log file with control bytes
 * escaped while it is up. SetDiagnosticLog switches between the two modes by its path. Lasting
 * diagnostics gathered while the screen is up are written to stderr when an empty path brings it
 * down.
 */
#include "platform/diagnostic.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {
// The open log, or -1 when the screen is down, the path was kNoDiagnosticLog, or open failed.
int log_fd = -1;
// While the screen is up: diagnostics go to the log, or nowhere when it is missing.
bool screen_up = false;
// Lasting diagnostics that came while the screen was up.
std::string lasting;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    // On an error or a zero-byte write the rest of the text is given up rather than retried.
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}
}  // namespace

void WriteDiagnostic(std::string_view text) {
  if (!screen_up) {
    WriteAll(2, text.data(), text.size());
    return;
  }
  if (log_fd < 0) return;
  std::string escaped;
  for (unsigned char c : text) {
    // Newlines pass through; other bytes below 32 and byte 127 become \xHH, so ESC (27) is written
    // as \x1b.
    if ((c < 32 && c != '\n') || c == 127) {
      static const char hex[] = "0123456789abcdef";
      escaped += "\\x";
      escaped += hex[c >> 4];
      escaped += hex[c & 15];
    } else {
      escaped += static_cast<char>(c);
    }
  }
  WriteAll(log_fd, escaped.data(), escaped.size());
}

void SetDiagnosticLog(std::string_view path) {
  if (log_fd >= 0) ::close(log_fd);
  log_fd = -1;
  screen_up = !path.empty();
  if (!screen_up) {
    if (!lasting.empty()) WriteAll(2, lasting.data(), lasting.size());
    lasting.clear();
    return;
  }
  if (path == kNoDiagnosticLog) return;
  std::string p(path);
  log_fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void WriteLastingDiagnostic(std::string_view text) {
  WriteDiagnostic(text);
  if (screen_up) lasting += text;
}
