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

    QList<int> widths = JobTable::standardWidths();
    QByteArray text = JobTable::borderLine(widths).toLocal8Bit();
    text += JobTable::headerLine(widths, {QStringLiteral("Job ID"), QStringLiteral("Owner"),
                                          QStringLiteral("Name"), QStringLiteral("Total Size")})
                .toLocal8Bit();
    const QString hidden = QStringLiteral("<hidden>");
    for (const JobInfo &job : shown)
        text += JobTable::jobRow(widths, job, hidden).toLocal8Bit();
    // No control character may survive into a row.
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20))
            __builtin_trap();
    return 0;
}
