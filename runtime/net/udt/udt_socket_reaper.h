#pragma once

#include <udt/udt.h>

namespace brx::net::udt {

// Closes a UDT socket, or, while libudt may still be completing its
// connect, as soon as it no longer can. libudt finishes an asynchronous
// connect on its own receive thread without a lock that a close waits
// for; a close that lands meanwhile makes that thread throw through a
// function declared not to, which ends the process. So a socket still
// connecting is kept open by a reaper thread until libudt has settled it
// (connected, refused, broken) or has given up the attempt on its own
// (it handles no more of the handshake then), and closed after that.
// Returns at once on every path; safe from any thread.
void CloseWhenSettled(UDTSOCKET socket);

}  // namespace brx::net::udt
