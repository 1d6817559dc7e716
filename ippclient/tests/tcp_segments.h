// The kernel's count of a TCP connection's segments, apart from the
// library's headers: the kernel's own header, which has the count, clashes
// with the C library's that libcups includes.
#ifndef IPPCLIENT_TESTS_TCP_SEGMENTS_H
#define IPPCLIENT_TESTS_TCP_SEGMENTS_H

namespace testsupport {

// The segments with data that the connection fd has received; 0 when the
// kernel does not say.
unsigned dataSegmentsIn(int fd);

} // namespace testsupport

#endif
