#include "WatchConsole.h"

#include "console/Console.h"
#include "DeferredSignals.h"

#include <terminal/line_editor.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = ippclient::Subscription::Clock;
using printserver::JobWait;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signal handler's way into the event loop: the number, as one byte.
int g_signalPipe[2] = {-1, -1};

// The subscription to cancel when a marking is interrupted by a signal.
ippclient::Subscription *g_subscription = nullptr;

void cancelSubscription()
{
    if (g_subscription)
        g_subscription->cancel();
}

// Set while a command's dialogue reads its answers from standard input.
volatile std::sig_atomic_t g_inDialogue = 0;

extern "C" void noteEndingSignal(int signalNumber)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    static_cast<void>(::write(g_signalPipe[1], &byte, 1));
    // A signal that comes just before a question starts to read would not
    // interrupt the read: the input ends instead, so that every question
    // from here on gives up at once.
    if (g_inDialogue) {
        const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (none >= 0) {
            ::dup2(none, STDIN_FILENO);
            ::close(none);
        }
    }
    errno = saved;
}

bool catchEndingSignals()
{
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = noteEndingSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question of the marking dialogue waiting for its
    // answer gives up, so that the console ends at once.
    for (int number : kEndingSignals) {
        struct sigaction previous = {};
        sigaction(number, &action, &previous);
        // A signal ignored by whoever started the program stays ignored.
        if (previous.sa_handler == SIG_IGN)
            sigaction(number, &previous, nullptr);
    }
    return true;
}

} // namespace

WatchConsole::WatchConsole(JobMarker &marker, QObject *parent)
    : QObject(parent), m_marker(marker), m_settings(ippclient::watchSettings())
{
    m_due.setSingleShot(true);
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &WatchConsole::onDue);
}

WatchConsole::~WatchConsole()
{
    g_subscription = nullptr;
    DeferredSignals::setBeforeEnd(nullptr);
}

bool WatchConsole::startOn(JobMarker &marker)
{
    auto *console = new WatchConsole(marker, &marker);
    if (console->start())
        return true;
    delete console;
    return false;
}

bool WatchConsole::start()
{
    if (!m_marker.m_cups.connectToServer())
        return false;
    // The screen's notices go above the typed line from the first on.
    if (terminal::LineEditor::onTerminal())
        m_editor = std::make_unique<terminal::LineEditor>();
    // Caught from before the subscription exists; acted on in the loop.
    if (catchEndingSignals()) {
        m_signals = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signals, &QSocketNotifier::activated, this, &WatchConsole::onSignal);
    }
    m_subscription = m_marker.m_cups.subscription(m_settings);
    g_subscription = m_subscription.get();
    DeferredSignals::setBeforeEnd(cancelSubscription);
    // Subscribed first, read after: nothing in between is missed.
    const ippclient::WatchStep first = m_subscription->step(Clock::now());
    sayNotice(first);
    std::optional<HeldJobs> held = readHeldJobs();
    if (!held) {
        Console::writeLine(stderr, JobMarker::tr("Could not get job list"));
        m_subscription->cancel();
        return false;
    }
    m_held = std::move(*held);
    showTables();
    ippclient::releaseFreedMemory();

    // What follows a command line stays in the pipe, where the notifier sees
    // it, and not in a buffer of the standard library: the marking
    // dialogue reads its answers from the same input.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &WatchConsole::onInput);
    prompt();
    schedule();
    return true;
}

std::optional<WatchConsole::HeldJobs> WatchConsole::readHeldJobs()
{
    std::optional<JobList> listed = m_marker.m_cups.getJobs();
    if (!listed)
        return std::nullopt;
    HeldJobs held;
    for (const JobInfo &job : *listed) {
        const JobWait wait = jobWait(job);
        if (wait != JobWait::None)
            held[job.id] = {wait, job};
    }
    return held;
}

void WatchConsole::takeHeldJobs(const HeldJobs &now)
{
    std::vector<int> gone;
    for (const auto &known : m_held)
        if (now.find(known.first) == now.end())
            gone.push_back(known.first);
    for (int jobId : gone)
        change(jobId, JobWait::None, JobInfo());
    // In the order of the tables: the jobs to print, then those to mark.
    for (JobWait list : {JobWait::Printing, JobWait::Marking})
        for (const auto &job : now)
            if (job.second.wait == list)
                change(job.first, list, job.second.job);
}

bool WatchConsole::readJob(int jobId)
{
    const CupsClient::LookUp lookUp = m_marker.m_cups.lookUpJob(jobId);
    if (!lookUp.answered)
        return false;
    if (lookUp.job)
        change(jobId, jobWait(*lookUp.job), *lookUp.job);
    else
        change(jobId, JobWait::None, JobInfo());
    return true;
}

void WatchConsole::change(int jobId, JobWait wait, const JobInfo &job)
{
    const auto known = m_held.find(jobId);
    const JobWait before = known == m_held.end() ? JobWait::None : known->second.wait;
    if (before != wait && before != JobWait::None)
        announceChange(false, before, known->second.job);
    if (wait == JobWait::None) {
        if (known != m_held.end())
            m_held.erase(known);
        return;
    }
    m_held[jobId] = {wait, job};
    if (before != wait)
        announceChange(true, wait, job);
}

void WatchConsole::announceChange(bool joined, JobWait wait, const JobInfo &job)
{
    const bool toPrint = wait == JobWait::Printing;
    const QString text = joined ? (toPrint ? tr("Job %1 (%2, %3) joined the jobs waiting to be "
                                                "printed")
                                           : tr("Job %1 (%2, %3) joined the jobs waiting to be "
                                                "marked"))
                                : (toPrint ? tr("Job %1 (%2, %3) left the jobs waiting to be "
                                                "printed")
                                           : tr("Job %1 (%2, %3) left the jobs waiting to be "
                                                "marked"));
    const QString hidden = JobMarker::tr("<hidden>");
    const QString owner = job.owner.isEmpty() ? hidden : Console::printable(job.owner);
    const QString name = job.name.isEmpty() ? hidden : Console::printable(job.name);
    announce(text.arg(job.id).arg(owner, name));
}

void WatchConsole::announce(const QString &line)
{
    if (m_editor)
        m_editor->announce((line.toLocal8Bit() + '\n').toStdString());
    else
        Console::writeLine(stdout, line);
}

void WatchConsole::sayNotice(const ippclient::WatchStep &step)
{
    using Notice = ippclient::WatchStep::Notice;
    QString text;
    switch (step.notice) {
    case Notice::None:
        return;
    case Notice::Resubscribed:
        text = tr("The server had lost the subscription (it has restarted): subscribed again, "
                  "the held jobs are read again");
        break;
    case Notice::Refused: {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(m_settings.rereadInterval).count();
        text = seconds == 1 ? tr("The server refuses subscriptions: the held jobs are read again "
                                 "every second")
                            : tr("The server refuses subscriptions: the held jobs are read again "
                                 "every %1 seconds")
                                  .arg(seconds);
        break;
    }
    case Notice::Failing:
        text = tr("The server does not answer (%1); asking again")
                   .arg(Console::printable(QString::fromLocal8Bit(step.failure.c_str())));
        break;
    case Notice::Answering:
        text = tr("The server answers again: the held jobs are read again");
        break;
    }
    // On the operator's screen, above the line being typed; through a pipe,
    // with the other messages.
    if (m_editor)
        announce(text);
    else
        Console::writeLine(stderr, text);
}

void WatchConsole::onDue()
{
    const Clock::time_point now = Clock::now();
    if (m_ended || now < m_subscription->due()) {
        schedule();
        return;
    }
    const ippclient::WatchStep step = m_subscription->step(now);
    sayNotice(step);
    m_reread = m_reread || step.reread;
    bool read = true;
    if (m_reread) {
        std::optional<HeldJobs> held = readHeldJobs();
        read = held.has_value();
        if (held)
            takeHeldJobs(*held);
        held.reset();
        ippclient::releaseFreedMemory();
    } else {
        for (int jobId : step.jobs)
            if (!(read = readJob(jobId)))
                break;
    }
    // A read that failed is made good by the whole listing at the next step.
    m_reread = !read;
    schedule();
}

void WatchConsole::schedule()
{
    if (m_ended)
        return;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_subscription->due() - Clock::now());
    m_due.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
}

void WatchConsole::onInput()
{
    if (m_editor) {
        if (!m_editor->feed())
            return;
        const std::optional<std::string> line = m_editor->line();
        if (!line) {
            end(0);
            return;
        }
        runCommand(QString::fromLocal8Bit(line->data(), static_cast<int>(line->size())));
    } else {
        // One byte at a time: the rest stays in the pipe for the next
        // notice, or for the marking dialogue's questions.
        char byte = 0;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got != 1) {
            end(0);
            return;
        }
        if (byte != '\n') {
            if (m_typed.size() < Console::kLineBytes)
                m_typed.append(byte);
            return;
        }
        const QByteArray line = m_typed;
        m_typed.clear();
        runCommand(QString::fromLocal8Bit(line.constData(), line.size()));
    }
    if (!m_ended)
        prompt();
}

void WatchConsole::runCommand(const QString &line)
{
    const QString simplified = line.simplified();
    if (simplified.isEmpty())
        return;
    QStringList words = simplified.split(QLatin1Char(' '));
    const QString command = words.takeFirst();
    if (command == QLatin1String("q") && words.isEmpty()) {
        end(0);
    } else if (command == QLatin1String("?") && words.isEmpty()) {
        showCommands();
    } else if (command == QLatin1String("l") && words.isEmpty()) {
        // Read again: a server that refuses subscriptions may have more to
        // tell than the last reading knew.
        if (std::optional<HeldJobs> held = readHeldJobs())
            takeHeldJobs(*held);
        showTables();
        ippclient::releaseFreedMemory();
    } else if (command == QLatin1String("m") && words.size() == 1) {
        act(JobMarker::Mode::MarkMode, words);
    } else if (command == QLatin1String("m") && words.size() > 1) {
        Console::writeLine(stderr, tr("Command m marks one job at a time"));
    } else if ((command == QLatin1String("r") || command == QLatin1String("d")) &&
               !words.isEmpty()) {
        act(command == QLatin1String("r") ? JobMarker::Mode::ResumeMode
                                          : JobMarker::Mode::DeleteMode,
            words);
    } else if ((command == QLatin1String("m") || command == QLatin1String("r") ||
                command == QLatin1String("d"))) {
        Console::writeLine(stderr,
                           tr("Command %1 needs a job number (? lists the commands)").arg(command));
    } else {
        Console::writeLine(stderr, tr("Unknown command: %1 (? lists the commands)")
                                       .arg(Console::printable(line.trimmed())));
    }
}

void WatchConsole::act(JobMarker::Mode mode, const QStringList &numbers)
{
    QList<int> jobIds;
    for (const QString &number : numbers) {
        bool valid = false;
        const int jobId = number.toInt(&valid, 10);
        if (!valid) {
            Console::writeLine(stderr, tr("Invalid job ID: %1").arg(Console::printable(number)));
            return;
        }
        jobIds.append(jobId);
    }

    JobList toPrint;
    JobList toMark;
    for (const auto &held : m_held)
        (held.second.wait == JobWait::Printing ? toPrint : toMark).append(held.second.job);
    JobMarker::HeldJobOperation operation = nullptr;
    switch (mode) {
    case JobMarker::Mode::MarkMode:
        m_marker.m_jobs = toMark;
        m_marker.m_otherJobs = toPrint;
        operation = &JobMarker::markHeldJob;
        break;
    case JobMarker::Mode::ResumeMode:
        m_marker.m_jobs = toPrint;
        m_marker.m_otherJobs = toMark;
        operation = &JobMarker::releaseHeldJob;
        break;
    default:
        m_marker.m_jobs = toPrint + toMark;
        m_marker.m_otherJobs.clear();
        // Each job through the deletion of -d, with its question at a
        // terminal once -d asks one.
        operation = &JobMarker::deleteHeldJob;
        break;
    }
    m_marker.m_commandMode = mode;
    QList<int> done;
    g_inDialogue = 1;
    for (int jobId : jobIds)
        if ((m_marker.*operation)(jobId))
            done.append(jobId);
    g_inDialogue = 0;
    m_marker.m_commandMode.reset();
    m_marker.m_jobs.clear();
    m_marker.m_otherJobs.clear();

    // What the command changed is announced now, not at the server's next
    // news; the event that follows finds nothing new.
    for (int jobId : done)
        if (!readJob(jobId))
            m_reread = true;
}

void WatchConsole::showTables()
{
    JobList toPrint;
    JobList toMark;
    for (const auto &held : m_held)
        (held.second.wait == JobWait::Printing ? toPrint : toMark).append(held.second.job);
    if (!m_marker.printWaitingSections(toPrint, toMark))
        Console::writeLine(stdout, JobMarker::tr("No waiting jobs."));
}

void WatchConsole::showCommands()
{
    Console::writeLine(stdout, tr("Commands:\n"
                                  "  m N     mark job N\n"
                                  "  r N...  release the jobs for printing\n"
                                  "  d N...  delete the jobs\n"
                                  "  l       show the held jobs again\n"
                                  "  ?       show this list\n"
                                  "  q       end (as Ctrl-D does)"));
}

void WatchConsole::prompt()
{
    // Through a pipe no prompt: a script reads whole lines.
    if (m_editor)
        m_editor->begin((tr("Command (? lists them):").toLocal8Bit() + ' ').toStdString());
}

void WatchConsole::end(int status)
{
    m_ended = true;
    m_due.stop();
    m_input->setEnabled(false);
    m_subscription->cancel();
    // Gives the terminal back as it was.
    m_editor.reset();
    QCoreApplication::exit(status);
}

void WatchConsole::onSignal()
{
    unsigned char byte = 0;
    if (::read(g_signalPipe[0], &byte, 1) == 1)
        endBySignal(byte);
}

void WatchConsole::endBySignal(int signalNumber)
{
    m_subscription->cancel();
    m_editor.reset();
    std::fflush(stdout);
    // As the signal's default action would have: a shell sees it.
    std::signal(signalNumber, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    std::raise(signalNumber);
    _exit(128 + signalNumber); // not reached
}
