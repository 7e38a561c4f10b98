#pragma once
// The HTTP face of the sync protocol: paths, methods, headers, query values and JSON bodies,
// each handed to the SyncService, with the test faults played around every call.

#include "sync_server/fault_plan.h"
#include "sync_server/server_options.h"
#include "sync_server/sync_service.h"

namespace httplib {
class Server;
}

namespace brindo::sync_server {

// Registers every endpoint on `http`; also /admin/faults when options.test_faults is set.
// `service` and `faults` must outlive `http`.
void install_routes(httplib::Server& http, SyncService& service, FaultPlan& faults,
                    const ServerOptions& options);

}  // namespace brindo::sync_server
