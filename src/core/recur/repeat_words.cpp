/*
 * Turns a repeat rule into short English and reads such English back into a rule. Reading first
 * normalises the text to lower case with commas as blanks, then splits it at the first " on ". The
 * head gives the kind, the interval and perhaps weekdays; the tail refines that rule, and which
 * tail words are accepted depends on the kind the head chose. Gaps are filled from the reference
 * date last, once the kind is final.
 */
#include "core/recur/repeat_words.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/base/text.h"

namespace brindo {
namespace {

struct UnitWord {
  std::string_view word;
  Kind kind;
  std::uint32_t fixed_interval;  // 0: the interval as read
  bool workdays;
};

// Looked up after `every` and a count are taken off, so "every 3 days" searches for "days". A
// fixed interval beats a count: "every 4 biweekly" still gives 2.
constexpr std::array<UnitWord, 20> kUnits = {{
    {"day", Kind::Daily, 0, false},
    {"days", Kind::Daily, 0, false},
    {"daily", Kind::Daily, 0, false},
    {"week", Kind::Weekly, 0, false},
    {"weeks", Kind::Weekly, 0, false},
    {"weekly", Kind::Weekly, 0, false},
    {"month", Kind::AbsoluteMonthly, 0, false},
    {"months", Kind::AbsoluteMonthly, 0, false},
    {"monthly", Kind::AbsoluteMonthly, 0, false},
    {"year", Kind::AbsoluteYearly, 0, false},
    {"years", Kind::AbsoluteYearly, 0, false},
    {"yearly", Kind::AbsoluteYearly, 0, false},
    {"annually", Kind::AbsoluteYearly, 0, false},
    {"weekday", Kind::Weekly, 0, true},
    {"weekdays", Kind::Weekly, 0, true},
    {"workday", Kind::Weekly, 0, true},
    {"workdays", Kind::Weekly, 0, true},
    {"biweekly", Kind::Weekly, 2, false},
    {"fortnightly", Kind::Weekly, 2, false},
    {"quarterly", Kind::AbsoluteMonthly, 3, false},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kOrdinals = {{
    {"first", "first"},
    {"1st", "first"},
    {"second", "second"},
    {"2nd", "second"},
    {"third", "third"},
    {"3rd", "third"},
    {"fourth", "fourth"},
    {"4th", "fourth"},
    {"last", "last"},
}};

constexpr std::array<std::string_view, 4> kFillers = {"the", "of", "and", "day"};

// The first three letters tell all seven names apart, so the order here does not affect
// weekday_from_prefix.
constexpr std::array<std::string_view, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                       "thursday", "friday", "saturday"};

std::string_view unit_text(Kind kind) {
  switch (kind) {
    case Kind::Daily:
      return "day";
    case Kind::Weekly:
      return "week";
    case Kind::AbsoluteMonthly:
    case Kind::RelativeMonthly:
      return "month";
    case Kind::AbsoluteYearly:
    case Kind::RelativeYearly:
      return "year";
  }
  // Covers a value that is none of the enumerators; the cases above handle all six.
  return "day";
}

// An unsigned 32-bit number: an optional "+" and one or more decimal digits.
std::optional<std::uint32_t> read_number(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit value stays below 43 billion and cannot wrap, however
    // long the word. 4294967296 is refused at its last digit.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// `word` without its trailing letters (Unicode Alphabetic): "15th" -> "15".
std::string_view without_trailing_letters(std::string_view word) {
  std::size_t end = 0, pos = 0;
  while (pos < word.size()) {
    const char32_t c = next_code_point(word, pos);
    // `end` moves past each character that is not a letter, so just the final run of letters is
    // cut: "a1b" keeps "a1", and "first" becomes empty, which read_number refuses.
    if (!u_isUAlphabetic(static_cast<UChar32>(c))) end = pos;
  }
  return word.substr(0, end);
}

std::optional<std::string_view> ordinal_of(std::string_view word) {
  for (const auto& [text, index] : kOrdinals)
    if (word == text) return index;
  return std::nullopt;
}

// What the tail after " on " names.
struct Tail {
  std::optional<std::string_view> ordinal;
  std::vector<std::string> weekdays;
  std::optional<std::uint32_t> number;
};

Tail read_tail(std::string_view text) {
  Tail tail;
  for (const std::string_view word : split_white_space(text)) {
    if (std::find(kFillers.begin(), kFillers.end(), word) != kFillers.end()) continue;
    // One word can pass several tests: "1st" gives both the ordinal "first" and the number 1, and
    // apply_tail chooses between them. The first ordinal and the first number win, while weekdays
    // add up in the order read.
    if (!tail.ordinal) tail.ordinal = ordinal_of(word);
    if (const auto day = weekday_from_prefix(word)) tail.weekdays.emplace_back(*day);
    if (!tail.number) tail.number = read_number(without_trailing_letters(word));
  }
  return tail;
}

// The rule the head names (unit words or a weekday list), or nothing.
std::optional<Recurrence> read_head(std::string_view head) {
  std::vector<std::string_view> words = split_white_space(head);
  std::size_t first = 0;
  if (first < words.size() && words[first] == "every") ++first;
  std::uint32_t interval = 1;
  if (first < words.size()) {
    if (const auto number = read_number(words[first])) {
      // A count of 0 is raised to 1, which keeps the interval of a parsed rule from ever being 0.
      interval = *number == 0 ? 1 : *number;
      ++first;
    } else if (words[first] == "other") {
      interval = 2;
      ++first;
    }
  }
  // No entry of kUnits contains a blank, so a head with two or more words left cannot match the
  // table and is read as a weekday list.
  std::string unit;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (i > first) unit += ' ';
    unit += words[i];
  }

  Recurrence rule;
  rule.interval = interval;
  for (const UnitWord& entry : kUnits) {
    if (unit != entry.word) continue;
    rule.kind = entry.kind;
    if (entry.fixed_interval != 0) rule.interval = entry.fixed_interval;
    if (entry.workdays)
      rule.days_of_week = {"monday", "tuesday", "wednesday", "thursday", "friday"};
    return rule;
  }

  // Not a unit, so each word left must be a weekday or "and", as in "every mon and thu". One
  // unknown word rejects the head, and so does having no weekday at all, as in a lone "every".
  rule.kind = Kind::Weekly;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (words[i] == "and") continue;
    const auto day = weekday_from_prefix(words[i]);
    if (!day) return std::nullopt;
    rule.days_of_week.emplace_back(*day);
  }
  if (rule.days_of_week.empty()) return std::nullopt;
  return rule;
}

// Applies the tail to the rule; false when the words do not fit the kind.
bool apply_tail(Recurrence& rule, std::string_view text) {
  Tail tail = read_tail(text);
  switch (rule.kind) {
    case Kind::Weekly:
      if (tail.weekdays.empty()) return false;
      // The tail's days replace those from the head: "weekdays on mon" gives monday alone.
      rule.days_of_week = std::move(tail.weekdays);
      return true;
    case Kind::AbsoluteMonthly:
    case Kind::AbsoluteYearly:
      // An ordinal with a weekday makes the rule relative: "monthly on the last friday" becomes
      // RelativeMonthly with index "last" and friday. Without a weekday the number counts instead,
      // so "monthly on the 1st" is day 1.
      if (tail.ordinal && !tail.weekdays.empty()) {
        rule.kind =
            rule.kind == Kind::AbsoluteMonthly ? Kind::RelativeMonthly : Kind::RelativeYearly;
        rule.index = std::string(*tail.ordinal);
        rule.days_of_week = std::move(tail.weekdays);
        return true;
      }
      if (!tail.number || *tail.number < 1 || *tail.number > 31) return false;
      rule.day_of_month = *tail.number;
      return true;
    // A daily rule takes no tail, and read_head yields no relative kinds.
    default:
      return false;
  }
}

}  // namespace

std::string recurrence_text(const Recurrence& rule) {
  std::string out = "every ";
  if (rule.interval == 1) {
    out += unit_text(rule.kind);
  } else {
    out += std::to_string(rule.interval);
    out += ' ';
    out += unit_text(rule.kind);
    out += 's';
  }
  if (rule.kind == Kind::Weekly && !rule.days_of_week.empty()) {
    out += " on ";
    for (std::size_t i = 0; i < rule.days_of_week.size(); ++i) {
      const std::string& name = rule.days_of_week[i];
      // Counts bytes, so the cut may land inside a character. For "éé", four bytes long, it starts
      // at 3, meets a continuation byte there and backs up to 2, leaving "é".
      std::size_t cut = std::min<std::size_t>(3, name.size());
      // Never split a multi-byte character.
      while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
      if (i > 0) out += ", ";
      out.append(name, 0, cut);
    }
  }
  return out;
}

std::optional<std::string_view> weekday_from_prefix(std::string_view word) {
  while (!word.empty() && word.back() == 's') word.remove_suffix(1);
  // The length counts what is left once each trailing "s" is gone: "tues" leaves "tue", just
  // enough. A shorter word could fit two names, as "t" fits tuesday and thursday, and an empty one
  // would match the first name in the table.
  if (word.size() < 3) return std::nullopt;
  for (const std::string_view name : kWeekdays)
    if (name.starts_with(word)) return name;
  return std::nullopt;
}

Result<Recurrence> parse_recurrence_text(std::string_view text, const CivilDate& reference) {
  const auto cannot_read = [&] {
    return fail("cannot read the repeat " + quote_debug(text) + ": " +
                std::string(kRepeatWordsHint));
  };
  // Lowercasing works on this checked copy, while the error message quotes `text` as it was
  // passed.
  const std::string clean = is_valid_utf8(text) ? std::string(text) : sanitize_utf8(text);
  std::string normal = lowercase_unicode(trim_white_space(clean));
  std::replace(normal.begin(), normal.end(), ',', ' ');

  // The blanks on both sides keep the "on" inside "mon" or "monthly" from matching. As the text is
  // already trimmed, a closing "on" with nothing after it stays in the head and makes it
  // unreadable.
  const std::size_t on = normal.find(" on ");
  // `head` and the tail are views into `normal`, which must not change from here on.
  const std::string_view whole = normal;
  const std::string_view head = on == std::string::npos ? whole : whole.substr(0, on);

  std::optional<Recurrence> rule = read_head(head);
  if (!rule) return cannot_read();
  if (on != std::string::npos && !apply_tail(*rule, whole.substr(on + 4))) return cannot_read();

  // Runs after the tail, so a given day stays and a rule turned relative gets none. With a
  // reference of 8 March, "monthly" takes day 8 and "monthly on the 15th" keeps 15.
  if ((rule->kind == Kind::AbsoluteMonthly || rule->kind == Kind::AbsoluteYearly) &&
      rule->day_of_month == 0)
    rule->day_of_month = reference.day;
  if (rule->kind == Kind::AbsoluteYearly || rule->kind == Kind::RelativeYearly)
    rule->month = reference.month;
  return *rule;
}

}  // namespace brindo
