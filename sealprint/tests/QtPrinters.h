// Readable GoogleTest messages for Qt values.
#ifndef SEALPRINT_TESTS_QTPRINTERS_H
#define SEALPRINT_TESTS_QTPRINTERS_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <ostream>

// PrintTo overloads through which GoogleTest shows Qt values: text in quotes, integer lists in
// braces.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toUtf8().constData() << '"';
}

// Output ends at the first zero byte, as constData is streamed as a C string.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.constData() << '"';
}

inline void PrintTo(const QList<int> &list, std::ostream *os)
{
    *os << '{';
    for (int i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << list.at(i);
    *os << '}';
}

#endif
