// set_icon, set_home and set_reminders_show through the real command table.

#include <gtest/gtest.h>

#include "commands/command_fixture.h"
#include "commands/store_access/store_line.h"
#include "core/model/containers.h"
#include "core/model/synced_settings.h"

namespace brindo {
namespace {

// Checks three commands that change how things look: each is called by name with JSON arguments,
// then the stored value, the newest transaction label and the number of wake-ups are compared.
// Setup such as creating an area goes straight to the store and adds no wake-up, so wakes_ counts
// just the commands that changed something. Two small readers fetch the icon and the setting from
// the database, so a reply of "null" is not taken as proof of a write. The closing test looks the
// commands up in the router without a store.
class LookCommandsTest : public testing::CommandFixture {
 protected:
  std::optional<std::string> area_icon(const std::string& id) {
    return *store().conn.query_value<std::optional<std::string>>(
        "SELECT icon FROM areas WHERE id = ?1", {id});
  }
  // A setting that was never stored reads as nullopt, which differs from a stored empty list,
  // "[]".
  std::optional<std::string> setting(std::string_view id) { return *read_setting(store(), id); }
};

TEST_F(LookCommandsTest, SetIconStoresTheTrimmedIconOrClearsIt) {
  const std::string area = *create_area(store(), "Home");
  struct Case {
    std::optional<Json> icon;  // the member "icon"; none leaves the key out
    std::optional<std::string> stored;
  };
  // Icons and clears alternate, so each clear has an icon to remove and each case changes the row.
  // With two clears in a row, the second would prove nothing.
  const Case cases[] = {
      {Json("  🌿 "), "🌿"}, {Json(nullptr), std::nullopt},
      {Json("x"), "x"},    {std::nullopt, std::nullopt},
      {Json("AB"), "AB"},  {Json(" \t "), std::nullopt},
  };
  for (const Case& c : cases) {
    Json args{{"kind", "area"}, {"id", area}};
    // Json(nullptr) is sent as an explicit null, while nullopt leaves the key out. Both must clear
    // the icon, as must an icon of nothing but white space.
    if (c.icon) args["icon"] = *c.icon;
    EXPECT_EQ(call("set_icon", args), "null") << args;
    EXPECT_EQ(area_icon(area), c.stored) << args;
  }
  // The last case was a clear, so clearing carries the same label as setting, with the area's name
  // in it.
  EXPECT_EQ(newest_txn_label(), R"(Icon of "Home")");
  // Six cases, six changes, six wake-ups.
  EXPECT_EQ(wakes_, 6);

  const std::string context = *create_context(store(), "calls");
  EXPECT_EQ(call("set_icon", Json{{"kind", "context"}, {"id", context}, {"icon", "📞"}}), "null");
  // The label shows the context's name as stored: "calls" was given, "@calls" is kept.
  EXPECT_EQ(newest_txn_label(), R"(Icon of "@calls")");
}

TEST_F(LookCommandsTest, SetIconFailuresWriteNothing) {
  const std::string area = *create_area(store(), "Home");
  // Taken after the area is created, so that the setup's own transaction is not counted against
  // the failing calls.
  const std::int64_t txns = txn_count();
  struct Case {
    Json args;
    std::string error;
  };
  // The kind is matched exactly: neither a capital letter nor a leading blank is forgiven, and the
  // message repeats the text as sent, hence the two blanks before "area". A known kind that has no
  // icon gets a different error from an unknown one.
  const Case cases[] = {
      {Json{{"kind", "task"}, {"id", area}, {"icon", "x"}}, "task has no field icon"},
      {Json{{"kind", "Area"}, {"id", area}, {"icon", "x"}}, "unknown entity Area"},
      {Json{{"kind", " area"}, {"id", area}}, "unknown entity  area"},
      {Json{{"kind", "area"}, {"id", "nope"}, {"icon", "x"}}, "area nope does not exist"},
      {Json{{"id", area}},
       "invalid args `kind` for command `set_icon`: command set_icon missing required key kind"},
      {Json{{"kind", "area"}, {"id", area}, {"icon", 5}},
       "invalid args `icon` for command `set_icon`: invalid type: integer `5`, expected a "
       "string"},
  };
  for (const Case& c : cases) EXPECT_EQ(call("set_icon", c.args), "error: " + c.error) << c.args;
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(area_icon(area), std::nullopt);
  EXPECT_EQ(wakes_, 0);
}

TEST_F(LookCommandsTest, SetHomeStoresCompactCardsUnderTheGivenLabel) {
  // The inner braces hold plain strings, so they become a JSON array; the pairs around them become
  // the object's members.
  EXPECT_EQ(call("set_home",
                 Json{{"cards", {"inbox", "today", "project:p1"}}, {"label", "Arrange Home"}}),
            "null");
  EXPECT_EQ(setting("home"), R"(["inbox","today","project:p1"])");
  EXPECT_EQ(call_json("sidebar")["undo"], "Arrange Home");
  EXPECT_EQ(call_json("sidebar")["home"], R"(["inbox","today","project:p1"])");
  EXPECT_EQ(wakes_, 1);

  // The same cards again: no change, no undo step, no wake-up.
  const std::int64_t txns = txn_count();
  // The label differs from the first call, but only the cards decide whether something changed, so
  // "x" is stored nowhere.
  EXPECT_EQ(call("set_home", Json{{"cards", {"inbox", "today", "project:p1"}}, {"label", "x"}}),
            "null");
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(wakes_, 1);

  // The label is passed through as sent; cards are JSON strings, escapes included.
  const std::string label = R"( Add "Starred" to Home )";
  EXPECT_EQ(call("set_home", Json{{"cards", {"a\"b", "ü"}}, {"label", label}}), "null");
  EXPECT_EQ(setting("home"), R"(["a\"b","ü"])");
  EXPECT_EQ(newest_txn_label(), label);

  // An empty list is a value of its own: it is stored as "[]" and does not remove the setting.
  EXPECT_EQ(call("set_home", Json{{"cards", Json::array()}, {"label", "Clear"}}), "null");
  EXPECT_EQ(setting("home"), "[]");
}

TEST_F(LookCommandsTest, SetHomeArgumentErrors) {
  struct Case {
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {Json{{"label", "x"}},
       "invalid args `cards` for command `set_home`: command set_home missing required key "
       "cards"},
      {Json{{"cards", {"inbox", 5}}, {"label", "x"}},
       "invalid args `cards` for command `set_home`: invalid type: integer `5`, expected a "
       "string"},
      {Json{{"cards", {"inbox"}}},
       "invalid args `label` for command `set_home`: command set_home missing required key "
       "label"},
  };
  // A wrong element spoils the whole list: "inbox" is not kept when the 5 after it fails.
  for (const Case& c : cases) EXPECT_EQ(call("set_home", c.args), "error: " + c.error) << c.args;
  EXPECT_EQ(setting("home"), std::nullopt);
  // The database is fresh and has had no setup, so even one written transaction would show here.
  EXPECT_EQ(txn_count(), 0);
}

TEST_F(LookCommandsTest, SetRemindersShowLabelsTheOneSwitchThatChanged) {
  // Switches left out count as false. Before this call all three are off, so just "today" changes
  // and the label can name it.
  EXPECT_EQ(call("set_reminders_show", Json{{"show", {{"today", true}}}}), "null");
  EXPECT_EQ(setting("reminders_show"), R"({"today":true,"scheduled":false,"calendar":false})");
  EXPECT_EQ(newest_txn_label(), "Show reminders on Today");

  const std::int64_t txns = txn_count();
  // An array gives the switches by position: today, scheduled, calendar. [true] leaves the other
  // two false, which equals what is stored, so nothing is written.
  EXPECT_EQ(call("set_reminders_show", Json{{"show", Json::array({true})}}), "null");
  EXPECT_EQ(txn_count(), txns);

  // From true,false,false to true,false,true only the calendar switch differs, and the label names
  // that one.
  EXPECT_EQ(call("set_reminders_show", Json{{"show", Json::array({true, false, true})}}), "null");
  EXPECT_EQ(newest_txn_label(), "Show reminders on the calendar");
  // An empty object turns off both today and calendar. With two switches changed, no single name
  // fits and the general label is used.
  EXPECT_EQ(call("set_reminders_show", Json{{"show", Json::object()}}), "null");
  EXPECT_EQ(newest_txn_label(), "Change where reminders show");
  EXPECT_EQ(json_compact(call_json("sidebar")["reminders_show"]),
            R"({"today":false,"scheduled":false,"calendar":false})");
  // Four calls were made, but the [true] one changed nothing.
  EXPECT_EQ(wakes_, 3);
}

TEST_F(LookCommandsTest, SetRemindersShowArgumentErrors) {
  const std::string prefix = "error: invalid args `show` for command `set_reminders_show`: ";
  EXPECT_EQ(call("set_reminders_show"),
            prefix + "command set_reminders_show missing required key show");
  // A null is not the same as a missing key: the key is found and its type is what fails.
  EXPECT_EQ(call("set_reminders_show", Json{{"show", nullptr}}),
            prefix + "invalid type: null, expected struct RemindersShow");
  // Fewer than three elements are filled up with false, but more than three are an error.
  EXPECT_EQ(call("set_reminders_show", Json{{"show", Json::array({true, true, true, true})}}),
            prefix + "invalid length 4, expected fewer elements in array");
  // A switch may be left out, yet it may not be null.
  EXPECT_EQ(call("set_reminders_show", Json{{"show", {{"today", nullptr}}}}),
            prefix + "invalid type: null, expected a boolean");
  EXPECT_EQ(txn_count(), 0);
}

TEST(LookCommandTable, NamesRunsAndLabelNumbers) {
  const CommandRouter router = build_command_router();
  // The first entry spells out the pair type because the type of the list is deduced from it; the
  // bare braces after it could not supply one.
  for (const auto& [name, line] : {std::pair<std::string_view, int>{"set_icon", 517},
                                   {"set_home", 327},
                                   {"set_reminders_show", 321}}) {
    const CommandDescriptor* d = router.find(name);
    // find() gives a null pointer for an unknown name, so this must stop the test before d is used
    // below.
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->run, CommandRun::Worker) << name;
    EXPECT_EQ(d->store_line, line) << name;
  }
}

}  // namespace
}  // namespace brindo
