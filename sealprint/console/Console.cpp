#include "Console.h"

#include <terminal/display.h>
#include <terminal/output.h>
#include <terminal/typed_text.h>

#include <QTextCodec>

#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <iostream>
#include <string>

namespace Console {

namespace {

int g_outputError = 0;

// Only the first failure of standard output counts: it names the cause. A
// reader that has gone ends the program here, as it ends a pipeline's writer.
void failed(std::FILE *stream)
{
    if (stream != stdout)
        return;
    const int error = errno != 0 ? errno : EIO;
    terminal::endOnClosedPipe(error);
    if (g_outputError == 0)
        g_outputError = error;
}

// A block larger than the stream's buffer is written at once, so its failure
// shows here and not at the flush.
void write(std::FILE *stream, const QByteArray &bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stream) != size)
        failed(stream);
}

void flush(std::FILE *stream)
{
    if (std::fflush(stream) != 0)
        failed(stream);
}

} // namespace

void useLocaleEncoding()
{
    if (QTextCodec *codec = QTextCodec::codecForName(nl_langinfo(CODESET)))
        QTextCodec::setCodecForLocale(codec);
}

namespace {

constexpr int kUtf8Mib = 106;

bool isPlainAscii(QChar c)
{
    const ushort u = c.unicode();
    return u >= 0x20 && u < 0x7f;
}

// Whether one character reaches a terminal that is not in UTF-8 as itself:
// it has a code in the locale's charset, and in a single-byte charset that
// code is no byte the terminal reads as a C1 control (KOI8-R puts box
// drawing and U+2321 on 0x80-0x9F; 0x9B is CSI).
bool encodesHarmlessly(const QTextCodec *codec, const QChar *units, int count)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec->fromUnicode(units, count, &state);
    if (state.invalidChars != 0)
        return false;
    return terminal::showsAsItself(std::string_view(bytes.constData(), bytes.size()),
                                   MB_CUR_MAX > 1);
}

} // namespace

QString printable(QString text)
{
    // Clean ASCII, the usual case, is handed back shared, without a copy.
    if (std::all_of(text.cbegin(), text.cend(), isPlainAscii))
        return text;

    const QTextCodec *codec = QTextCodec::codecForLocale();
    const bool eightBit = codec->mibEnum() != kUtf8Mib;
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size();) {
        const QChar unit = text.at(i);
        int count = 1;
        char32_t code = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text.at(i + 1));
            count = 2;
        }
        const bool shownAsIs = !QChar::isSurrogate(code) && !terminal::isTerminalControl(code) &&
                               (!eightBit || isPlainAscii(unit) ||
                                encodesHarmlessly(codec, text.constData() + i, count));
        if (shownAsIs)
            shown.append(text.constData() + i, count);
        else
            shown += QLatin1Char('?');
        i += count;
    }
    return shown;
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

void LineBlock::append(const QByteArray &line)
{
    m_bytes += line;
    m_bytes += '\n';
}

void LineBlock::writeTo(std::FILE *stream)
{
    write(stream, m_bytes);
    flush(stream);
    m_bytes.clear();
}

int outputError()
{
    flush(stdout);
    if (g_outputError == 0 && std::ferror(stdout))
        g_outputError = EIO;
    return g_outputError;
}

std::optional<QString> typedText(const QByteArray &line)
{
    std::string utf8;
    if (!terminal::typedTextToUtf8(std::string_view(line.constData(), std::size_t(line.size())),
                                   utf8))
        return std::nullopt;
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

QByteArray readLine()
{
    // Read in pieces and kept up to a bound, so that a line of any length
    // costs no more memory than that. A longer line keeps its start and a
    // DEL, which no valid answer holds and every conversion keeps: it is
    // refused as the whole line would be (no job number or IPP value is
    // that long).
    constexpr std::streamsize kPieceBytes = 4096;
    QByteArray line;
    bool cut = false;
    char piece[kPieceBytes];
    for (;;) {
        std::cin.getline(piece, kPieceBytes);
        const std::streamsize taken = std::cin.gcount();
        // getline counts the line end it took; a full piece has none.
        const bool whole = !std::cin.fail() || std::cin.eof();
        const std::streamsize bytes = std::cin.fail() || std::cin.eof() ? taken : taken - 1;
        if (line.size() + bytes <= kLineBytes)
            line.append(piece, static_cast<int>(bytes));
        else
            cut = true;
        if (whole || taken == 0)
            break;
        std::cin.clear(); // a full piece sets failbit; the line goes on
    }
    std::cin.clear();
    if (cut)
        line.append('\x7f');
    return line;
}

} // namespace Console
