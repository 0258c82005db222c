/*
 * Turns text into checked lines. LineReader pulls a device in fixed pieces and cuts lines at CR
 * LF, LF or CR. TextCheck examines each line's bytes as they arrive and gathers the evidence for
 * UTF-8 or Windows-1252. decodeLine converts a line once that choice is made. readCheckedText
 * drives them in this order, keeping raw bytes until the last line is checked, since one late byte
 * can change the encoding of the whole text.
 */
#include "data/textlines.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>

namespace data {

// Example: "a\r\nb\n\rc" gives "a", "b", "" and "c", because an LF followed by a CR is two line
// ends. An empty text gives an empty list.
QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        const bool crLf = c == QLatin1Char('\r') && i + 1 < text.size()
                          && text.at(i + 1) == QLatin1Char('\n');
        i += crLf ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace data

namespace data {

namespace {

constexpr qsizetype kPiece = 64 * 1024;

// Length of the well-formed UTF-8 sequence that starts at `i`; 0 when none does (overlong
// forms, surrogates and values past U+10FFFF are not well formed).
int utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    // Past the end of the line, at() yields 0, which is not a tail byte, so a sequence cut short
    // counts as not UTF-8.
    const auto at = [&bytes](qsizetype j) { return j < bytes.size() ? uchar(bytes.at(j)) : 0; };
    const auto tail = [](uchar c) { return c >= 0x80 && c <= 0xBF; };
    const uchar c = at(i);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return tail(at(i + 1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After E0 the second byte must be at least A0, which excludes overlong forms. After ED it
        // must be at most 9F, which excludes the surrogates.
        const uchar low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return at(i + 1) >= low && at(i + 1) <= high && tail(at(i + 2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uchar low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return at(i + 1) >= low && at(i + 1) <= high && tail(at(i + 2)) && tail(at(i + 3)) ? 4 : 0;
    }
    return 0;
}

bool undefinedIn1252(uchar c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Windows-1252 from 0x80 to 0x9F; the rest of the code page is Latin-1. The undefined bytes
// keep their C1 value (they never get this far: TextCheck refuses them).
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

LineReader::LineReader(QIODevice &device) : m_device(device) {}

bool LineReader::fill()
{
    // Bytes already handed out are dropped first. next() calls this only while at most
    // kMaxLineBytes unread bytes lack a line end, so the buffer stays under kMaxLineBytes plus
    // kPiece.
    m_buffer.remove(0, m_start);
    m_start = 0;
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kPiece);
    const qint64 got = m_device.read(m_buffer.data() + had, kPiece);
    m_buffer.resize(had + std::max<qint64>(got, 0));
    if (got < 0) {
        TextFault fault;
        fault.kind = TextFault::Kind::ReadError;
        fault.line = m_line + 1;
        fault.reason = m_device.errorString();
        m_fault = fault;
        return false;
    }
    // Zero bytes read counts as the end of the device; next() then returns what remains as the
    // last line.
    if (got == 0)
        m_eof = true;
    return true;
}

bool LineReader::next(QByteArray *line)
{
    if (m_fault)
        return false;
    for (;;) {
        // The previous line's CR was the last buffered byte, so one more byte must be read to tell
        // CR LF from a lone CR; if it is an LF, it is skipped.
        if (m_pendingCr) {
            if (m_start == m_buffer.size() && !m_eof) {
                if (!fill())
                    return false;
                continue;
            }
            if (m_start < m_buffer.size() && m_buffer.at(m_start) == '\n')
                ++m_start;
            m_pendingCr = false;
        }
        const char *begin = m_buffer.constData() + m_start;
        const qsizetype available = m_buffer.size() - m_start;
        qsizetype end = -1;
        // At most kMaxLineBytes + 1 bytes are scanned, so a line of exactly 8192 bytes still finds
        // its end at index 8192. A line of 8193 bytes finds none and fails at column 8193 once
        // more bytes are buffered.
        for (qsizetype i = 0; i < available && i <= kMaxLineBytes; ++i) {
            if (begin[i] == '\n' || begin[i] == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0 && available > kMaxLineBytes) {
            // A NUL byte says more of such a file than the missing line end.
            const qsizetype nul = QByteArrayView(begin, kMaxLineBytes).indexOf('\0');
            TextFault fault;
            fault.kind = nul >= 0 ? TextFault::Kind::Nul : TextFault::Kind::LongLine;
            fault.line = m_line + 1;
            fault.column = nul >= 0 ? nul + 1 : kMaxLineBytes + 1;
            m_fault = fault;
            return false;
        }
        if (end >= 0) {
            *line = QByteArray(begin, end);
            if (begin[end] == '\r') {
                if (end + 1 < available)
                    m_start += end + (begin[end + 1] == '\n' ? 2 : 1);
                else {
                    m_start += end + 1;
                    m_pendingCr = true;
                }
            } else {
                m_start += end + 1;
            }
            ++m_line;
            return true;
        }
        if (m_eof) {
            if (available == 0)
                return false;
            *line = QByteArray(begin, available);
            m_start = m_buffer.size();
            ++m_line;
            return true;
        }
        if (!fill())
            return false;
    }
}

bool TextCheck::add(QByteArrayView line, qint64 number)
{
    if (m_fault)
        return false;
    qsizetype i = 0;
    if (number == 1 && line.startsWith(kBom)) {
        m_bom = true;
        i = kBom.size();
    }
    const auto at = [&](TextFault::Kind kind, qsizetype index, uint code) {
        TextFault fault;
        fault.kind = kind;
        fault.line = number;
        fault.column = index + 1;
        fault.code = code;
        return fault;
    };
    while (i < line.size()) {
        const uchar c = uchar(line.at(i));
        if (c == 0) {
            m_fault = at(TextFault::Kind::Nul, i, 0);
            return false;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            m_fault = at(TextFault::Kind::Control, i, c);
            return false;
        }
        // Only kept aside: an undefined byte is a fault only if the text ends up read as
        // Windows-1252.
        if (undefinedIn1252(c) && !m_firstUndefined)
            m_firstUndefined = at(TextFault::Kind::Undefined, i, c);
        const int length = utf8SequenceAt(line, i);
        // A byte that starts no valid sequence is noted and skipped alone, and scanning resumes at
        // the next byte.
        if (length == 0) {
            if (!m_firstInvalid)
                m_firstInvalid = at(TextFault::Kind::NotUtf8, i, c);
            ++i;
            continue;
        }
        if (length == 2 && c == 0xC2 && uchar(line.at(i + 1)) <= 0x9F && !m_firstC1)
            m_firstC1 = at(TextFault::Kind::Control, i, uchar(line.at(i + 1)));
        // Latin letters and signs (U+0080 to U+017F), or anything of three or four bytes: in a
        // Windows-1252 text such pairs and triples are all but impossible.
        if (length > 2 || (length == 2 && c <= 0xC5))
            m_utf8Letters = true;
        // Tail bytes can be bytes that Windows-1252 leaves undefined, for example 0x81. They are
        // noted too, in case the text is read as Windows-1252.
        for (int k = 1; k < length; ++k) {
            if (undefinedIn1252(uchar(line.at(i + k))) && !m_firstUndefined)
                m_firstUndefined = at(TextFault::Kind::Undefined, i + k, uchar(line.at(i + k)));
        }
        i += length;
    }
    if (m_firstInvalid && (m_bom || m_utf8Letters)) {
        m_fault = m_firstInvalid;
        return false;
    }
    return true;
}

std::optional<TextFault> TextCheck::finish() const
{
    if (m_fault)
        return m_fault;
    // No invalid byte means the text is UTF-8. With one, the text is Windows-1252 unless a mark or
    // UTF-8 letters were seen.
    if (!m_firstInvalid)
        return m_firstC1;
    if (m_bom || m_utf8Letters)
        return m_firstInvalid;
    return m_firstUndefined;
}

QString decodeLine(QByteArrayView line, bool utf8)
{
    if (utf8) {
        if (line.startsWith(kBom))
            line = line.sliced(kBom.size());
        return QString::fromUtf8(line);
    }
    // Windows-1252 gives one UTF-16 unit per byte. Bytes 0x80 to 0x9F go through k1252High at the
    // byte minus 0x80; every other byte keeps its value, so 0xE9 gives U+00E9.
    QString text(line.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar c = uchar(line.at(i));
        out[i] = c >= 0x80 && c <= 0x9F ? k1252High[c - 0x80] : char16_t(c);
    }
    return text;
}

CheckedText readCheckedText(QIODevice &device, qsizetype keep)
{
    CheckedText result;
    LineReader reader(device);
    TextCheck check;
    // Lines stay as bytes until finish() fixes the encoding. Lines past keep are still checked but
    // not stored.
    QList<QByteArray> kept;
    QByteArray line;
    while (reader.next(&line)) {
        if (!check.add(line, reader.lineNumber())) {
            result.fault = check.fault();
            return result;
        }
        if (keep < 0 || kept.size() < keep)
            kept.append(line);
    }
    if (reader.fault()) {
        result.fault = reader.fault();
        return result;
    }
    result.fault = check.finish();
    if (result.fault)
        return result;
    result.lines.reserve(kept.size());
    for (const QByteArray &bytes : std::as_const(kept))
        result.lines.append(decodeLine(bytes, check.utf8()));
    return result;
}

CheckedText readCheckedText(const QByteArray &bytes, qsizetype keep)
{
    // QBuffer needs a non-const QByteArray, so it reads from a copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readCheckedText(buffer, keep);
}

} // namespace data
