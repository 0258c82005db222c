#pragma once

// What the benchmarks share: medians and run lists, processor time and peak memory, a paint
// counter, unixODBC's isql as the baseline of a statement, and the program's typed A4 slips
// rendered to PDF as the baseline of a print.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace slips {
struct GenericFields;
}

namespace bench {

// Stops the benchmark: throws a Failure, which runGuarded reports. The objects of the run are
// destroyed in order on the way out (std::exit from the middle of a run would unload the
// database clients under connections still open).
struct Failure
{
    QString text;
};
[[noreturn]] void fail(const QString &text);

// Runs a benchmark's body; a Failure is printed as "<program>: text" on standard error (program:
// argv[0]) and gives status 1.
int runGuarded(const char *program, const std::function<int()> &body);

// Widgets offscreen unless QT_QPA_PLATFORM says otherwise; before the application is made.
void offscreenUnlessSet();

// The value after `name` in the arguments, or fallback.
QString option(const QStringList &args, const QString &name, const QString &fallback);

// The SISSI login of the stand-ins, from CORVALLO_TEST_SISSI_USER and _PASSWORD; fails, naming
// the script that sets them, when they or ODBCSYSINI are not set.
struct Login
{
    QString user;
    QString password;
};
Login sissiLogin(const QString &script);

double median(QList<qint64> values);
qint64 best(const QList<qint64> &values);
qint64 worst(const QList<qint64> &values);
// The values separated by blanks, for the run lists printed after a median.
QString joined(const QList<qint64> &values);

// Processor time, user and system, in ms: of this process (RUSAGE_SELF) or of its children
// waited for (RUSAGE_CHILDREN).
qint64 cpuMs(int who);

// The peak resident size of this process (VmHWM), in kB; -1 when it cannot be read.
double peakKb();

// Counts the paint events an object receives (a grid's viewport), to know it was drawn.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QObject *target);
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override;
};

// The longest the event loop went without turning while watched: how long the windows stood
// still. A timer due every millisecond is late by as much as the loop was kept from turning; the
// longest gap between two of its turns (or between the start, or the stop, and the turn next to
// it) is kept, with what `place` said at the turn before it.
class LoopWatch : public QObject
{
public:
    LoopWatch();
    void start();
    void stop();
    qint64 longestMs() const { return m_longest; }
    const QString &longestAfter() const { return m_longestAfter; }
    // Where the watched work stands, read at every turn (the text of its progress, say).
    std::function<QString()> place;

private:
    void turn();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    QString m_lastPlace;
    QString m_longestAfter;
};

// One figure of a benchmark beside its reference: what was measured, its value as printed, the
// reference it is held to, and whether it meets it.
struct Figure
{
    QString name;
    QString measured;
    QString reference;
    bool met = true;
};
// The figures as a table, one a line: name, measured, reference, and "ok" or "OVER".
void printFigures(const QList<Figure> &figures);

// One run of `program -b -d| SISSI user password` (isql or iusql): process start, connection,
// the statement on its standard input, every row written out, to /dev/null or, when rowCount
// is given, read back and counted. isql takes each input line for a statement, so the statement
// goes on one line, its line breaks turned into blanks; isql cuts a line after 9,000 bytes and
// sends the pieces as statements of their own, so a longer statement goes with its own lines
// under -n (a statement ends at a ';'). Fails the benchmark when isql reports an error. Returns
// the wall time in ms.
qint64 isqlRun(const QString &program, const QString &user, const QString &password,
               const QString &statement, int *rowCount = nullptr);

// isqlRun with the rows read back: fails unless isql fetched `rows` rows, as many as the
// program did.
qint64 isqlRunFetching(const QString &program, const QString &user, const QString &password,
                       const QString &statement, int rows);

// Prints the program's timed runs against isql's on the same statement, one line each (median,
// best, the runs), their ratio with its target, and the processor time of each side (medians).
struct SideRuns
{
    QList<qint64> wall;
    QList<qint64> cpu;
};
// One more timed isql run of the statement, with the processor time isql spent.
void addIsqlRun(SideRuns &runs, const QString &program, const QString &user,
                const QString &password, const QString &statement);
void printAgainstIsql(const QString &programStep, const SideRuns &program, const QString &tool,
                      const SideRuns &isql, double target);

// Slip `i` of the typed batches the benchmarks print: every one different, as a school's are.
slips::GenericFields typedSlip(int i);

// The program's own A4 report of `rows` typed slips on plain paper, composition included, paged
// two to a sheet as orders are, rendered into a PDF file without windows or database (as the
// command-line tool prints a CSV). Returns the time of the rendering in ms.
qint64 typedA4SlipsToPdf(int rows, const QString &path);

} // namespace bench
