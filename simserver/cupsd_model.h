// What Debian's cupsd 2.4 gives a raw queue and a job, and in which order
// it sends them, so that the simulated server answers alike.
#ifndef SIMSERVER_CUPSD_MODEL_H
#define SIMSERVER_CUPSD_MODEL_H

#include "ipp_json.h"

#include <ctime>
#include <string>

namespace simserver {

// Fills set with the printer group of a raw queue called name, in cupsd's
// order: number is the queue's printer-id, base "http://localhost:PORT".
void addQueueAttributes(AttributeSet &set, const std::string &name, const std::string &uri,
                        const std::string &base, int number, std::time_t start);

// Where cupsd sends a job attribute within the job group; those of one
// rank go by name.
int jobAttributeRank(const char *name);

// The values cupsd's default policy (JobPrivateValues default) shows only
// to the job's owner and the administrators.
bool isPrivateJobAttribute(const char *name);

} // namespace simserver

#endif
