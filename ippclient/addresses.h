// Connecting to the first of a server's addresses that accepts, all of them
// within one time-out. libcups's httpAddrConnect2 takes 100 ms off its
// budget for each address it starts, whether it waited that long or not:
// with 31 addresses or more a 3-second budget is spent before the last ones
// are tried, and "Connection timed out" is all it says, although one of them
// would accept.
#ifndef IPPCLIENT_ADDRESSES_H
#define IPPCLIENT_ADDRESSES_H

#include <ippclient/result.h>

#include <cups/http.h>

#include <cstddef>
#include <vector>

namespace ippclient {

// The addresses of a server's name (or its local socket), in the order the
// resolver gives them; none when the name cannot be resolved.
std::vector<http_addr_t> addressesOf(const char *server, int port);

// The index of the first address that accepts a connection, which is closed
// again; each address is started at most a fair share of the time-out after
// the one before it, or at once when the ones before have failed. Otherwise
// the reason the addresses gave (an errno value): the first that concerns
// the server rather than the kind of address, ETIMEDOUT for an address that
// was still trying when the time ran out.
Result<std::size_t, int> firstAccepting(const std::vector<http_addr_t> &addresses, int timeoutMsec);

} // namespace ippclient

#endif
