/*
 * Maps names to row ids so that an import can reuse rows whatever the letter case. Stored and
 * requested names both pass through fold_name before touching the map, which is what makes them
 * meet. An index is filled once from the store and then grows through add and find_or_create; rows
 * changed by other means do not show up in it.
 */
#include "imports/name_index.h"

#include <unicode/ucasemap.h>

#include <memory>

#include "core/base/text.h"

namespace brindo {
namespace {

// Lets the unique_ptr close the ICU case map on every return path.
struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

std::string fold_name(std::string_view text) {
  const std::string clean = sanitize_utf8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
  if (U_FAILURE(status)) return lowercase_unicode(clean);
  // The spare bytes leave room for growth and keep the buffer non-empty for an empty name.
  std::string out(clean.size() + 16, '\0');
  int32_t length = ucasemap_utf8FoldCase(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                         clean.data(), static_cast<int32_t>(clean.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {  // folding may lengthen a text ("ß" -> "ss")
    // ICU calls do nothing while the status holds an error, so it is cleared before the retry. On
    // overflow `length` is the full size needed, so the second call fits.
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(length), '\0');
    length = ucasemap_utf8FoldCase(map.get(), out.data(), length, clean.data(),
                                   static_cast<int32_t>(clean.size()), &status);
  }
  if (U_FAILURE(status)) return lowercase_unicode(clean);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

NameIndex NameIndex::from(const NameIdPairs& pairs) {
  NameIndex index;
  for (const auto& [name, id] : pairs) index.add(name, id);
  return index;
}

Result<NameIndex> NameIndex::areas(Store& store) {
  return from(BRINDO_TRY(read_name_ids(store, NamedContainers::Areas)));
}

Result<NameIndex> NameIndex::contexts(Store& store) {
  return from(BRINDO_TRY(read_name_ids(store, NamedContainers::Contexts)));
}

Result<NameIndex> NameIndex::active_projects(Store& store) {
  return from(BRINDO_TRY(read_name_ids(store, NamedContainers::ActiveProjects)));
}

// The pointer refers to the stored id: it survives later insertions of other names, but adding the
// same folded name overwrites the text behind it.
const std::string* NameIndex::find(std::string_view name) const {
  const auto it = ids_.find(fold_name(name));
  return it == ids_.end() ? nullptr : &it->second;
}

void NameIndex::add(std::string_view name, std::string id) {
  // "Work" added with id 1 and then "WORK" with id 2 leaves one entry, id 2.
  ids_.insert_or_assign(fold_name(name), std::move(id));
}

Result<std::string> NameIndex::find_or_create(Txn& txn, EntityKind kind, std::string_view column,
                                              std::string_view name) {
  if (const std::string* id = find(name)) return *id;
  std::string id = BRINDO_TRY(insert_row(txn, kind, {{std::string(column), std::string(name)}}));
  // Reached only when the insert succeeded. The index does not follow the transaction: after a
  // rollback it would still return this id.
  add(name, id);
  return id;
}

}  // namespace brindo
