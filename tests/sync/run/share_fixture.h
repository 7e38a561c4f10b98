#pragma once
// Two accounts sharing a project through one loopback sync server: Alice with two devices,
// Bob with one. Alice's first device owns the project "Garden" with a task and a step in it, a
// task outside it, and a file on the task.

#include <filesystem>
#include <fstream>
#include <string>

#include "run_fixture.h"
#include "support/seeded_random.h"
#include "sync/invite_link.h"
#include "sync/share_create.h"
#include "sync/share_end.h"
#include "sync/share_join.h"
#include "sync/share_lookup.h"
#include "sync/shared_rows.h"
#include "sync/shared_spaces.h"

namespace brindo::testing {

inline const std::string kProject = "aaaaaaaa-0000-4000-8000-000000000001";
inline const std::string kOtherProject = "aaaaaaaa-0000-4000-8000-000000000002";
inline const std::string kInTask = "bbbbbbbb-0000-4000-8000-000000000001";
inline const std::string kOutTask = "bbbbbbbb-0000-4000-8000-000000000002";
inline const std::string kStep = "cccccccc-0000-4000-8000-000000000001";
inline const std::string kFile = "dddddddd-0000-4000-8000-000000000001";
inline const std::string kFilePath = "eeeeeeee-0000-4000-8000-000000000001/plan.txt";

class ShareTest : public SyncRunTest {
 protected:
  static SyncRunOptions options(Device& d) {
    SyncRunOptions run;
    run.files_folder = d.files();
    return run;
  }

  // Alice's two devices and Bob's one, each account synced once; Alice's project on a1.
  void SetUp() override {
    SyncRunTest::SetUp();
    a1.write(EntityKind::Project, kProject, {{"title", "Garden"}});
    a1.write(EntityKind::Project, kOtherProject, {{"title", "Private"}});
    a1.write(EntityKind::Task, kInTask,
             {{"title", "Dig beds"}, {"project_id", kProject}, {"my_day", "2026-03-05"}});
    a1.write(EntityKind::Task, kOutTask, {{"title", "Not shared"}, {"project_id", kOtherProject}});
    a1.write(EntityKind::Step, kStep, {{"task_id", kInTask}, {"title", "Buy spade"}});
    std::filesystem::create_directories(a1.files() / "eeeeeeee-0000-4000-8000-000000000001");
    std::ofstream(a1.files() / kFilePath) << "rows of beans";
    a1.write(EntityKind::Attachment, kFile,
             {{"task_id", kInTask}, {"name", "plan.txt"}, {"path", kFilePath}});
    alice = pair(a1, a2);
    bob = b1.enable(url());
    b1.synced();
  }

  std::string share() {
    auto link = create_share(a1.shared(), kProject, "Alice", options(a1), share_keys);
    EXPECT_TRUE(link) << link.error().full();
    return link.value_or("");
  }
  std::string join(Device& d, const std::string& link, const std::string& name = "Bob") {
    auto project = join_share(d.shared(), link, name, options(d));
    EXPECT_TRUE(project) << project.error().full();
    return project.value_or("");
  }
  std::string space_of_project(Device& d) {
    return d.with(
        [](Store& s) { return active_share_of_project(s, kProject).value().value_or(""); });
  }
  Json share_field(Device& d, const std::string& space, const char* field) {
    return d.field(EntityKind::Share, space, field);
  }
  // A run with the space steps.
  SyncReport spaced(Device& d) {
    auto report = run_sync(d.shared(), with_space_steps(options(d)));
    EXPECT_TRUE(report) << report.error().full();
    return report.value_or(SyncReport{});
  }

  Device a1, a2, b1;
  std::string alice, bob;
  // Space and invite keys: the same spaces, in the same order, in every run.
  SeededRandom share_keys{7};
};

}  // namespace brindo::testing
