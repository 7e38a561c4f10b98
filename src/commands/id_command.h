#pragma once
// The shape shared by the commands whose one argument is `id` (text) and whose store step is
// one task-model operation on that id:
//
//   router.add({"reopen", CommandRun::Worker, store_line::kReopen, id_command<reopen>});
//
// An operation Status(Store&, std::string_view) answers null; one giving
// Result<std::string> (the id of the row it created) answers that id as a JSON string.

#include <string>
#include <type_traits>
#include <utility>

#include "commands/command_router.h"
#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/store.h"

namespace brindo {

template <auto Op>
Result<Json> id_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  auto done = ctx.with_store([&id](Store& store) { return Op(store, id); });
  if (!done) return std::unexpected(std::move(done).error());
  if constexpr (std::is_void_v<typename decltype(done)::value_type>) {
    return Json(nullptr);
  } else {
    return Json(std::move(*done));
  }
}

}  // namespace brindo
