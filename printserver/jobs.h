// The server's rules for job records, written once for both programs: which
// attribute of a job group fills which field, and where a held job waits.
#ifndef PRINTSERVER_JOBS_H
#define PRINTSERVER_JOBS_H

#include <printserver/printserver.h>

#include <cups/ipp.h>

#include <string_view>

namespace printserver {

// The fields of a job record that the programs read from the server's answers.
enum class JobField
{
    None,
    Id,
    KOctets,
    State,
    Copies,
    Name,
    OriginatingUserName,
    MacJobMac,
    MacJobMarked,
    MacJobOrigin,
    // The marking values, which only the check after marking reads.
    MacInvNum,
    MacOwnerPhone,
    MacWorkplaceId,
    MacDistribution,
};

// The field an attribute fills. Its name and its value tag must both be the
// server's: a value under another tag fills none, so that a wrong one can
// never be read as the right kind.
JobField jobField(const char *name, ipp_tag_t tag);

// Where a job stands among the held jobs.
enum class JobWait
{
    None,     // not held: listed nowhere
    Printing, // held, and needs no marking (anymore)
    Marking,  // held, unmarked, and its label needs marking
};

// Every held job waits for exactly one of the two. A null label is empty.
JobWait heldJobWait(int state, bool marked, std::string_view label);
JobWait heldJobWait(int state, bool marked, const char *label);

// Whether a job is one that the server derived by marking markedJobId: a
// held job whose origin is that job. What is no longer held has left the
// operator's hands and is not reported as derived.
bool derivedFrom(int state, int originJobId, int markedJobId);

} // namespace printserver

#endif
