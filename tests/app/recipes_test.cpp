// The manual's recipes for common jobs, run as written: the commands and keys are read
// from the manual itself, so a recipe that stops working fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tree_report.h"
#include "core/lru_heap.h"
#include "listing/version_rules.h"
#include "platform/dos_drives.h"
#include "platform/key_decoder.h"
#include "project_files.h"
#include "report_run.h"
#include "support/scoped_env.h"
#include "viewer_screen.h"

namespace recipes_test {

constexpr char kSection[] = "20. RECIPES FOR COMMON JOBS";

// One "$ qim ..." line of a recipe and the "keys:" line after it, if any.
struct Command {
  std::vector<std::string> args;  // the words after "qim"
  std::vector<std::string> keys;
  bool report() const { return !args.empty() && args[0] == "--report"; }
};

struct Recipe {
  std::string title;
  std::vector<Command> runs;
};

void PrintTo(const Recipe& recipe, std::ostream* out) {
  *out << recipe.title;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The recipes of the manual's recipe section: a title is a line underlined with dashes.
std::vector<Recipe> ReadRecipes(const std::string& manual) {
  std::vector<std::string> lines;
  std::istringstream in(manual);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<Recipe> recipes;
  size_t i = 0;
  while (i < lines.size() && lines[i] != kSection) ++i;
  for (; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] != ' ' &&
        lines[i + 1].find_first_not_of('-') == std::string::npos &&
        lines[i + 1].size() == line.size()) {
      recipes.push_back({line, {}});
    } else if (recipes.empty()) {
      continue;
    } else if (line.rfind("    $ qim ", 0) == 0) {
      std::vector<std::string> words = Words(line.substr(10));
      recipes.back().runs.push_back({words, {}});
    } else if (line.rfind("    keys: ", 0) == 0 && !recipes.back().runs.empty()) {
      recipes.back().runs.back().keys = Words(line.substr(10));
    }
  }
  return recipes;
}

// A key as the manual names it.
std::uint16_t KeyNamed(const std::string& name) {
  static const std::map<std::string, std::uint16_t> named = {
      {"Enter", key::kEnter}, {"Esc", key::kEsc},   {"Tab", key::kTab}, {"Down", key::kDown},
      {"Up", key::kUp},       {"Home", key::kHome}, {"End", key::kEnd}, {"PgDn", key::kPgDn},
      {"PgUp", key::kPgUp},   {"F5", 0x3F00},       {"F6", 0x4000},     {"F10", key::kF10}};
  if (auto found = named.find(name); found != named.end()) return found->second;
  if (name.size() == 5 && name.rfind("Alt-", 0) == 0) return key::AltKey(name[4]);
  if (name.size() == 1) return static_cast<std::uint8_t>(name[0]);
  ADD_FAILURE() << "no such key in a recipe: " << name;
  return key::kEsc;
}

class RecipesTest : public ViewerScreenTest {
 protected:
  RecipesTest() {
    // Two releases: one file the same, one changed, one new.
    Put("rel-1.0/README", "same", kNoon);
    Put("rel-1.1/README", "same", kNoon);
    Put("rel-1.0/CHANGES.TXT", "old changes", kNoon);
    Put("rel-1.1/CHANGES.TXT", "new changes!", kNoon + 60);
    Put("rel-1.1/NEWS", "news", kNoon);
    // A backup: one file an hour and a second off, one rewritten at the same size.
    Put("data/NOTES.TXT", "notes", kNoon);
    Put("backup/NOTES.TXT", "notes", kNoon + 3601);
    Put("data/TODO.TXT", "buy milk", kNoon);
    Put("backup/TODO.TXT", "buy eggs", kNoon + 10);
  }
  ~RecipesTest() override { SetListingRules(VersionRules()); }

  void Put(const std::string& path, const std::string& content, time_t when) {
    tree_.File(path, content);
    tree_.SetMtime(path, when);
  }

  // A report command as written: a word not starting with "--" names a fixture tree.
  ReportRun Report(const Command& run) {
    std::vector<std::string> words = {"qim"};
    for (const std::string& arg : run.args) {
      words.push_back(arg.rfind("--", 0) == 0 ? arg : tree_.Path(arg));
    }
    return RunReportWords(std::move(words));
  }

  // Runs QIM on the headless screen with the command's keys; `check` sees the screen
  // after the last of them, then QIM is told to end (as by SIGTERM).
  int Screen(const Command& run, const std::function<void()>& check) {
    KeySteps steps(console_);
    // With content checks a person waits a moment for their answers, as the screen
    // shows them while it waits for keys.
    if (std::find(run.args.begin(), run.args.end(), "--content") != run.args.end()) {
      for (int i = 0; i < 3; ++i) console_.PushChangeWait(1500);
    }
    for (const std::string& name : run.keys) steps.Then(KeyNamed(name));
    // A key of 0 reads the script again, which then holds the request to end.
    if (check) {
      steps.Then(0, [&] {
        check();
        console_.PushQuit();
      });
    }
    const int status = RunEntry(run.args);
    EXPECT_EQ(steps.used(), steps.size());
    return status;
  }

  static const time_t kNoon;
};

const time_t RecipesTest::kNoon = LocalTime(2024, 5, 1, 12, 0, 0);

// What a recipe promises: the report's status and lines, the screen after the keys, the
// trees afterwards.
struct Promise {
  int report_status = -1;
  std::vector<std::string> reported;  // names the report lists
  std::vector<std::string> not_reported;
  std::vector<std::string> shown;  // texts on the screen after the keys
  std::vector<std::string> not_shown;
  std::function<void(const TempTree&)> after;  // checked once QIM has ended
};

const std::map<std::string, Promise>& Promises() {
  static const std::map<std::string, Promise> promises = {
      {"Compare two releases",
       {1, {"CHANGES.TXT", "NEWS"}, {"README"}, {"CHANGES.TXT", "NEWS"}, {"README"}, nullptr}},
      {"Find what changed in a backup",
       {1, {"TODO.TXT"}, {"NOTES.TXT"}, {"TODO.TXT"}, {"NOTES.TXT"}, nullptr}},
      {"Copy what one tree lacks from another",
       {-1,
        {},
        {},
        {},
        {},
        [](const TempTree& tree) { EXPECT_EQ(ReadFile(tree.Path("rel-1.0/NEWS")), "news"); }}},
      {"View a file from each tree", {-1, {}, {}, {"new changes!"}, {}, nullptr}},
      {"Leave QIM in a chosen directory",
       {-1,
        {},
        {},
        {},
        {},
        [](const TempTree& tree) {
          EXPECT_EQ(ReadFile(tree.Path("chdir")), tree.Path("rel-1.1"));
        }}},
  };
  return promises;
}

std::vector<Recipe> ManualRecipes() {
  return ReadRecipes(ReadFile(SourceDir() / "doc" / "QIM.DOC"));
}

TEST(Recipes, EveryRecipeHasItsPromise) {
  std::vector<std::string> titles;
  for (const Recipe& recipe : ManualRecipes()) titles.push_back(recipe.title);
  std::vector<std::string> promised;
  for (const auto& [title, promise] : Promises()) promised.push_back(title);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, promised);
}

class RecipeTest : public RecipesTest, public testing::WithParamInterface<Recipe> {};

TEST_P(RecipeTest, WorksAsWritten) {
  const Recipe& recipe = GetParam();
  auto promise = Promises().find(recipe.title);
  ASSERT_NE(promise, Promises().end());
  const Promise& p = promise->second;
  tree_.File("chdir", "");
  ScopedEnv chdir_env("QIM_CHDIR_FILE", tree_.Path("chdir"));
  ASSERT_FALSE(recipe.runs.empty());
  int screens = 0;
  for (const Command& run : recipe.runs) {
    if (run.report()) {
      const ReportRun outcome = Report(run);
      EXPECT_TRUE(outcome.err.empty()) << outcome.err;
      EXPECT_EQ(outcome.status, p.report_status);
      for (const std::string& name : p.reported) {
        EXPECT_NE(outcome.out.find(name), std::string::npos) << outcome.out;
      }
      for (const std::string& name : p.not_reported) {
        EXPECT_EQ(outcome.out.find(name), std::string::npos) << outcome.out;
      }
      continue;
    }
    ASSERT_FALSE(run.keys.empty()) << "a screen recipe without keys";
    ASSERT_EQ(++screens, 1) << "one screen run per recipe";
    // Alt-X ends QIM by itself.
    const bool ends_itself = run.keys.front() == "Alt-X";
    std::function<void()> check;
    if (!ends_itself) {
      check = [&] {
        for (const std::string& text : p.shown) EXPECT_TRUE(Shows(text)) << text;
        for (const std::string& text : p.not_shown) EXPECT_FALSE(Shows(text)) << text;
      };
    }
    EXPECT_EQ(Screen(run, check), 0);
  }
  if (p.after) p.after(tree_);
  ASSERT_EQ(DosChangeDirectory("T:\\"), 0);
}

std::string RecipeName(const testing::TestParamInfo<Recipe>& info) {
  std::string name;
  for (char c : info.param.title) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Manual, RecipeTest, testing::ValuesIn(ManualRecipes()), RecipeName);

}  // namespace recipes_test
