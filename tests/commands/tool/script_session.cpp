#include "commands/tool/script_session.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/file_text.h"

extern char** environ;

namespace brindo::testing {
namespace {

namespace fs = std::filesystem;

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The pieces of a line: literal text, or a $name (kept with is_var).
struct Piece {
  std::string text;
  bool is_var = false;
};

// Literals and names alternate, with a literal, perhaps empty, at both ends: {"ok":"$id"} gives
// {"ok":" then the name id then "}. "$$" stands for one dollar sign, and a "$" with no name
// character after it stays as it is.
std::vector<Piece> pieces(const std::string& line) {
  std::vector<Piece> out(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '$' && i + 1 < line.size() && line[i + 1] == '$') {
      out.back().text += '$';
      ++i;
    } else if (line[i] == '$' && i + 1 < line.size() && is_name_char(line[i + 1])) {
      std::size_t end = i + 1;
      while (end < line.size() && is_name_char(line[end])) ++end;
      out.push_back({line.substr(i + 1, end - i - 1), true});
      out.emplace_back();
      // The loop's own ++i then lands on the first character after the name.
      i = end - 1;
    } else {
      out.back().text += line[i];
    }
  }
  return out;
}

// Matches pieces[k..] against actual[pos..]; an unknown name tries every length, shortest
// first, so the first way that matches the rest of the line wins.
bool match_from(const std::vector<Piece>& parts, std::size_t k, const std::string& actual,
                std::size_t pos, std::map<std::string, std::string>& vars) {
  // The pattern must use up the whole line; text left over in actual is a mismatch.
  if (k == parts.size()) return pos == actual.size();
  const Piece& p = parts[k];
  if (!p.is_var || vars.contains(p.text)) {
    const std::string& want = p.is_var ? vars.at(p.text) : p.text;
    // pos never exceeds actual.size(), which compare needs to avoid throwing: it moves on only
    // past text that matched or to an end within the string.
    if (actual.compare(pos, want.size(), want) != 0) return false;
    return match_from(parts, k + 1, actual, pos + want.size(), vars);
  }
  for (std::size_t end = pos; end <= actual.size(); ++end) {
    // Bound before the recursion, so a second use of the same name later in the pattern must
    // repeat the same text.
    vars[p.text] = actual.substr(pos, end - pos);
    if (match_from(parts, k + 1, actual, end, vars)) return true;
  }
  // Unbinding lets an earlier name try its next length with this one unknown again, and a failed
  // match leaves vars as it found them.
  vars.erase(p.text);
  return false;
}

// Three bytes make 24 bits, cut into four 6-bit indexes, with "=" where the input ran out. "Hi" is
// 0x48 0x69, so v is 0x486900, the indexes are 18, 6 and 36, and the result is "SGk=".
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Without the unsigned casts a byte from 0x80 up could be sign-extended and overwrite the bits
    // of its neighbours.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// The recording opener: appends its arguments, joined by " ", and a line feed to $dir/opened;
// a target that begins with `browse` is then fetched as a browser would, following redirects.
void write_opener(const fs::path& bin, const fs::path& record, const std::string& browse) {
  fs::create_directories(bin);
  std::ofstream opener(bin / "xdg-open");
  opener << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record.string() << "'\n";
  if (!browse.empty()) {
    // The quotes make a "?" in browse match only itself in the shell pattern; the "*" outside them
    // takes the rest of the address.
    opener << "case \"$1\" in '" << browse << "'*) exec curl -s -o /dev/null -L \"$1\";; esac\n";
  }
  opener.close();
  ::chmod((bin / "xdg-open").c_str(), 0755);
}

// brindo-cmd on two pipes, with the session's environment.
class Tool {
 public:
  Tool(const fs::path& tool, const fs::path& db, const std::vector<std::string>& env) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not hold the parent's ends: with its own copy of in[1] open it would never
    // see the end of its input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string exe = tool.string(), flag = "--db", path = db.string();
    char* argv[] = {exe.data(), flag.data(), path.data(), nullptr};
    // envp points into these strings, so they have to stay alive and unmoved until posix_spawn
    // returns.
    std::vector<std::string> env_text = env;
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Tool() {
    // Closing the request pipe first ends the tool's input; waiting before that could block for
    // good on a tool still reading.
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool running() const { return pid_ > 0 && to_ && from_; }

  // Sends one line and gives the reply line; empty when the tool ended.
  std::string ask(const std::string& line) {
    std::fputs((line + "\n").c_str(), to_);
    // The request would otherwise sit in the stdio buffer while both sides wait for each other.
    std::fflush(to_);
    std::string reply;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) reply += static_cast<char>(c);
    return reply;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

// Copies this process's environment without the variables that could change replies or reach the
// user's own files, then sets them to fixed values or places under dir. The entries ending in "="
// drop one variable each, while "BRINDO_" drops every name that starts so.
std::vector<std::string> session_env(const fs::path& dir, const fs::path& bin) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    for (const char* drop : {"PATH=", "TZ=", "TMPDIR=", "HOME=", "XDG_CONFIG_HOME=", "BRINDO_"}) {
      if (entry.starts_with(drop)) goto skip;
    }
    env.push_back(entry);
  skip:;
  }
  const char* path = std::getenv("PATH");
  // bin comes first so that a search for xdg-open finds the recording one before the system's.
  env.push_back("PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
  env.push_back("TZ=UTC");
  env.push_back("TMPDIR=" + (dir / "tmp").string());
  env.push_back("HOME=" + (dir / "home").string());
  env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
  return env;
}

}  // namespace

bool match_line(const std::string& pattern, const std::string& actual,
                std::map<std::string, std::string>& vars) {
  return match_from(pieces(pattern), 0, actual, 0, vars);
}

// An unknown name is written back with its "$", so a mismatch message still shows which names had
// no value.
std::string substitute(const std::string& text, const std::map<std::string, std::string>& vars) {
  std::string out;
  for (const Piece& p : pieces(text)) {
    if (!p.is_var) {
      out += p.text;
    } else if (auto it = vars.find(p.text); it != vars.end()) {
      out += it->second;
    } else {
      out += "$" + p.text;
    }
  }
  return out;
}

std::vector<std::string> run_command_script(const fs::path& tool, const fs::path& script,
                                            const fs::path& fixtures, const fs::path& dir,
                                            const ScriptExtras& extras) {
  for (const char* sub : {"tmp", "home", "config"}) fs::create_directories(dir / sub);
  const fs::path record = dir / "opened";
  write_opener(dir / "bin", record, extras.browse);

  std::map<std::string, std::string> vars = {
      {"dir", dir.string()}, {"files", (dir / "files").string()}, {"fixtures", fixtures.string()}};
  // insert keeps existing keys, so extras cannot replace dir, files or fixtures.
  vars.insert(extras.vars.begin(), extras.vars.end());
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    if (entry.path().extension() == ".zip") {
      // A fixture a.zip can be written in a script as $a_zip, its content in base64.
      vars[entry.path().stem().string() + "_zip"] = base64(read_file(entry.path()));
    }
  }

  std::vector<std::string> problems;
  std::vector<std::string> env = session_env(dir, dir / "bin");
  env.insert(env.end(), extras.env.begin(), extras.env.end());
  Tool session(tool, dir / "brindo.db", env);
  if (!session.running()) return {"brindo-cmd did not start"};
  std::ifstream lines(script);
  std::string line, reply;
  std::size_t number = 0, opened_seen = 0;
  // True while no request awaits its check, so two "> " lines in a row are reported, as is a last
  // request without a "< " line.
  bool replied = true;
  while (std::getline(lines, line)) {
    ++number;
    const std::string at = script.filename().string() + ":" + std::to_string(number) + ": ";
    if (line.empty() || line.starts_with("#")) continue;
    if (line.starts_with("> ")) {
      if (!replied) problems.push_back(at + "the reply before this request was not checked");
      reply = session.ask(substitute(line.substr(2), vars));
      replied = false;
    } else if (line.starts_with("< ")) {
      if (!match_line(line.substr(2), reply, vars)) {
        problems.push_back(at + "expected " + substitute(line.substr(2), vars) + "\n   got " +
                           reply);
      }
      replied = true;
    } else if (line.starts_with("opened ")) {
      std::vector<std::string> starts;
      std::istringstream text(read_file(record));
      for (std::string one; std::getline(text, one);) starts.push_back(one);
      if (opened_seen >= starts.size()) {
        // The count moves on even when the match fails, so the next "opened " line looks at the
        // next start; the message below therefore steps back by one.
        problems.push_back(at + "the opener was not started again");
      } else if (!match_line(line.substr(7), starts[opened_seen++], vars)) {
        problems.push_back(at + "expected the opener to get " + substitute(line.substr(7), vars) +
                           "\n   got " + starts[opened_seen - 1]);
      }
    } else {
      problems.push_back(at + "not a script line");
    }
  }
  if (!replied) problems.push_back(script.filename().string() + ": the last reply was not checked");
  std::istringstream text(read_file(record));
  std::size_t starts = 0;
  for (std::string one; std::getline(text, one);) ++starts;
  // Starts that no "opened " line accounted for are a problem too: three recorded and two checked
  // reports 1 more.
  if (starts > opened_seen) {
    problems.push_back(script.filename().string() + ": the opener was started " +
                       std::to_string(starts - opened_seen) + " more time(s) than the script says");
  }
  return problems;
}

}  // namespace brindo::testing
