// sealprint -w: the console an operator keeps open. It shows the held jobs
// as -l does, then a prompt, and stays: each job that starts or stops
// waiting is announced on one line as the server tells of it (one
// Get-Job-Attributes for each job an event names; the whole listing only
// when the subscription cannot tell, see ippclient/subscription.h), and the
// operator's commands mark, release and delete through the one-shot modes'
// own operations, with their checks and their messages.
//
// At a terminal each command is typed with the line editor, and an
// announcement leaves the typed text and the cursor as they were; through a
// pipe commands are read as lines and announcements written as lines, so
// that a script can drive it. The marking dialogue blocks the event loop:
// what the server tells meanwhile is announced when it has ended.
//
// On the main thread, a child of the JobMarker whose lists its commands use.
// q, the end of input, SIGINT, SIGTERM and SIGHUP cancel the subscription
// before the program ends.
#ifndef SEALPRINT_WATCHCONSOLE_H
#define SEALPRINT_WATCHCONSOLE_H

#include "client/JobInfo.h"
#include "client/JobList.h"
#include "JobMarker.h"

#include <ippclient/subscription.h>
#include <printserver/jobs.h>

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace terminal {
class LineEditor;
}

class WatchConsole : public QObject
{
    Q_OBJECT

public:
    WatchConsole(JobMarker &marker, QObject *parent);
    ~WatchConsole() override;

    // Subscribes, reads the held jobs, shows them and the prompt; false,
    // after saying why, when the server cannot be reached or its jobs read.
    bool start();

    // A console on the marker, owned by it, started; false when it could
    // not start. JobMarker's starter of -w.
    static bool startOn(JobMarker &marker);

private slots:
    void onInput();
    void onDue();
    void onSignal();

private:
    struct HeldJob
    {
        printserver::JobWait wait;
        JobInfo job;
    };
    using HeldJobs = std::map<int, HeldJob>;

    // The listing, as the jobs that wait; none when it could not be read.
    std::optional<HeldJobs> readHeldJobs();
    // Compares with what was known and announces each difference.
    void takeHeldJobs(const HeldJobs &now);
    // One job read again; false when the server could not tell.
    bool readJob(int jobId);
    void change(int jobId, printserver::JobWait wait, const JobInfo &job);
    void announceChange(bool joined, printserver::JobWait wait, const JobInfo &job);
    void announce(const QString &line);
    // What the subscription found out about the server itself.
    void sayNotice(const ippclient::WatchStep &step);

    void runCommand(const QString &line);
    void act(JobMarker::Mode mode, const QStringList &numbers);
    void showTables();
    void showCommands();
    void prompt();
    void schedule();
    void end(int status);
    [[noreturn]] void endBySignal(int signalNumber);

    JobMarker &m_marker;
    ippclient::WatchSettings m_settings;
    std::unique_ptr<ippclient::Subscription> m_subscription;
    // At a terminal only.
    std::unique_ptr<terminal::LineEditor> m_editor;
    HeldJobs m_held;
    bool m_reread = false;
    bool m_ended = false;
    // Through a pipe: the line read so far.
    QByteArray m_typed;
    QSocketNotifier *m_input = nullptr;
    QSocketNotifier *m_signals = nullptr;
    QTimer m_due;
};

#endif
