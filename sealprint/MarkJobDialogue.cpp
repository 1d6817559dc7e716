// Marking one held job: the four questions, the re-read, the name and copies
// fix, the two attribute updates, the marking command and the derived jobs.
#include "Console.h"
#include "JobMarker.h"

#include <QSocketNotifier>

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
    if (inventoryNumber.isEmpty())
        return false;
    const QString ownerPhone =
        promptLine(tr("Enter job owner phone:"), tr("Job owner phone is empty"));
    if (ownerPhone.isEmpty())
        return false;
    const QString workplaceId =
        promptLine(tr("Enter workplace ID:"), tr("Workplace ID is empty"));
    if (workplaceId.isEmpty())
        return false;
    QString distribution =
        promptLine(tr("Enter distribution list, addresses separated by '^':"), QString());
    if (distribution.isEmpty())
        distribution = tr("Not specified");

    bool ok = false;
    JobInfo job = m_cups.getJobAttributes(listed.id, ok);
    if (!ok) {
        Console::writeLine(stderr, tr("Unable to get job attribues"));
        return false;
    }

    const QString nameAttribute = QStringLiteral("job-name");
    if (job.name.isEmpty()) {
        Console::writeLine(stdout, tr("Attribute with name '%1' is not defined").arg(nameAttribute));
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
    const JobList derived =
        CupsClient::filterJobs(m_cups.getJobs(queried), DerivedFrom, job.id);
    QStringList ids;
    for (const JobInfo &derivedJob : derived)
        ids.append(QString::number(derivedJob.id));
    Console::writeLine(stdout, tr("Derived Job ID's: %1.").arg(ids.join(QLatin1Char(','))));
    return true;
}

QString JobMarker::promptLine(const QString &prompt, const QString &emptyMessage)
{
    Console::writePrompt(prompt);
    const QByteArray line = Console::readLine();
    if (line.isEmpty() && !emptyMessage.isEmpty())
        Console::writeLine(stderr, emptyMessage);
    return QString::fromLocal8Bit(line);
}
