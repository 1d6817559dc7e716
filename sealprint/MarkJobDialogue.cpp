// Marking one held job: the four questions, the re-read, the name and copies
// fix, the two attribute updates, the marking command and the derived jobs.
#include "Console.h"
#include "JobMarker.h"

#include <QSocketNotifier>

#include <printserver.h>

#include <cups/ipp.h>

#include <cstdio>

bool JobMarker::markHeldJob(int jobId)
{
    const JobInfo listed = findJob(m_jobs, jobId);
    if (listed.id < 0) {
        Console::writeLine(stderr, tr("Job %1 does not exist").arg(jobId));
        return false;
    }

    // From here on standard input answers the questions, not the job prompt.
    disconnect(m_notifier, nullptr, this, nullptr);

    const QString inventoryNumber =
        promptLine(tr("Enter MAC inventory number:"), tr("MAC inventory number is empty"));
    if (inventoryNumber.isEmpty() || !fitsInValue(inventoryNumber))
        return false;
    const QString ownerPhone =
        promptLine(tr("Enter job owner phone:"), tr("Job owner phone is empty"));
    if (ownerPhone.isEmpty() || !fitsInValue(ownerPhone))
        return false;
    const QString workplaceId = promptLine(tr("Enter workplace ID:"), tr("Workplace ID is empty"));
    if (workplaceId.isEmpty() || !fitsInValue(workplaceId))
        return false;
    QString distribution =
        promptLine(tr("Enter distribution list, addresses separated by '^':"), QString());
    if (!fitsInValue(distribution))
        return false;
    if (distribution.isEmpty())
        distribution = tr("Not specified");

    bool ok = false;
    JobInfo job = m_cups.getJobAttributes(listed.id, ok);
    if (!ok) {
        Console::writeLine(stderr, tr("Unable to get job attribues"));
        return false;
    }
    // Another operator may have marked or released it since the table was
    // shown: what they did must not be overwritten.
    if (CupsClient::filterJobs({job}, WaitingForMarking, -1).isEmpty()) {
        Console::writeLine(stderr, tr("Job %1 is no longer waiting to be marked").arg(job.id));
        return false;
    }

    const QString nameAttribute = QString::fromLatin1(printserver::kAttrJobName);
    if (job.name.isEmpty()) {
        Console::writeLine(stdout,
                           tr("Attribute with name '%1' is not defined").arg(nameAttribute));
        job.name = QStringLiteral("job %1").arg(job.id);
        Console::writeLine(stdout, tr("Setting missing '%1' to '%2'").arg(nameAttribute, job.name));
    }
    if (job.copies < 1)
        job.copies = 1;
    Console::writeLine(stdout, tr("Number of copies: %1").arg(job.copies));

    job.inventoryNumber = inventoryNumber;
    job.ownerPhone = ownerPhone;
    job.workplaceId = workplaceId;
    job.distribution = distribution;

    Console::writeLine(stdout, tr("Setting job attributes..."));
    if (!m_cups.setJobAttributes(job)) {
        Console::writeLine(stderr, tr("Unable to update job attributes."));
        return false;
    }
    Console::writeLine(stdout, tr("Setting job MAC attributes..."));
    if (!m_cups.setJobMacAttributes(job)) {
        Console::writeLine(stderr, tr("Unable to set job MAC attributes."));
        return false;
    }
    Console::writeLine(stdout, tr("Markering job #%1...").arg(job.id));
    if (!m_cups.sendMarkCommand(job.id)) {
        Console::writeLine(stderr, tr("Could not send marking command to CUPS."));
        return false;
    }

    // A failed query only leaves the list empty: the marking itself is done.
    bool queried = false;
    const JobList derived = CupsClient::filterJobs(m_cups.getJobs(queried), DerivedFrom, job.id);
    QStringList ids;
    for (const JobInfo &derivedJob : derived)
        ids.append(QString::number(derivedJob.id));
    Console::writeLine(stdout, tr("Derived Job ID's: %1.").arg(ids.join(QLatin1Char(','))));
    return true;
}

QString JobMarker::promptLine(const QString &prompt, const QString &emptyMessage)
{
    Console::writePrompt(prompt);
    QByteArray line = Console::readLine();
    // Answers from a file written elsewhere end in CR LF; the CR is no part
    // of the value.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() && !emptyMessage.isEmpty())
        Console::writeLine(stderr, emptyMessage);
    return QString::fromLocal8Bit(line);
}

bool JobMarker::fitsInValue(const QString &answer)
{
    // The library refuses to send a longer value, but only after the
    // requests before it have changed the job.
    if (answer.toUtf8().size() <= IPP_MAX_LENGTH)
        return true;
    Console::writeLine(stderr,
                       tr("Answer is too long: at most %1 bytes are allowed").arg(IPP_MAX_LENGTH));
    return false;
}
