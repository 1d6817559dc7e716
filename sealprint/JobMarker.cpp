/*
 * Reads the command line and carries the chosen mode through to an exit status. The constructor
 * drives this through dispatch(): options and job numbers are checked before the server is asked,
 * the waiting jobs are split into two lists, and the mode's operation runs on the numbers given or
 * on one typed at a terminal. Two cases leave the constructor with isFinished() still false: a
 * console that has started, and a number awaited away from a terminal, which reaches
 * onMessageReceived() from the event loop.
 */
#include "JobMarker.h"

#include "console/Console.h"
#include "console/JobTable.h"
#include "console/TypedLines.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

void reportCupsFailure(const QString &what, const QString &reason)
{
    // The reason may be the server's status message.
    Console::writeLine(stderr, what + QLatin1Char(' ') + Console::printable(reason));
}

// The console of -w, which main gives.
JobMarker::WatchStarter g_watchStarter = nullptr;

} // namespace

JobMarker::JobMarker(QObject *parent)
    : QObject(parent), m_cups(reportCupsFailure),
      m_resumeOption({QStringLiteral("r"), QStringLiteral("resume")}, tr("Resume job.")),
      m_markOption({QStringLiteral("m"), QStringLiteral("mark")}, tr("Mark job.")),
      m_listOption({QStringLiteral("l"), QStringLiteral("list")},
                   tr("Print waiting jobs on screen.")),
      m_deleteOption({QStringLiteral("d"), QStringLiteral("delete")}, tr("Delete held job.")),
      m_watchOption({QStringLiteral("w"), QStringLiteral("watch")},
                    tr("Stay open: show each job that starts or stops waiting, and take "
                       "commands (? lists them).")),
      m_yesOption({QStringLiteral("y"), QStringLiteral("yes")},
                  tr("Send and delete without asking first at a terminal.")),
      m_atTerminal(TypedLines::atTerminal())
{
    m_parser.addVersionOption();
    m_parser.addHelpOption();
    m_parser.addOption(m_markOption);
    m_parser.addOption(m_resumeOption);
    m_parser.addOption(m_listOption);
    m_parser.addOption(m_deleteOption);
    m_parser.addOption(m_watchOption);
    m_parser.addOption(m_yesOption);
    // Its own key: the table heading "Job ID" is a short column title.
    m_parser.addPositionalArgument(QStringLiteral("jobid"),
                                   tr("Job ID", "the job number argument in the help"),
                                   QStringLiteral("[jobid...]"));

    // Prints help, version or the parser's error and ends the process itself.
    m_parser.process(QCoreApplication::arguments());

    // Made before dispatch(), because startWatching() switches it off. It fires only from a
    // running event loop.
    m_notifier = new QSocketNotifier(fileno(stdin), QSocketNotifier::Read, this);
    connect(m_notifier, SIGNAL(activated(int)), this, SLOT(onMessageReceived()));

    dispatch();
}

// Defined here, where TypedLines is a complete type: the header only declares it, and unique_ptr
// needs its destructor.
JobMarker::~JobMarker() = default;

bool JobMarker::isFinished() const
{
    return m_finished;
}

int JobMarker::exitCode() const
{
    return m_exitCode;
}

// A write error outranks the run's own result: a run that did all its work still ends with 1 if
// its output was lost. Call it after the last line for standard output, since later failures would
// go unseen.
int JobMarker::finalStatus(int status)
{
    const int error = Console::outputError();
    if (error == 0)
        return status;
    Console::writeLine(stderr, tr("Unable to write to standard output:") + QLatin1Char(' ') +
                                   QString::fromLocal8Bit(std::strerror(error)));
    return 1;
}

// Only records the result, so callers in dispatch() must return themselves.
// QCoreApplication::exit() has no effect before the event loop runs, which is why work done in the
// constructor leaves its status here.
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
    if (!modeOptionsAgree()) {
        finish(1);
        return;
    }
    const Mode mode = chosenMode();
    QList<int> jobIds;
    if (!readJobIds(jobIds)) {
        finish(1);
        return;
    }
    if (mode == Mode::MarkMode && jobIds.size() > 1) {
        Console::writeLine(stderr, tr("Only one job can be marked at a time"));
        finish(1);
        return;
    }
    // emptyListStatus() reads this, so it is set before the lists are looked at. A lone -1 was
    // already cleared by readJobIds() and counts as no number.
    m_interactive = mode != Mode::ListMode && jobIds.isEmpty();
    if (mode == Mode::WatchMode) {
        startWatching(!jobIds.isEmpty());
        return;
    }

    JobList toPrint;
    JobList toMark;
    if (!readWaitingJobs(toPrint, toMark)) {
        finish(1);
        return;
    }
    if (mode == Mode::ListMode) {
        if (!printWaitingSections(toPrint, toMark))
            Console::writeLine(stdout, tr("No waiting jobs."));
        finish(0);
        return;
    }

    const Operation operation = operationFor(mode, toPrint, toMark);
    if (operation.jobs.isEmpty()) {
        Console::writeLine(stdout, operation.noJobsText);
        finish(emptyListStatus());
        return;
    }
    // Release and deletion look jobs up in m_jobs and take finished ones out, so it must be filled
    // before a given number is run or a typed one awaited. Deleting offers both lists, which
    // leaves nothing for m_otherJobs.
    m_jobs = operation.jobs;
    m_otherJobs = mode == Mode::MarkMode ? toPrint : mode == Mode::ResumeMode ? toMark : JobList();
    m_operation = operation.run;
    if (!jobIds.isEmpty()) {
        finish(runOperation(jobIds) ? 0 : 1);
        return;
    }
    if (operation.bothSections)
        printWaitingSections(toPrint, toMark);
    else
        printJobTable(m_jobs);
    if (m_atTerminal) {
        finish(askForJob(operation.prompt));
        return;
    }
    // The run stays unfinished here: the answer comes through m_notifier, and onMessageReceived()
    // passes the status to QCoreApplication::exit().
    Console::writePrompt(operation.prompt);
}

// Compares the options, not the names typed: -m -d is refused with both names in the message,
// while -l --list passes because both belong to one option.
bool JobMarker::modeOptionsAgree() const
{
    const QCommandLineOption *const modes[] = {&m_markOption, &m_resumeOption, &m_listOption,
                                               &m_deleteOption, &m_watchOption};
    const QCommandLineOption *first = nullptr;
    QString firstName;
    // In the order given, each name as it was typed.
    for (const QString &name : m_parser.optionNames()) {
        for (const QCommandLineOption *mode : modes) {
            if (!mode->names().contains(name))
                continue;
            const QString typed =
                (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
            if (!first) {
                first = mode;
                firstName = typed;
            } else if (mode != first) {
                Console::writeLine(
                    stderr, tr("Options %1 and %2 cannot be used together").arg(firstName, typed));
                return false;
            }
        }
    }
    return true;
}

bool JobMarker::readJobIds(QList<int> &jobIds) const
{
    const QStringList positional = m_parser.positionalArguments();
    for (const QString &argument : positional) {
        bool valid = false;
        // toInt() takes the whole argument or nothing: 12x fails, and so does 2147483648, one past
        // the largest 32-bit int. One bad argument refuses the command line before any job is
        // touched; jobIds may then hold the numbers before it.
        const int number = argument.toInt(&valid, 10);
        if (!valid) {
            Console::writeLine(stderr, tr("Invalid job ID"));
            return false;
        }
        jobIds.append(number);
    }
    // "-1" alone asks for the table and the prompt, as no number does.
    if (jobIds == QList<int>{-1})
        jobIds.clear();
    return true;
}

JobMarker::Mode JobMarker::chosenMode() const
{
    // Tested first, because the options in m_parser stay set while a console command runs and
    // would otherwise decide the mode.
    if (m_commandMode)
        return *m_commandMode;
    // Once modeOptionsAgree() has passed, at most one of these is set, so the order of the tests
    // decides nothing.
    if (m_parser.isSet(m_resumeOption))
        return Mode::ResumeMode;
    if (m_parser.isSet(m_markOption))
        return Mode::MarkMode;
    if (m_parser.isSet(m_listOption))
        return Mode::ListMode;
    if (m_parser.isSet(m_deleteOption))
        return Mode::DeleteMode;
    if (m_parser.isSet(m_watchOption))
        return Mode::WatchMode;
    return Mode::MarkMode;
}

void JobMarker::startWatching(bool jobIdGiven)
{
    if (jobIdGiven) {
        Console::writeLine(stderr, tr("Option -w takes no job number"));
        finish(1);
        return;
    }
    // The console reads standard input itself.
    m_notifier->setEnabled(false);
    // On success finish() is not called here, which leaves the run open for the console.
    if (!g_watchStarter || !g_watchStarter(*this))
        finish(1);
}

void JobMarker::setWatchStarter(WatchStarter starter)
{
    g_watchStarter = starter;
}

bool JobMarker::readWaitingJobs(JobList &toPrint, JobList &toMark)
{
    if (!m_cups.connectToServer())
        return false;
    // No value means that the request failed. An empty list is a valid answer and leads to two
    // empty lists and true.
    std::optional<JobList> held = m_cups.getJobs();
    if (!held) {
        Console::writeLine(stderr, tr("Could not get job list"));
        return false;
    }
    // Moved one at a time, so that no job is held twice at once: a listing
    // of a million jobs stays within a quarter of a gigabyte.
    while (!held->isEmpty()) {
        // Taking from the front and appending keeps the order of getJobs() within each list. A job
        // that waits for neither step is dropped.
        const JobInfo job = held->takeFirst();
        switch (jobWait(job)) {
        case printserver::JobWait::Printing:
            toPrint.append(job);
            break;
        case printserver::JobWait::Marking:
            toMark.append(job);
            break;
        case printserver::JobWait::None:
            break;
        }
    }
    return true;
}

JobMarker::Operation JobMarker::operationFor(Mode mode, const JobList &toPrint,
                                             const JobList &toMark)
{
    switch (mode) {
    case Mode::ResumeMode:
        return {toPrint, tr("No jobs for printing"), false, tr("Choose job ID to print:"),
                &JobMarker::releaseHeldJob};
    case Mode::DeleteMode:
        return {toPrint + toMark, tr("No waiting jobs."), true, tr("Choose job ID to delete:"),
                &JobMarker::deleteHeldJob};
    // This is marking; dispatch() returns before this call in list and watch mode.
    default:
        return {toMark, tr("No jobs for marking"), false, tr("Select job ID to mark:"),
                &JobMarker::markHeldJob};
    }
}

bool JobMarker::runOperation(const QList<int> &jobIds)
{
    return m_operation != nullptr && eachJob(jobIds, m_operation);
}

int JobMarker::askForJob(const QString &prompt)
{
    // A bad or unlisted number gets its reason and then the prompt again; a listed one runs the
    // operation and ends the loop, whether that succeeds or not. End of input is treated as an
    // empty line, as asking again could go on forever.
    for (;;) {
        const std::optional<QByteArray> typed = typedLines().read(prompt);
        const QString text = typed ? QString::fromLocal8Bit(*typed).trimmed() : QString();
        if (text.isEmpty() || text == QLatin1String("q")) {
            Console::writeLine(stdout, tr("Nothing was done"));
            return 0;
        }
        bool valid = false;
        const int jobId = text.toInt(&valid, 10);
        if (!valid)
            Console::writeLine(stderr, tr("Invalid job ID: %1").arg(Console::printable(text)));
        else if (!findJob(m_jobs, jobId))
            reportUnlistedJob(jobId);
        else
            return runOperation({jobId}) ? 0 : 1;
    }
}

TypedLines &JobMarker::typedLines()
{
    // Made once and then shared, so askForJob() and the question in confirmed() read through the
    // same object.
    if (!m_typedLines)
        m_typedLines = std::make_unique<TypedLines>();
    return *m_typedLines;
}

void JobMarker::onMessageReceived()
{
    // One line decides; the operator gets no second try.
    m_notifier->setEnabled(false);
    // End of input gives an empty line, which is no number, so the run ends with 1.
    bool ok = false;
    const int jobId = QString::fromUtf8(Console::readLine()).toInt(&ok, 10);
    if (!ok) {
        Console::writeLine(stderr, tr("Invalid job ID"));
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::exit(runOperation({jobId}) ? 0 : 1);
}

void JobMarker::printJobTable(const JobList &jobs)
{
    Console::LineBlock table;
    const int columns = m_atTerminal ? TypedLines::terminalColumns() : 0;
    JobTable::appendTable(table, JobTable::fittedLayout(columns), jobs,
                          {tr("Job ID"), tr("Owner"), tr("Name"), tr("Total Size")},
                          tr("<hidden>"));
    table.writeTo(stdout);
}

bool JobMarker::printWaitingSections(const JobList &toPrint, const JobList &toMark)
{
    if (!toPrint.isEmpty()) {
        Console::writeLine(stdout, tr("Jobs waiting to be printed:"));
        printJobTable(toPrint);
    }
    if (!toMark.isEmpty()) {
        Console::writeLine(stdout, tr("Jobs waiting to be marked:"));
        printJobTable(toMark);
    }
    // In list mode dispatch() needs this result to write its line for no waiting jobs.
    return !toPrint.isEmpty() || !toMark.isEmpty();
}
