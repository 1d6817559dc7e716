// What sealprint knows about one print job.
#ifndef SEALPRINT_CLIENT_JOBINFO_H
#define SEALPRINT_CLIENT_JOBINFO_H

#include <printserver/jobs.h>
#include <printserver/printserver.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct JobInfo
{
    int id = -1; // until the server names the job
    // Bytes. 64 bits, so that jobs of 2 GiB and more keep their true size.
    qint64 size = 0;
    int copies = 0;
    int originJobId = 0;
    bool marked = false;
    int state = printserver::kJobStatePending;
    QString owner;
    QString name;
    QString macLabel;
    // The name as the server stores it, bytes and language (empty for a name
    // without one), so that writing it back changes nothing. Only
    // getJobAttributes fills them: a long listing need not hold each name twice.
    QByteArray storedName;
    QByteArray storedNameLanguage;
    // The marking values: sent to the server, and read back from it only by
    // getJobAttributes, to see whether they are still the ones sent.
    QString inventoryNumber;
    QString ownerPhone;
    QString workplaceId;
    QString distribution;
    // The fields that the server's answer filled. A value it withheld from
    // this user, or sent under another tag, is no empty value: it is never
    // written back, nor taken for a changed one.
    quint32 shownFields = 0;

    bool shows(printserver::JobField field) const
    {
        return (shownFields & (1u << static_cast<unsigned>(field))) != 0;
    }
};

#endif
