/*
 * Runs lsar and unar as child processes and turns their results into ArchiveMember records.
 * ReadArchive takes lsar's JSON listing through ParseLsarJson, which maps each entry's XAD fields
 * onto a member, and TestMembers reruns lsar in test mode for chosen indices. A member reaches a
 * caller's descriptor either by UnpackMembers into a directory and then CopyUnpackedMember, or by
 * WriteMemberData streaming it from unar. UnpackWithArc does the same with the arc program for one
 * .ARC member. Every lsar and unar run gets ToolEnvironment's zone so that ParseDate reads local
 * times.
 */
#include "tools/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/spawn.h"

namespace {

using Json = nlohmann::json;

// lsar and unar take an argument starting with '-' as an option (and GNUstep
// may expand a leading '~'), so relative paths get a "./" in front.
std::string PathArgument(const std::string& path) {
  // For example, "-x.arc" becomes "./-x.arc", "/srv/a.arc" stays as it is, and an empty path
  // passes unchanged.
  return path.empty() || path.front() == '/' ? path : "./" + path;
}

// GNUstep ignores TZ; without this its dates would be in the system's zone.
std::vector<std::string> ToolEnvironment() {
  std::vector<std::string> env;
  // For example, TZ=":Europe/Paris" gives GNUSTEP_TZ=Europe/Paris with the colon stripped; an
  // unset or empty TZ, or exactly ":/etc/localtime", adds nothing.
  const char* tz = std::getenv("TZ");
  // The system's zone (as the programs name it when TZ is unset) is GNUstep's default.
  if (tz && *tz && std::strcmp(tz, ":/etc/localtime") != 0)
    env.push_back(std::string("GNUSTEP_TZ=") + (tz[0] == ':' ? tz + 1 : tz));
  return env;
}

// Runs lsar or unar with standard input at its end; its output goes into the file
// (when given) or is read, its errors are read apart.
SpawnResult RunTool(const std::vector<std::string>& argv, int stdout_fd = -1) {
  // Errors are always captured for LastLine; callers that parse JSON pass no descriptor and read
  // run.output.
  SpawnOptions options;
  options.extra_env = ToolEnvironment();
  options.output_fd = stdout_fd;
  options.capture_output = true;
  options.capture_errors = true;
  return SpawnAndWait(argv, options);
}

// Why a tool could not be run, for messages: "cannot run lsar: ...".
std::string CannotRun(const std::string& program, const SpawnResult& run) {
  // When the tool did not start, run.code carries an errno value; ENOENT gets a plainer wording.
  return "cannot run " + program + ": " +
         (run.code == ENOENT ? "program not found on PATH" : std::strerror(run.code));
}

// The last non-empty line of a tool's error output, for messages.
std::string LastLine(const std::string& text) {
  // Example: for "a\nerror: bad\n\n", end lands on 'd' and start just after the first newline,
  // giving "error: bad"; text made only of whitespace gives an empty string.
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return {};
  std::size_t start = text.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end + 1 - start);
}

// Floats, strings and missing keys give nullopt, so callers supply their own default with
// value_or.
std::optional<long long> NumberField(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) return static_cast<long long>(it->get<unsigned long long>());
  if (it->is_number_integer()) return it->get<long long>();
  return std::nullopt;
}

std::string TextField(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A flag counts whether it is given as a nonzero number or as JSON true; anything else is false.
bool FlagField(const Json& object, const char* key) {
  auto value = NumberField(object, key);
  if (value) return *value != 0;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// lsar writes dates as "1993-12-31 12:34:56 +0000", in its zone, which
// ToolEnvironment made ours.
std::optional<LocalDateTime> ParseDate(const std::string& text) {
  // Only the leading six numbers are scanned; the zone suffix is ignored, because ToolEnvironment
  // already matched lsar's zone to ours.
  LocalDateTime t;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                  &t.second) != 6)
    return std::nullopt;
  // The day is checked only against 1 to 31, and a second of 60 admits a leap second.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
    return std::nullopt;
  return t;
}

// The host system's name for the entry, where the format records it.
std::string HostSystemName(const Json& entry) {
  // The first key ending in "OSName" is used, whatever prefix the format gives it.
  for (const auto& [key, value] : entry.items()) {
    if (EndsWith(key, "OSName") && value.is_string()) return value.get<std::string>();
  }
  return {};
}

void ReadAttributes(const Json& entry, ArchiveMember& member) {
  // POSIX permissions take precedence: a clear write bit 0200 means read-only, and the low 07777
  // bits become mode. For example, 0100444 gives read_only and mode 0444.
  if (auto posix = NumberField(entry, "XADPosixPermissions")) {
    member.read_only = !(*posix & 0200);
    member.mode = static_cast<std::uint32_t>(*posix & 07777);
    return;
  }
  auto dos = NumberField(entry, "XADDOSFileAttributes");
  if (!dos) dos = NumberField(entry, "XADWindowsFileAttributes");
  if (!dos) return;
  if (HostSystemName(entry) == "Unix") {  // the field holds a Unix mode there
    member.read_only = !(*dos & 0200);
    member.mode = static_cast<std::uint32_t>(*dos & 07777);
    return;
  }
  // DOS attribute bits: 0x01 is read-only, 0x02 hidden and 0x04 system. For example, 0x21 sets
  // only read_only.
  member.read_only = *dos & 0x01;
  member.hidden = *dos & 0x02;
  member.system = *dos & 0x04;
}

ArchiveMember ParseMember(const Json& entry) {
  ArchiveMember member;
  member.index = NumberField(entry, "XADIndex").value_or(0);
  member.path = TextField(entry, "XADFileName");
  member.size = static_cast<std::uint64_t>(NumberField(entry, "XADFileSize").value_or(0));
  // A missing compressed size copies the unpacked size, as for stored data.
  member.packed_size =
      static_cast<std::uint64_t>(NumberField(entry, "XADCompressedSize").value_or(member.size));
  member.modified = ParseDate(TextField(entry, "XADLastModificationDate"));
  member.method = TextField(entry, "XADCompressionName");
  member.directory = FlagField(entry, "XADIsDirectory");
  member.link = FlagField(entry, "XADIsLink");
  member.host_system = HostSystemName(entry);
  auto data_offset = NumberField(entry, "XADDataOffset");
  auto data_length = NumberField(entry, "XADDataLength");
  // data_end is set only when both values are present and non-negative; for example, offset 100
  // with length 50 gives 150, which ReadArchive compares with the file size.
  if (data_offset && data_length && *data_offset >= 0 && *data_length >= 0)
    member.data_end = static_cast<std::uint64_t>(*data_offset) + *data_length;
  for (const auto& [key, value] : entry.items()) {
    // Any key ending in CRC32 or CRC16 counts; when there are several, the last one iterated wins.
    int bits = EndsWith(key, "CRC32") ? 32 : EndsWith(key, "CRC16") ? 16 : 0;
    if (bits && value.is_number_integer()) {
      member.crc = static_cast<std::uint32_t>(value.get<long long>());
      member.crc_bits = bits;
    }
  }
  ReadAttributes(entry, member);
  // Directories report no data, whatever sizes lsar recorded.
  if (member.directory) member.size = member.packed_size = 0;
  return member;
}

}  // namespace

ArchiveContents ParseLsarJson(std::string_view json) {
  ArchiveContents contents;
  // The parse raises no exceptions: malformed input yields a discarded value, which is caught just
  // below.
  Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    contents.error = "unreadable listing from lsar";
    return contents;
  }
  auto list = doc.find("lsarContents");
  if (list != doc.end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (entry.is_object()) contents.members.push_back(ParseMember(entry));
    }
  }
  contents.format = TextField(doc, "lsarFormatName");
  // With lsarError, a missing format name means lsar recognised nothing, while a named format
  // means it could not read the whole archive; members already parsed are kept either way.
  if (doc.contains("lsarError")) {
    contents.not_own_format = contents.format.empty();
    contents.error = contents.not_own_format ? "not a known archive" : "damaged archive";
  }
  return contents;
}

ArchiveContents ReadArchive(const std::string& archive) {
  SpawnResult run = RunTool({"lsar", "-nr", "-ja", PathArgument(archive)});
  if (!run.Started()) {
    ArchiveContents failed;
    failed.error = CannotRun("lsar", run);
    return failed;
  }
  ArchiveContents contents = ParseLsarJson(run.output);
  // A nonzero exit with otherwise clean JSON still counts as damaged.
  if (contents.error.empty() && !run.Succeeded()) contents.error = "damaged archive";
  // lsar lists a member whose data was cut off by the end of the file (a .zip
  // read through its local headers) without complaint.
  struct stat st;
  // This check runs only when nothing else failed and stat succeeds. The first member whose
  // data_end passes st_size sets the error and returns, skipping the stderr detail below.
  if (contents.error.empty() && stat(archive.c_str(), &st) == 0) {
    for (const auto& member : contents.members) {
      if (member.data_end && *member.data_end > static_cast<std::uint64_t>(st.st_size)) {
        contents.error =
            "damaged archive (" + member.path + ": data cut off by the end of the file)";
        return contents;
      }
    }
  }
  // Appends lsar's last stderr line in parentheses, when there is one.
  if (!contents.error.empty()) {
    std::string detail = LastLine(run.errors);
    if (!detail.empty()) contents.error += " (" + detail + ")";
  }
  return contents;
}

std::map<long long, std::string> TestMembers(const std::string& archive,
                                             const std::vector<const ArchiveMember*>& members) {
  std::map<long long, std::string> failures;
  // With no members there is no lsar run and there are no failures.
  if (members.empty()) return failures;
  std::vector<std::string> argv = {"lsar", "-nr", "-t", "-ja", "-i", PathArgument(archive)};
  // -i selects entries by index, so each wanted member's index follows the archive.
  for (const ArchiveMember* member : members) argv.push_back(std::to_string(member->index));
  SpawnResult run = RunTool(argv);
  std::map<long long, std::string> results;
  if (run.Started()) {
    Json doc = Json::parse(run.output, nullptr, false);
    auto list = doc.is_object() ? doc.find("lsarContents") : doc.end();
    if (doc.is_object() && list != doc.end() && list->is_array()) {
      for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        auto index = NumberField(entry, "XADIndex");
        if (index) results[*index] = TextField(entry, "lsarTestResult");
      }
    }
  }
  // A member missing from lsar's output counts as damaged, while "ok" and "not_tested" pass. If
  // lsar could not start, every member gets the cannot-run message.
  for (const ArchiveMember* member : members) {
    auto it = results.find(member->index);
    std::string result = it == results.end() ? std::string() : it->second;
    if (result == "ok" || result == "not_tested") continue;
    std::string why = !run.Started()               ? CannotRun("lsar", run)
                      : result.empty()             ? "damaged archive"
                      : result == "wrong_checksum" ? "damaged data (wrong checksum)"
                                                   : "damaged data (" + result + ")";
    failures[member->index] = why;
  }
  return failures;
}

bool WriteMemberData(const std::string& archive, const ArchiveMember& member, int fd,
                     std::string* error) {
  // unar's output goes into fd, so the member's bytes land there directly.
  SpawnResult run = RunTool(
      {"unar", "-nr", "-o", "-", "-i", PathArgument(archive), std::to_string(member.index)}, fd);
  if (!run.Started()) {
    *error = CannotRun("unar", run);
    return false;
  }
  if (!run.Succeeded()) {
    std::string detail = LastLine(run.errors);
    *error = "damaged data" + (detail.empty() ? std::string() : " (" + detail + ")");
    return false;
  }
  struct stat st;
  // The length comes from fstat, so fd must start empty at offset zero; WriteMembers truncates and
  // rewinds it before calling this.
  if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != member.size) {
    *error = "damaged data (wrong length)";
    return false;
  }
  return true;
}

bool UnpackMembers(const std::string& archive, const std::vector<const ArchiveMember*>& members,
                   const std::string& directory, std::string* error) {
  // -D: no containing directory; -s: the first of two members with one path stays.
  std::vector<std::string> argv = {
      "unar", "-q", "-nr", "-D", "-s", "-k", "skip", "-o", directory, "-i", PathArgument(archive)};
  for (const ArchiveMember* member : members) argv.push_back(std::to_string(member->index));
  SpawnResult run = RunTool(argv);
  if (!run.Started()) {
    *error = CannotRun("unar", run);
    return false;
  }
  if (!run.Succeeded()) {
    *error = "damaged data (" + LastLine(run.errors) + ")";
    return false;
  }
  return true;
}

// Links and empty or absolute paths are refused before any component is examined.
bool CopyUnpackedMember(const std::string& directory, const ArchiveMember& member, int fd) {
  // Only plain relative paths: nothing that could name a file outside the directory.
  if (member.link || member.path.empty() || member.path.front() == '/') return false;
  // Each '/'-separated component is checked in turn: an empty one ("a//b", a trailing '/'), ".",
  // ".." or one holding a backslash refuses the copy. For example, "doc/../x" fails at "..".
  std::size_t start = 0;
  for (;;) {
    std::size_t end = member.path.find('/', start);
    std::string part = member.path.substr(start, end == std::string::npos ? end : end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos)
      return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // O_NOFOLLOW refuses a symbolic link as the last component.
  int in = open((directory + "/" + member.path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) == member.size;
  // The loop runs only while the file is a regular file whose size equals member.size.
  char buffer[64 * 1024];
  while (ok) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // Short writes are resumed from done, and EINTR is retried; a zero or failed write ends the
    // copy with ok false.
    for (ssize_t done = 0; ok && done < got;) {
      ssize_t put = write(fd, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) done += put;
    }
  }
  // The input is closed on every path once opened, while fd stays open for the caller.
  close(in);
  return ok;
}

bool UnpackWithArc(const std::string& archive, const ArchiveMember& member, int fd) {
  // An .ARC member's name is one plain component; arc takes the archive as given.
  if (member.path.empty() || member.path.find('/') != std::string::npos ||
      member.path.front() == '-') {
    return false;
  }
  std::error_code failed;
  // arc runs inside the temporary directory, so the archive's path is made absolute first to stay
  // valid there.
  const std::string absolute = std::filesystem::absolute(archive, failed).string();
  std::string directory = ".qim-arc-XXXXXX";
  if (failed || mkdtemp(directory.data()) == nullptr) return false;
  SpawnOptions options;
  options.working_dir = directory;
  options.capture_output = true;
  options.capture_errors = true;
  SpawnResult run = SpawnAndWait({"arc", "xn", absolute, member.path}, options);
  // Only arc's exit status and the file it leaves matter; its captured output is not used.
  const bool ok = run.Succeeded() && CopyUnpackedMember(directory, member, fd);
  // The directory is removed whether or not the copy worked, and a removal error is ignored.
  std::filesystem::remove_all(directory, failed);
  return ok;
}
