/*
 * Texts starting with '/' pass unchanged; others go through DosPathToHost, empty when it fails.
 */
#include "tools/dos_args.h"

#include "platform/dos_path.h"

std::string HostPathForArgument(std::string_view text) {
  if (!text.empty() && text.front() == '/') return std::string(text);
  std::string host;
  if (DosPathToHost(text, host) != 0) return {};
  return host;
}
