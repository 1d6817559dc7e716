// The one object that carries out a run of sealprint: the command line, the
// mode, the server's held jobs and the operation on one of them.
#ifndef SEALPRINT_JOBMARKER_H
#define SEALPRINT_JOBMARKER_H

#include "client/CupsClient.h"
#include "client/JobInfo.h"
#include "client/JobList.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class DeferredSignals;
class QSocketNotifier;
class TypedLines;

class JobMarker : public QObject
{
    Q_OBJECT

public:
    // What a run does, chosen by its one mode option.
    enum class Mode
    {
        MarkMode,
        ResumeMode,
        ListMode,
        DeleteMode,
        // The console that stays open (WatchConsole).
        WatchMode,
    };

    explicit JobMarker(QObject *parent = nullptr);
    ~JobMarker() override;

    bool isFinished() const;
    int exitCode() const;

    // The status to end with: status, or 1 after saying so on standard error
    // when standard output could not take what was written to it.
    static int finalStatus(int status);

    // Starts the console of -w on a marker; false, after saying why, when it
    // cannot start. Given by main before a marker is made: the console
    // stands above the marker and uses its operations.
    using WatchStarter = bool (*)(JobMarker &marker);
    static void setWatchStarter(WatchStarter starter);

private slots:
    void onMessageReceived();

private:
    // Its commands are this object's operations on the lists it keeps.
    friend class WatchConsole;

    // An operation on one held job; false when it was not done.
    using HeldJobOperation = bool (JobMarker::*)(int jobId);

    // What an acting mode works on and how: the jobs it chooses from, its
    // line when there are none, whether the choice shows both waiting
    // sections or one plain table, its prompt and its operation.
    struct Operation
    {
        JobList jobs;
        QString noJobsText;
        bool bothSections = false;
        QString prompt;
        HeldJobOperation run = nullptr;
    };

    void dispatch();
    // False, after naming two of them, when more than one mode option is set.
    bool modeOptionsAgree() const;
    // The console of -w; finished, after saying why, when it cannot start.
    void startWatching(bool jobIdGiven);
    // The one mode option set (or the command's); marking when none is.
    Mode chosenMode() const;
    // False, after saying so, when a job number on the command line is not
    // a number. A lone -1 is no number at all.
    bool readJobIds(QList<int> &jobIds) const;
    // False, after saying so, when the server's jobs could not be read.
    bool readWaitingJobs(JobList &toPrint, JobList &toMark);
    static Operation operationFor(Mode mode, const JobList &toPrint, const JobList &toMark);
    // The operation chosen by dispatch on each job in turn; false when it
    // was not done for one of them.
    bool runOperation(const QList<int> &jobIds);
    // At a terminal: the prompt until a job of the list is typed, then the
    // operation on it; the status to end with. Nothing is done for an
    // empty line, "q" or the end of input.
    int askForJob(const QString &prompt);
    // Says why a job is not among the jobs offered (UnlistedJob.cpp).
    void reportUnlistedJob(int jobId);

    // One waiting-job table, written whole.
    void printJobTable(const JobList &jobs);
    // Each non-empty list under its heading; false when both are empty.
    bool printWaitingSections(const JobList &toPrint, const JobList &toMark);

    // The mark-job dialogue (MarkJobDialogue.cpp).
    // What the marking did to the job so far, for an operator who must
    // finish or undo it.
    enum class MarkingStage
    {
        Nothing,
        NameAndCopies,
        MarkingValues,
        Marked,
        Checked, // marked, and the values read back are those sent
        Listed,  // and its derived jobs listed: the marking is done
    };
    // True also when the operator chose not to send: nothing failed.
    bool markHeldJob(int jobId);
    // False, after saying so and what was done, when the job no longer waits
    // to be marked.
    static bool waitsForMarking(const JobInfo &job, MarkingStage done);
    // The job as the server holds it now; none, after saying so and what
    // was done, when it no longer waits to be marked or cannot be read.
    std::optional<JobInfo> jobStillWaiting(int jobId, MarkingStage done);
    // False, after saying so, when the job does not hold the values sent;
    // values the server does not show are said to be unchecked.
    bool markingStands(const JobInfo &sent);
    // Ends the process, after saying what was done, when a signal came or
    // standard output's reader has gone: on standard error, and in the
    // system log where that reaches nobody.
    static void stopIfSignalled(const DeferredSignals &deferred, int jobId, MarkingStage done);
    // A line of the marking's progress on standard output, then the same.
    static void reportStep(const DeferredSignals &deferred, const QString &line, int jobId,
                           MarkingStage done);
    static QString stageText(int jobId, MarkingStage done);
    // The untranslated text of stageText.
    static const char *stageSource(MarkingStage done);
    // One question and its answer: false, after saying why, for an empty
    // answer (when emptyMessage is not empty) or one that is not accepted.
    bool askQuestion(const QString &prompt, const QString &emptyMessage, QString &answer);
    // None, after saying so, when the line is no text of the locale.
    std::optional<QString> promptLine(const QString &prompt, const QString &emptyMessage);
    // False, after saying so, for an answer that holds a control character
    // or is longer than one IPP value.
    static bool acceptsAnswer(const QString &answer);

    // The questions before sending and deleting (Confirmation.cpp).
    // The lines, then the question of a [y/N] prompt at a terminal; whether
    // the operator answered yes. Through a pipe, and with -y, nothing is
    // shown or asked and the answer is yes.
    bool confirmed(const QStringList &shown, const QString &question);
    // "Job N, owner O: name", owner and name shown as in the table.
    QString jobLine(const JobInfo &job) const;

    // The typed lines at a terminal (made when first needed).
    TypedLines &typedLines();

    // Release and deletion (HeldJobActions.cpp), each job reported on its
    // own lines; false when one of them was not done. A deletion is asked
    // for first at a terminal; one the operator declines is no failure.
    bool releaseHeldJobs(const QList<int> &jobIds);
    bool deleteHeldJobs(const QList<int> &jobIds);
    bool releaseHeldJob(int jobId);
    bool deleteHeldJob(int jobId);
    // The operation on each job in turn; false when it failed for any.
    bool eachJob(const QList<int> &jobIds, HeldJobOperation operation);
    // One request for a job of the shown list, which then leaves the list;
    // done has the job number as %1.
    bool requestForListedJob(int jobId, bool (CupsClient::*request)(int), const QString &failed,
                             const QString &done);

    void finish(int exitCode);
    // When the mode's list is empty: 0 for a table that would have been
    // shown, 1 when a job number was given and nothing was done with it.
    int emptyListStatus() const;

    int m_exitCode = 0;
    bool m_finished = false;
    bool m_interactive = false;
    JobList m_jobs;
    // The held jobs that wait for the other mode, for telling why one is not
    // offered without asking the server again.
    JobList m_otherJobs;
    HeldJobOperation m_operation = nullptr;
    // The mode of the console's command running now, in place of the
    // command line's.
    std::optional<Mode> m_commandMode;
    CupsClient m_cups;
    QCommandLineParser m_parser;
    QCommandLineOption m_resumeOption;
    QCommandLineOption m_markOption;
    QCommandLineOption m_listOption;
    QCommandLineOption m_deleteOption;
    QCommandLineOption m_watchOption;
    QCommandLineOption m_yesOption;
    QSocketNotifier *m_notifier = nullptr;
    // Standard input and output are both terminals: typed lines are edited,
    // questions come before sending and deleting, tables fit the width.
    bool m_atTerminal = false;
    std::unique_ptr<TypedLines> m_typedLines;
};

#endif
