#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

class QIODevice;

namespace data {

// The lines of a text as the program's files have always been read on Windows: a line ends at
// CR LF, at a lone LF and at a lone CR; a line end at the very end opens no further line. Every
// reader of list files, preference files and CSV files splits this way, so the program and
// corvallo-pdf see the same lines in the same file.
QStringList splitTextLines(const QString &text);

// --- Texts that fill the fields of a slip (list files, CSV files) ----------------------------
//
// Such a text is UTF-8 when every byte of it is valid UTF-8 (a byte-order mark in front is
// allowed), else Windows-1252, decided for the whole file. A file that is neither is refused at
// its first fault, by line and byte: a NUL byte, no line end within kMaxLineBytes (both mark a
// file that is not text at all), a control character (no field holds one; a tab is allowed),
// bytes that are not UTF-8 in a file that also holds UTF-8 letters (one text pasted into
// another: decoding it all as Windows-1252 would garble every accented letter), and bytes that
// Windows-1252 leaves undefined in a file read as Windows-1252.

// The longest line a slip text may have: far more than the eight fields of a slip with their
// quotes and separators, far less than what a binary file runs without a line end.
inline constexpr qsizetype kMaxLineBytes = 8192;

struct TextFault
{
    enum class Kind {
        Nul,        // byte 0x00
        LongLine,   // no line end within kMaxLineBytes; column is the first byte past the limit
        Control,    // code: the control character (U+0001 to U+001F but tab, U+007F to U+009F)
        NotUtf8,    // code: a byte that is not UTF-8, in a file holding UTF-8 letters elsewhere
        Undefined,  // code: a byte that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
        ReadError,  // the device failed; the reason is in `reason`
    };
    Kind kind = Kind::Nul;
    qint64 line = 0;    // from 1
    qint64 column = 0;  // byte of the line, from 1
    uint code = 0;
    QString reason;
    bool operator==(const TextFault &) const = default;
};

// The lines of a device, line ends as splitTextLines() finds them, read in pieces: memory stays
// bounded by kMaxLineBytes whatever the device holds (/dev/zero, a file of gigabytes).
class LineReader
{
public:
    explicit LineReader(QIODevice &device);
    // The next line's bytes, without its line end; false at the end or at a fault: a line past
    // kMaxLineBytes (fault LongLine) or a device error (ReadError).
    bool next(QByteArray *line);
    // The number (from 1) of the line last returned.
    qint64 lineNumber() const { return m_line; }
    const std::optional<TextFault> &fault() const { return m_fault; }

private:
    bool fill();

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_start = 0;
    bool m_eof = false;
    bool m_pendingCr = false; // the last line ended with CR at the end of a piece: skip one LF
    qint64 m_line = 0;
    std::optional<TextFault> m_fault;
};

// Checks the lines of a text one by one and decides its encoding once all have been seen.
// add() stops (false) at the first fault that no encoding can excuse, so a binary file is
// refused at its first line; finish() gives the fault that depends on the encoding, if any.
class TextCheck
{
public:
    bool add(QByteArrayView line, qint64 number);
    std::optional<TextFault> finish() const;
    // Valid so far, as after finish(): whether the text is read as UTF-8.
    bool utf8() const { return m_bom || !m_firstInvalid; }
    std::optional<TextFault> fault() const { return m_fault; }

private:
    bool m_bom = false;
    bool m_utf8Letters = false;
    std::optional<TextFault> m_fault;          // no encoding excuses it
    std::optional<TextFault> m_firstInvalid;   // the first byte that is not UTF-8
    std::optional<TextFault> m_firstC1;        // a control character if the text is UTF-8
    std::optional<TextFault> m_firstUndefined; // a fault if the text is Windows-1252
};

// One line's text in the encoding that TextCheck decided (a byte-order mark in front dropped).
QString decodeLine(QByteArrayView line, bool utf8);

// A slip text read whole and checked: its lines, or its first fault.
struct CheckedText
{
    QStringList lines; // the first `keep` lines only, when a limit was given
    std::optional<TextFault> fault;
};
// keep: how many lines to keep (the rest are still checked); -1 for all.
CheckedText readCheckedText(QIODevice &device, qsizetype keep = -1);
CheckedText readCheckedText(const QByteArray &bytes, qsizetype keep = -1);

} // namespace data
