/*
 * Parses the arguments of each archiver program into an ArchiverCommand. SyntaxOf gives each kind
 * a Syntax record: whether a command word comes first, which characters open a switch, which
 * switch and modifier letters are taken, and which prefix marks a list file. ParseArchiverCommand
 * walks the arguments once, in a fixed order: command word, switches, archive, then list files and
 * member names. The first item that does not fit stops it with *error set.
 */
#include "tools/archiver_command.h"

#include <string_view>

namespace {

// Works on ASCII only, whatever locale is in effect.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The shape of each program's command line.
struct Syntax {
  bool command_word;             // a command (e, x, l, v) comes first
  std::string_view switch_lead;  // characters that start a switch
  std::string_view switches;     // switch letters taken (lower case)
  std::string_view modifiers;    // letters allowed after the command word
  char list_prefix;              // 0: no list files
};

// For example, PKUNZIP takes -v, -e and -o, while ZOO takes no switches, only a command word with
// modifiers such as "x:os".
Syntax SyntaxOf(ArchiverKind kind) {
  switch (kind) {
    case ArchiverKind::kArc:
      return {false, "-", "vrex", "", '@'};
    case ArchiverKind::kArj:
      return {true, "-", "y", "", '!'};
    case ArchiverKind::kLzh:
      return {true, "/-", "p", "", '@'};
    case ArchiverKind::kZip:
    case ArchiverKind::kAny:
      return {false, "-", "veo", "", '@'};
    case ArchiverKind::kZoo:
      return {true, "", "", ":os", 0};
  }
  // A kind outside the enum gets an all-zero Syntax: with no command word and no switch_lead,
  // every argument is read as archive or member.
  return {};
}

// A switch is a lead character and letters. A '/' switch must consist of known
// letters, so that a host path such as "/srv/a.lzh" or "/a" is never one.
bool LooksLikeSwitch(const Syntax& syntax, const std::string& arg) {
  // For LHA, "/p" is a switch, but "/a" is not, because 'a' is not among its switch letters; a
  // lone "-" is too short and becomes the archive.
  if (arg.size() < 2 || syntax.switch_lead.find(arg[0]) == std::string_view::npos) return false;
  // Any '-' argument counts as a switch here, so ParseArchiverCommand rejects unknown letters
  // instead of taking the argument as a path.
  if (arg[0] == '-') return true;
  for (std::size_t i = 1; i < arg.size(); ++i) {
    if (syntax.switches.find(LowerAscii(arg[i])) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

std::optional<ArchiverCommand> ParseArchiverCommand(ArchiverKind kind,
                                                    const std::vector<std::string>& args,
                                                    std::string* error) {
  const Syntax syntax = SyntaxOf(kind);
  ArchiverCommand command;
  std::size_t i = 0;
  if (syntax.command_word) {
    if (args.empty()) {
      *error = "no command given";
      return std::nullopt;
    }
    const std::string& word = args[i++];
    // Only the first letter is the verb, and the rest must be modifiers. For ZOO, "x:os" passes
    // and "xq" fails; an empty word gives verb 0 and fails.
    char verb = word.empty() ? 0 : LowerAscii(word[0]);
    if (verb == 'l' || verb == 'v') {
      command.action = ArchiverCommand::Action::kList;
    } else if (verb != 'e' && verb != 'x') {
      *error = "unknown command " + word;
      return std::nullopt;
    }
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (syntax.modifiers.find(LowerAscii(word[k])) == std::string_view::npos) {
        *error = "unknown command " + word;
        return std::nullopt;
      }
    }
  }
  for (; i < args.size() && LooksLikeSwitch(syntax, args[i]); ++i) {
    // "--" qualifies as a switch (lead '-', length 2) and ends the switches, so the next argument
    // is the archive even when it starts with '-'.
    if (args[i] == "--") {
      ++i;
      break;
    }
    for (std::size_t k = 1; k < args[i].size(); ++k) {
      char letter = LowerAscii(args[i][k]);
      if (syntax.switches.find(letter) == std::string_view::npos) {
        *error = "unknown switch " + args[i];
        return std::nullopt;
      }
      // Without a command word, a 'v' anywhere in a switch selects listing; for example, "-ve"
      // lists for PKUNZIP.
      if (!syntax.command_word && letter == 'v') command.action = ArchiverCommand::Action::kList;
    }
  }
  if (i >= args.size()) {
    *error = "no archive given";
    return std::nullopt;
  }
  // The first argument after the switches is the archive.
  command.archive = args[i++];
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // ZOO's list_prefix is 0, so all its remaining arguments are member names; elsewhere a lone
    // prefix character is an error, not a name.
    if (syntax.list_prefix && !arg.empty() && arg[0] == syntax.list_prefix) {
      if (arg.size() == 1) {
        *error = "no list file after " + arg;
        return std::nullopt;
      }
      command.list_files.push_back(arg.substr(1));
    } else {
      command.members.push_back(arg);
    }
  }
  if (command.action == ArchiverCommand::Action::kList &&
      !(command.list_files.empty() && command.members.empty())) {
    *error = "a listing takes no member names";
    return std::nullopt;
  }
  return command;
}

std::string UsageText(ArchiverKind kind) {
  switch (kind) {
    case ArchiverKind::kArc:
      return "usage: PKUNPAK.EXE -v ARCHIVE | PKUNPAK.EXE -r ARCHIVE [@LISTFILE] [MEMBER...]";
    case ArchiverKind::kArj:
      return "usage: ARJ.EXE v ARCHIVE | ARJ.EXE e -y -- ARCHIVE [!LISTFILE] [MEMBER...]";
    case ArchiverKind::kLzh:
      return "usage: LHA.EXE v ARCHIVE | LHA.EXE e /p ARCHIVE [@LISTFILE] [MEMBER...]";
    case ArchiverKind::kZip:
      return "usage: PKUNZIP.EXE -v ARCHIVE | PKUNZIP.EXE -e -o ARCHIVE [@LISTFILE] [MEMBER...]";
    case ArchiverKind::kZoo:
      return "usage: ZOO.EXE l ARCHIVE | ZOO.EXE x:OS ARCHIVE [MEMBER...]";
    case ArchiverKind::kAny:
      return "usage: QAR.EXE -v ARCHIVE | QAR.EXE -e -o ARCHIVE [@LISTFILE] [MEMBER...]";
  }
  // Reached only for a kind outside the enum.
  return {};
}
