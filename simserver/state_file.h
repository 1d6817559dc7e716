// The state file: the whole job and printer state as JSON, replaced
// atomically (see README.md, "State file").
#ifndef SIMSERVER_STATE_FILE_H
#define SIMSERVER_STATE_FILE_H

#include "job_store.h"

#include <string>

namespace simserver {

// Writes the state to path through a temporary file and a rename. Gives
// false (and a message in error) when it cannot.
bool writeStateFile(const std::string &path, const JobStore &store, std::string *error);

} // namespace simserver

#endif
