// The questions at a terminal before a step that the operator cannot take
// back: the job and what will be done to it are shown, and only yes goes on.
#include "console/Console.h"
#include "console/TypedLines.h"
#include "JobMarker.h"

#include <cstdio>
#include <optional>

bool JobMarker::confirmed(const QStringList &shown, const QString &question)
{
    if (!m_atTerminal || m_parser.isSet(m_yesOption))
        return true;
    for (const QString &line : shown)
        Console::writeLine(stdout, line);
    const QString answer =
        QString::fromLocal8Bit(typedLines().read(question).value_or(QByteArray()))
            .trimmed()
            .toCaseFolded();
    // English is understood in every language.
    const QStringList yes = {QStringLiteral("y"), QStringLiteral("yes"),
                             tr("y", "the short answer yes to a [y/N] question").toCaseFolded(),
                             tr("yes", "the answer yes to a [y/N] question").toCaseFolded()};
    return !answer.isEmpty() && yes.contains(answer);
}

QString JobMarker::jobLine(const JobInfo &job) const
{
    const QString hidden = tr("<hidden>");
    const QString owner = job.owner.isEmpty() ? hidden : Console::printable(job.owner);
    const QString name = job.name.isEmpty() ? hidden : Console::printable(job.name);
    return tr("Job %1, owner %2: %3").arg(QString::number(job.id), owner, name);
}
