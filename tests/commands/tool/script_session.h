#pragma once
// Runs a brindo-cmd script file against the real tool and compares every reply exactly.
//
// A script is a text file of lines:
//   # ...                  a comment; blank lines are passed over
//   > <request line>       sent to brindo-cmd; every $name is replaced by its value
//   < <expected reply>     the next reply must equal it: a $name already known must appear as
//                          its value, an unknown one takes whatever text stands in its place
//                          (up to what follows it) and is known from then on
//   opened <argument>      the recording opener's next start had exactly this one argument
//                          (matched like a reply)
// "$$" stands for a "$". Known from the start: $dir (the session's folder, holding the
// database brindo.db), $files (its attachments folder), $fixtures (the scripts' fixture
// folder) and, for every fixture file NAME.zip, $NAME_zip holding its Base64 text.
//
// The tool runs with TZ=UTC, TMPDIR, HOME and XDG_CONFIG_HOME inside the session's folder, and
// a recording xdg-open first on PATH. The recording opener also plays the browser for a
// target that begins with the session's `browse` prefix: it fetches it, following redirects.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brindo::testing {

// What a session adds to the above.
struct ScriptExtras {
  std::vector<std::string> env;             // "NAME=value" entries for the tool
  std::map<std::string, std::string> vars;  // more $names known from the start
  std::string browse;                       // empty: the opener only records
};

// The differences found, one sentence each (the line number and what differed); empty when
// every reply and opener start matched.
std::vector<std::string> run_command_script(const std::filesystem::path& tool,
                                            const std::filesystem::path& script,
                                            const std::filesystem::path& fixtures,
                                            const std::filesystem::path& session_dir,
                                            const ScriptExtras& extras = {});

// Matches `actual` against `pattern` as a reply line is matched; learns the new $names.
bool match_line(const std::string& pattern, const std::string& actual,
                std::map<std::string, std::string>& vars);

// `text` with every known $name replaced by its value ("$$" gives "$").
std::string substitute(const std::string& text, const std::map<std::string, std::string>& vars);

}  // namespace brindo::testing
