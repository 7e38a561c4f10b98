#pragma once
// The benchmark's sharing mode: one person shares a project of many tasks, another joins it.

#include <filesystem>

namespace brindo::bench {

// Builds the project on the owner's device (synced to the owner's account first, untimed),
// then times the share, the join and the owner's next run, which hears of the new member, in
// wall and processor time, and prints them beside the yardstick (bench_parts.h). Gives the
// process's exit code: 1 when the member does not end with every task and step.
int run_share_bench(long tasks, const std::filesystem::path& dir, bool with_yardstick);

}  // namespace brindo::bench
