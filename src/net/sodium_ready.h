#pragma once
// libsodium wants sodium_init() before its first use; this runs it once per process.

namespace brindo {

void ensure_sodium();

}  // namespace brindo
