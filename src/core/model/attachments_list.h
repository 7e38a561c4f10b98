#pragma once
// The live attachments of a task, as the task detail lists them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/store.h"

namespace brindo {

struct AttachmentInfo {
  std::string id;
  std::string name;       // the display name
  std::int64_t size = 0;  // bytes
  std::string created_at;

  friend bool operator==(const AttachmentInfo&, const AttachmentInfo&) = default;
};

// Keys id, name, size, created_at.
Json to_json(const AttachmentInfo& info);

// The task's live attachments by created_at, then name; a database error ends it.
[[nodiscard]] Result<std::vector<AttachmentInfo>> list_attachments(Store& store,
                                                                   std::string_view task_id);

}  // namespace brindo
