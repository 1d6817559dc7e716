#include "JobMarker.h"

#include "Console.h"
#include "JobTable.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>

JobMarker::JobMarker(QObject *parent)
    : QObject(parent),
      m_resumeOption({QStringLiteral("r"), QStringLiteral("resume")}, tr("Resume job.")),
      m_markOption({QStringLiteral("m"), QStringLiteral("mark")}, tr("Mark job.")),
      m_listOption({QStringLiteral("l"), QStringLiteral("list")},
                   tr("Print waiting jobs on screen.")),
      m_deleteOption({QStringLiteral("d"), QStringLiteral("delete")}, tr("Delete held job.")),
      m_versionOption(m_parser.addVersionOption()),
      m_helpOption(m_parser.addHelpOption())
{
    m_parser.addOption(m_markOption);
    m_parser.addOption(m_resumeOption);
    m_parser.addOption(m_listOption);
    m_parser.addOption(m_deleteOption);
    m_parser.addPositionalArgument(QStringLiteral("jobid"), tr("Job ID"),
                                   QStringLiteral("[jobid]"));

    // Prints help, version or the parser's error and ends the process itself.
    m_parser.process(QCoreApplication::arguments());
    if (m_parser.isSet(m_helpOption) || m_parser.isSet(m_versionOption)) {
        m_finished = true;
        return;
    }

    m_notifier = new QSocketNotifier(fileno(stdin), QSocketNotifier::Read, this);
    connect(m_notifier, SIGNAL(activated(int)), this, SLOT(onMessageReceived()));

    dispatch();
}

JobMarker::~JobMarker() = default;

bool JobMarker::isFinished() const
{
    return m_finished;
}

int JobMarker::exitCode() const
{
    return m_exitCode;
}

int JobMarker::finalStatus(int status)
{
    const int error = Console::outputError();
    if (error == 0)
        return status;
    Console::writeLine(stderr, tr("Unable to write to standard output:") + QLatin1Char(' ')
                                   + QString::fromLocal8Bit(std::strerror(error)));
    return 1;
}

JobInfo JobMarker::findJob(const JobList &jobs, int jobId)
{
    for (const JobInfo &job : jobs) {
        if (job.id == jobId)
            return job;
    }
    return JobInfo();
}

void JobMarker::finish(int exitCode)
{
    m_finished = true;
    m_exitCode = exitCode;
}

int JobMarker::emptyListStatus() const
{
    // Asked to act on one job, and nothing was done: that is no success.
    return m_interactive ? 0 : 1;
}

void JobMarker::dispatch()
{
    m_mode = NoMode;
    m_jobs.clear();

    int jobId = -1;
    bool valid = true;
    const QStringList positional = m_parser.positionalArguments();
    if (!positional.isEmpty())
        jobId = positional.first().toInt(&valid, 10);

    // The first option set wins; the others are ignored.
    if (m_parser.isSet(m_resumeOption))
        m_mode = ResumeMode;
    else if (m_parser.isSet(m_markOption))
        m_mode = MarkMode;
    else if (m_parser.isSet(m_listOption))
        m_mode = ListMode;
    else if (m_parser.isSet(m_deleteOption))
        m_mode = DeleteMode;
    else
        m_mode = MarkMode;
    m_interactive = m_mode != ListMode && jobId == -1;

    if (!valid) {
        Console::writeLine(stderr, tr("Invalid job ID"));
        finish(1);
        return;
    }
    if (!m_cups.connectToServer()) {
        finish(1);
        return;
    }
    m_columnWidths = JobTable::standardWidths();

    bool ok = false;
    const JobList allJobs = m_cups.getJobs(ok);
    if (!ok) {
        Console::writeLine(stderr, tr("Could not get job list"));
        finish(1);
        return;
    }
    const JobList toPrint = CupsClient::filterJobs(allJobs, WaitingForPrinting, -1);
    const JobList toMark = CupsClient::filterJobs(allJobs, WaitingForMarking, -1);

    switch (m_mode) {
    case MarkMode:
        if (toMark.isEmpty()) {
            Console::writeLine(stdout, tr("No jobs for marking"));
            finish(emptyListStatus());
            return;
        }
        m_jobs = toMark;
        if (m_interactive) {
            printJobTable(toMark);
            Console::writePrompt(tr("Select job ID to mark:"));
            return;
        }
        finish(markHeldJob(jobId) ? 0 : 1);
        return;
    case ResumeMode:
        if (toPrint.isEmpty()) {
            Console::writeLine(stdout, tr("No jobs for printing"));
            finish(emptyListStatus());
            return;
        }
        m_jobs = toPrint;
        if (m_interactive) {
            printJobTable(toPrint);
            Console::writePrompt(tr("Choose job ID to print:"));
            return;
        }
        finish(releaseHeldJob(jobId) ? 0 : 1);
        return;
    case ListMode:
        if (!toPrint.isEmpty()) {
            Console::writeLine(stdout, tr("Jobs waiting to be printed:"));
            printJobTable(toPrint);
        }
        if (!toMark.isEmpty()) {
            Console::writeLine(stdout, tr("Jobs waiting to be marked:"));
            printJobTable(toMark);
        }
        if (toPrint.isEmpty() && toMark.isEmpty())
            Console::writeLine(stdout, tr("No waiting jobs."));
        finish(0);
        return;
    case DeleteMode:
        if (toPrint.isEmpty() && toMark.isEmpty()) {
            Console::writeLine(stdout, tr("No waiting jobs."));
            finish(emptyListStatus());
            return;
        }
        m_jobs = toPrint + toMark;
        if (m_interactive) {
            if (!toPrint.isEmpty()) {
                Console::writeLine(stdout, tr("Jobs waiting to be printed:"));
                printJobTable(toPrint);
            }
            if (!toMark.isEmpty()) {
                Console::writeLine(stdout, tr("Jobs waiting to be marked:"));
                printJobTable(toMark);
            }
            Console::writePrompt(tr("Choose job ID to delete:"));
            return;
        }
        finish(deleteHeldJob(jobId) ? 0 : 1);
        return;
    default:
        return;
    }
}

void JobMarker::onMessageReceived()
{
    // One line decides; the operator gets no second try.
    m_notifier->setEnabled(false);
    bool ok = false;
    const int jobId = QString::fromUtf8(Console::readLine()).toInt(&ok, 10);
    if (!ok) {
        Console::writeLine(stderr, tr("Invalid job ID"));
        QCoreApplication::exit(1);
        return;
    }
    bool done = false;
    switch (m_mode) {
    case ResumeMode:
        done = releaseHeldJob(jobId);
        break;
    case MarkMode:
        done = markHeldJob(jobId);
        break;
    case DeleteMode:
        done = deleteHeldJob(jobId);
        break;
    default:
        break;
    }
    QCoreApplication::exit(done ? 0 : 1);
}
