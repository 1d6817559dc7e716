// sealprint's reading of a Get-Jobs response: the bytes as libcups reads
// them off the wire, then parseJobs, every filter, findJob and the lines of
// the waiting-job table as the console writes them.
#include "FuzzInput.h"

#include <sealprint/client/JobList.h>
#include <sealprint/console/JobTable.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ipp_t *response = fuzz::readIpp(data, size);
    if (response == nullptr)
        return 0;
    const JobList jobs = parseJobs(response);
    ippDelete(response);

    const int someId = jobs.last().id;
    JobList shown;
    for (JobFilter filter :
         {JobFilter::WaitingForMarking, JobFilter::WaitingForPrinting, JobFilter::DerivedFrom})
        shown += filterJobs(jobs, filter, someId);
    static_cast<void>(findJob(shown, someId));

    terminal::TableLayout layout = JobTable::standardLayout();
    QByteArray text = JobTable::borderLine(layout);
    text += JobTable::headerLine(layout, {QStringLiteral("Job ID"), QStringLiteral("Owner"),
                                          QStringLiteral("Name"), QStringLiteral("Total Size")});
    const QByteArray hidden("<hidden>");
    for (const JobInfo &job : shown)
        text += JobTable::jobRow(layout, job, hidden);
    // No control character may survive into a row.
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20))
            __builtin_trap();
    return 0;
}
