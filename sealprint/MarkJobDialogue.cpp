// Marking one held job: the four questions, the re-read, the name and copies
// fix, the two attribute updates, the marking command, the check that the
// marking stands and the derived jobs.
#include "console/Console.h"
#include "console/TypedLines.h"
#include "DeferredSignals.h"
#include "JobMarker.h"
#include "SystemLog.h"

#include <QSocketNotifier>

#include <terminal/display.h>
#include <printserver/printserver.h>

#include <cups/ipp.h>

#include <csignal>
#include <langinfo.h>
#include <cstdio>
#include <optional>

bool JobMarker::markHeldJob(int jobId)
{
    const std::optional<JobInfo> listed = findJob(m_jobs, jobId);
    if (!listed) {
        reportUnlistedJob(jobId);
        return false;
    }

    // From here on standard input answers the questions, not the job prompt.
    disconnect(m_notifier, nullptr, this, nullptr);

    QString inventoryNumber;
    QString ownerPhone;
    QString workplaceId;
    QString distribution;
    if (!askQuestion(tr("Enter MAC inventory number:"), tr("MAC inventory number is empty"),
                     inventoryNumber) ||
        !askQuestion(tr("Enter job owner phone:"), tr("Job owner phone is empty"), ownerPhone) ||
        !askQuestion(tr("Enter workplace ID:"), tr("Workplace ID is empty"), workplaceId) ||
        !askQuestion(tr("Enter distribution list, addresses separated by '^':"), QString(),
                     distribution))
        return false;
    if (distribution.isEmpty())
        distribution = tr("Not specified");
    const QStringList shown = {
        jobLine(*listed), tr("MAC inventory number: %1").arg(inventoryNumber),
        tr("Job owner phone: %1").arg(ownerPhone), tr("Workplace ID: %1").arg(workplaceId),
        tr("Distribution list: %1").arg(distribution)};
    if (!confirmed(shown, tr("Send? [y/N]"))) {
        Console::writeLine(stdout, tr("Nothing was sent"));
        return true;
    }

    // From the first request on, a signal stops the marking only between two
    // requests, where what was done is known.
    const DeferredSignals deferred;
    // Another operator may have marked, released or deleted it since the
    // table was shown: what they did must not be overwritten.
    const std::optional<JobInfo> read = jobStillWaiting(jobId, MarkingStage::Nothing);
    if (!read)
        return false;
    JobInfo job = *read;
    stopIfSignalled(deferred, job.id, MarkingStage::Nothing);

    const QString nameAttribute = QString::fromLatin1(printserver::kAttrJobName);
    if (!job.shows(printserver::JobField::Name)) {
        // A server shows every job's name, but may keep it from this user.
        Console::writeLine(stdout, tr("The server did not show the name of job %1; it is left as "
                                      "the server holds it")
                                       .arg(job.id));
    } else if (job.name.isEmpty()) {
        Console::writeLine(stdout,
                           tr("Attribute with name '%1' is not defined").arg(nameAttribute));
        job.name = QStringLiteral("job %1").arg(job.id);
        job.storedName = job.name.toUtf8();
        job.storedNameLanguage.clear();
        Console::writeLine(stdout, tr("Setting missing '%1' to '%2'").arg(nameAttribute, job.name));
    }
    if (job.copies < 1)
        job.copies = 1;
    Console::writeLine(stdout, tr("Number of copies: %1").arg(job.copies));

    job.inventoryNumber = inventoryNumber;
    job.ownerPhone = ownerPhone;
    job.workplaceId = workplaceId;
    job.distribution = distribution;

    // The server has no conditional update: each write is preceded by a
    // check that the job still waits, which leaves one round trip in which
    // another operator's change goes unseen; the read-back at the end tells
    // what it could not prevent.
    reportStep(deferred, tr("Setting job attributes..."), job.id, MarkingStage::Nothing);
    if (!m_cups.setJobAttributes(job)) {
        Console::writeLine(stderr, tr("Unable to update job attributes."));
        return false;
    }
    if (!jobStillWaiting(job.id, MarkingStage::NameAndCopies))
        return false;
    stopIfSignalled(deferred, job.id, MarkingStage::NameAndCopies);

    reportStep(deferred, tr("Setting job MAC attributes..."), job.id, MarkingStage::NameAndCopies);
    if (!m_cups.setJobMacAttributes(job)) {
        Console::writeLine(stderr, tr("Unable to set job MAC attributes."));
        return false;
    }
    if (!jobStillWaiting(job.id, MarkingStage::MarkingValues))
        return false;
    stopIfSignalled(deferred, job.id, MarkingStage::MarkingValues);

    reportStep(deferred, tr("Markering job #%1...").arg(job.id), job.id,
               MarkingStage::MarkingValues);
    if (!m_cups.sendMarkCommand(job.id)) {
        Console::writeLine(stderr, tr("Could not send marking command to CUPS."));
        return false;
    }
    stopIfSignalled(deferred, job.id, MarkingStage::Marked);
    if (!markingStands(job))
        return false;
    stopIfSignalled(deferred, job.id, MarkingStage::Checked);

    // A failed query only leaves the list empty: the marking itself is done.
    // A signal ends the look-up before its next request; interrupted, the
    // list may be short: it is not shown.
    const std::optional<JobList> held =
        m_cups.getJobs([&deferred] { return deferred.pending() != 0; });
    stopIfSignalled(deferred, job.id, MarkingStage::Checked);
    const JobList derived = filterJobs(held.value_or(JobList()), JobFilter::DerivedFrom, job.id);
    QStringList ids;
    for (const JobInfo &derivedJob : derived)
        ids.append(QString::number(derivedJob.id));
    reportStep(deferred, tr("Derived Job ID's: %1.").arg(ids.join(QLatin1Char(','))), job.id,
               MarkingStage::Listed);
    return true;
}

bool JobMarker::waitsForMarking(const JobInfo &job, MarkingStage done)
{
    if (jobSelected(job, JobFilter::WaitingForMarking))
        return true;
    Console::writeLine(stderr, tr("Job %1 is no longer waiting to be marked").arg(job.id));
    if (done != MarkingStage::Nothing)
        Console::writeLine(stderr, stageText(job.id, done));
    return false;
}

std::optional<JobInfo> JobMarker::jobStillWaiting(int jobId, MarkingStage done)
{
    bool missing = false;
    const std::optional<JobInfo> job = m_cups.getJobAttributes(jobId, &missing);
    if (!job) {
        // A job deleted meanwhile waits for nothing any more.
        Console::writeLine(stderr, missing
                                       ? tr("Job %1 is no longer waiting to be marked").arg(jobId)
                                       : tr("Unable to get job attribues"));
        if (done != MarkingStage::Nothing)
            Console::writeLine(stderr, stageText(jobId, done));
        return std::nullopt;
    }
    if (!waitsForMarking(*job, done))
        return std::nullopt;
    return job;
}

bool JobMarker::markingStands(const JobInfo &sent)
{
    const std::optional<JobInfo> held = m_cups.getJobAttributes(sent.id);
    if (!held) {
        Console::writeLine(
            stderr,
            tr("Job %1 was marked, but its accounting values could not be read back").arg(sent.id));
        return false;
    }
    using printserver::JobField;
    const struct
    {
        JobField field;
        const QString &sent;
        const QString &held;
    } values[] = {{JobField::MacInvNum, sent.inventoryNumber, held->inventoryNumber},
                  {JobField::MacOwnerPhone, sent.ownerPhone, held->ownerPhone},
                  {JobField::MacWorkplaceId, sent.workplaceId, held->workplaceId},
                  {JobField::MacDistribution, sent.distribution, held->distribution}};
    bool allShown = true;
    for (const auto &value : values) {
        if (!held->shows(value.field)) {
            allShown = false;
        } else if (value.held != value.sent) {
            Console::writeLine(stderr, tr("Another operator changed job %1 meanwhile: its "
                                          "accounting values are not those sent")
                                           .arg(sent.id));
            return false;
        }
    }
    // The server keeps them from this user, or gives them as another kind
    // of value: nobody is known to have changed them.
    if (!allShown)
        Console::writeLine(stderr, tr("Job %1 was marked; its accounting values could not be "
                                      "checked, as the server did not show them")
                                       .arg(sent.id));
    return true;
}

void JobMarker::stopIfSignalled(const DeferredSignals &deferred, int jobId, MarkingStage done)
{
    const int signalNumber = deferred.pending();
    if (signalNumber == 0)
        return;
    const char *name = DeferredSignals::signalName(signalNumber);
    std::clearerr(stderr);
    Console::writeLine(stderr, tr("Interrupted by %1").arg(QString::fromLatin1(name)));
    Console::writeLine(stderr, stageText(jobId, done));
    // A hung-up terminal takes no more lines, and a closed standard error
    // none: the report would reach nobody.
    if (signalNumber == SIGHUP || std::ferror(stderr))
        SystemLog::recordStoppedMarking(jobId, name,
                                        QString::fromLatin1(stageSource(done)).arg(jobId));
    deferred.endProcess();
}

void JobMarker::reportStep(const DeferredSignals &deferred, const QString &line, int jobId,
                           MarkingStage done)
{
    Console::writeLine(stdout, line);
    stopIfSignalled(deferred, jobId, done);
}

QString JobMarker::stageText(int jobId, MarkingStage done)
{
    return tr(stageSource(done)).arg(jobId);
}

const char *JobMarker::stageSource(MarkingStage done)
{
    switch (done) {
    case MarkingStage::Nothing:
        break;
    case MarkingStage::NameAndCopies:
        return QT_TR_NOOP("The name and copies of job %1 were written; its accounting values and "
                          "the marking command were not sent.");
    case MarkingStage::MarkingValues:
        return QT_TR_NOOP("The name, copies and accounting values of job %1 were written; the "
                          "marking command was not sent.");
    case MarkingStage::Marked:
        return QT_TR_NOOP("Job %1 was marked; the marking was not checked and its derived jobs "
                          "were not listed.");
    case MarkingStage::Checked:
        return QT_TR_NOOP("Job %1 was marked and its marking checked; its derived jobs were not "
                          "listed.");
    case MarkingStage::Listed:
        return QT_TR_NOOP("Job %1 was marked and its marking checked.");
    }
    return QT_TR_NOOP("Nothing was written to job %1.");
}

bool JobMarker::askQuestion(const QString &prompt, const QString &emptyMessage, QString &answer)
{
    const std::optional<QString> line = promptLine(prompt, emptyMessage);
    if (!line)
        return false;
    answer = *line;
    if (answer.isEmpty())
        return emptyMessage.isEmpty();
    return acceptsAnswer(answer);
}

std::optional<QString> JobMarker::promptLine(const QString &prompt, const QString &emptyMessage)
{
    QByteArray line;
    if (m_atTerminal) {
        line = typedLines().read(prompt).value_or(QByteArray());
    } else {
        Console::writePrompt(prompt);
        line = Console::readLine();
    }
    // Answers from a file written elsewhere end in CR LF; the CR is no part
    // of the value.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() && !emptyMessage.isEmpty())
        Console::writeLine(stderr, emptyMessage);
    // Sized: a NUL byte is a character of the answer, not its end.
    const std::optional<QString> text = Console::typedText(line);
    if (!text)
        Console::writeLine(stderr, tr("The answer to '%1' is not valid text in the locale's "
                                      "character set %2; set LC_ALL or LANG to the locale it is "
                                      "written in. Nothing was sent.")
                                       .arg(prompt, QString::fromLatin1(nl_langinfo(CODESET))));
    return text;
}

bool JobMarker::acceptsAnswer(const QString &answer)
{
    // The library refuses to send a longer value, but only after the
    // requests before it have changed the job. Judged first: a line cut
    // short by the reader ends in a mark that is no answer's.
    if (answer.toUtf8().size() > IPP_MAX_LENGTH) {
        Console::writeLine(
            stderr, tr("Answer is too long: at most %1 bytes are allowed").arg(IPP_MAX_LENGTH));
        return false;
    }
    // Arrow keys, Tab and the like reach a line read from a terminal as
    // control characters: sent, they would become part of the value.
    for (const uint c : answer.toUcs4()) {
        if (terminal::isControlCharacter(c)) {
            const QString code =
                QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'));
            Console::writeLine(
                stderr, tr("Answer holds a control character (U+%1): nothing was sent").arg(code));
            return false;
        }
    }
    return true;
}
