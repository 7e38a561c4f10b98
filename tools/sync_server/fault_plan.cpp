/*
 * Turns the admin JSON into Fault values and keeps them in a queue that calls draw from.
 * Fault::from_json() checks the fields it reads and fails at the first bad one. FaultPlan::take()
 * matches, counts down and drops used-up faults under one lock, so two calls at once cannot both
 * use a fault's last count.
 */
#include "sync_server/fault_plan.h"

#include <algorithm>
#include <array>
#include <utility>

namespace brindo::sync_server {
namespace {

constexpr std::array<std::pair<std::string_view, FaultKind>, 5> kKinds{{
    {"status", FaultKind::Status},
    {"delay", FaultKind::Delay},
    {"corrupt", FaultKind::Corrupt},
    {"replay", FaultKind::Replay},
    {"stuck", FaultKind::Stuck},
}};

constexpr std::array<std::pair<std::string_view, FaultScope>, 3> kScopes{{
    {"any", FaultScope::Any},
    {"account", FaultScope::Account},
    {"space", FaultScope::Space},
}};

// Looks `v` up by exact name; a value that is not a string fails just as an unknown name does.
template <class T, std::size_t N>
Result<T> pick(const std::array<std::pair<std::string_view, T>, N>& table, const Json& v,
               std::string_view what) {
  if (v.is_string())
    for (const auto& [name, value] : table)
      if (v.get<std::string>() == name) return value;
  return fail("unknown fault " + std::string(what));
}

Result<std::int64_t> whole_number(const Json& object, const char* key, std::int64_t fallback,
                                  std::int64_t low, std::int64_t high) {
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_number_integer()) return fail(std::string("fault ") + key + " must be an integer");
  const auto v = it->get<std::int64_t>();
  if (v < low || v > high) return fail(std::string("fault ") + key + " is out of range");
  return v;
}

}  // namespace

Result<Fault> Fault::from_json(const Json& value) {
  if (!value.is_object()) return fail("a fault is a JSON object");
  Fault f;
  const auto path = value.find("path");
  if (path == value.end() || !path->is_string() || !path->get<std::string>().starts_with("/"))
    return fail("fault path must be a text starting with /");
  f.path = path->get<std::string>();
  // A missing "kind" is passed on as null, which pick() refuses, so the field is required without
  // a check of its own.
  f.kind = BRINDO_TRY(pick(kKinds, value.contains("kind") ? value["kind"] : Json(), "kind"));
  if (value.contains("scope")) f.scope = BRINDO_TRY(pick(kScopes, value["scope"], "scope"));
  // The bounds fit in an int, so the casts lose nothing. An absent count is 1, while a count of 0
  // is refused.
  f.count = static_cast<int>(BRINDO_TRY(whole_number(value, "count", 1, 1, 1000000)));
  f.status = static_cast<int>(BRINDO_TRY(whole_number(value, "status", 500, 100, 599)));
  f.delay_ms = BRINDO_TRY(whole_number(value, "delay_ms", 0, 0, 600000));
  if (const auto body = value.find("body"); body != value.end()) {
    if (!body->is_string()) return fail("fault body must be a text");
    f.body = body->get<std::string>();
  }
  if (const auto after = value.find("after_handler"); after != value.end()) {
    if (!after->is_boolean()) return fail("fault after_handler must be a boolean");
    f.after_handler = after->get<bool>();
  }
  return f;
}

void FaultPlan::add(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void FaultPlan::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// Queue order decides: with delays of 100 and 200 ms queued for one path, each with count 1, the
// first call gets 100 and the next 200. Faults of different kinds are taken together.
std::vector<Fault> FaultPlan::take(std::string_view path, bool has_space) {
  std::lock_guard lock(mutex_);
  std::vector<Fault> taken;
  for (auto& f : faults_) {
    // For the scopes other than Any, being Space must equal has_space: an Account fault gives
    // false == false on a call without a space, and so matches.
    const bool scope_ok = f.scope == FaultScope::Any || (f.scope == FaultScope::Space) == has_space;
    if (f.path != path || !scope_ok || f.count <= 0) continue;
    // One fault of each kind per call: the first queued one.
    if (std::ranges::any_of(taken, [&](const Fault& t) { return t.kind == f.kind; })) continue;
    // Counted down before the copy, so a fault on its last use is returned with count 0.
    --f.count;
    taken.push_back(f);
  }
  // Done after the loop, since erasing inside it would invalidate the iteration.
  std::erase_if(faults_, [](const Fault& f) { return f.count <= 0; });
  return taken;
}

}  // namespace brindo::sync_server
