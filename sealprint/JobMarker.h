// The one object that carries out a run of sealprint: the command line, the
// mode, the server's held jobs and the operation on one of them.
#ifndef SEALPRINT_JOBMARKER_H
#define SEALPRINT_JOBMARKER_H

#include "cups/CupsClient.h"
#include "cups/JobInfo.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

class JobMarker : public QObject
{
    Q_OBJECT

public:
    enum Mode {
        NoMode = -1,
        MarkMode = 0,
        ResumeMode = 1,
        ListMode = 2,
        DeleteMode = 3,
    };

    explicit JobMarker(QObject *parent = nullptr);
    ~JobMarker() override;

    bool isFinished() const;
    int exitCode() const;

    // The status to end with: status, or 1 after saying so on standard error
    // when standard output could not take what was written to it.
    static int finalStatus(int status);

    // A copy of the first job with this number, or a default record (id -1).
    static JobInfo findJob(const JobList &jobs, int jobId);

private slots:
    void onMessageReceived();

private:
    void dispatch();

    // The waiting-job table (JobTable.cpp).
    void printJobTable(const JobList &jobs);
    void printTableHeader(const QStringList &headers);
    void printTableRow(const QStringList &cells);
    void printTableBorder();

    // The mark-job dialogue (MarkJobDialogue.cpp).
    bool markHeldJob(int jobId);
    QString promptLine(const QString &prompt, const QString &emptyMessage);
    // False, after saying so, for an answer longer than one IPP value.
    static bool fitsInValue(const QString &answer);

    // Release and deletion (HeldJobActions.cpp).
    bool releaseHeldJob(int jobId);
    bool deleteHeldJob(int jobId);

    void finish(int exitCode);
    // When the mode's list is empty: 0 for a table that would have been
    // shown, 1 when a job number was given and nothing was done with it.
    int emptyListStatus() const;

    int m_exitCode = 0;
    bool m_finished = false;
    bool m_interactive = false;
    int m_mode = NoMode;
    JobList m_jobs;
    CupsClient m_cups;
    QCommandLineParser m_parser;
    QCommandLineOption m_resumeOption;
    QCommandLineOption m_markOption;
    QCommandLineOption m_listOption;
    QCommandLineOption m_deleteOption;
    QCommandLineOption m_versionOption;
    QCommandLineOption m_helpOption;
    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_columnWidths;
};

#endif
