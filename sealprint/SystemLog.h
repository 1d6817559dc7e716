// The record of a marking that stopped where its report may have reached
// nobody (the terminal hung up, standard error was closed), in the system
// log with the facility user, so that what was done to the job is not lost:
// the job number, what was done and the operator's user name (the one the
// server was given), never a password. In English, as system logs are read.
#ifndef SEALPRINT_SYSTEMLOG_H
#define SEALPRINT_SYSTEMLOG_H

#include <QString>

namespace SystemLog {

void recordStoppedMarking(int jobId, const char *signalName, const QString &whatWasDone);

} // namespace SystemLog

#endif
