/*
 * Turns text into the locale's bytes, writes them to a stdio stream, and reads typed lines back.
 * The write functions return nothing: the first failed flush of standard output leaves its cause
 * in one variable, which outputError() hands out after a last flush.
 */
#include "Console.h"

#include <QTextCodec>

#include <langinfo.h>

#include <algorithm>
#include <cerrno>

#include <iostream>
#include <string>

namespace Console {

namespace {

int g_outputError = 0;

void write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// Only the first failure of standard output counts: it names the cause.
void flush(std::FILE *stream)
{
    if (std::fflush(stream) != 0 && stream == stdout && g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
}

} // namespace

void useLocaleEncoding()
{
    // nl_langinfo speaks for the locale that setlocale has set, so that must come first. For an
    // encoding unknown to Qt, its default stays.
    if (QTextCodec *codec = QTextCodec::codecForName(nl_langinfo(CODESET)))
        QTextCodec::setCodecForLocale(codec);
}

QString printable(QString text)
{
    const auto isControl = [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || (u >= 0x7f && u <= 0x9f);
    };
    // Clean text, the usual case, is handed back shared, without a copy.
    const auto offset = std::find_if(text.cbegin(), text.cend(), isControl) - text.cbegin();
    if (offset == text.size())
        return text;
    // begin() may detach the string and move its data, so the place found is kept as an offset and
    // not as an iterator.
    for (auto c = text.begin() + offset; c != text.end(); ++c) {
        if (isControl(*c))
            *c = QLatin1Char('?');
    }
    return text;
}

void writeLine(std::FILE *stream, const QString &text)
{
    write(stream, text.toLocal8Bit());
    std::fputc('\n', stream);
    flush(stream);
}

void writePrompt(const QString &text)
{
    write(stdout, text.toLocal8Bit());
    std::fputc(' ', stdout);
    flush(stdout);
}

int outputError()
{
    flush(stdout);
    // Catches a failed fwrite that no flush returned; its errno is lost by now, hence EIO.
    if (g_outputError == 0 && std::ferror(stdout))
        g_outputError = EIO;
    return g_outputError;
}

QByteArray readLine()
{
    std::string line;
    std::getline(std::cin, line);
    std::cin.clear();
    return QByteArray(line.data(), static_cast<int>(line.size()));
}

} // namespace Console
