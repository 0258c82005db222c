/*
 * Helpers the benchmarks share: failures thrown as Failure and turned into status 1 by runGuarded,
 * statistics over run lists, processor time from getrusage and peak memory from /proc, a paint
 * counter, an event-loop watch, a table printer, and timed isql runs as the baseline for a
 * statement. A benchmark calls offscreenUnlessSet before making its application and runs its work
 * inside runGuarded, so that fail() unwinds through its objects. For a statement, it fills its own
 * SideRuns, gets isql's from addIsqlRun, and then calls printAgainstIsql. typedSlip and
 * typedA4SlipsToPdf build and render typed slip batches without a database or windows.
 */
#include "bench/benchsupport.h"

#include "slips/layouts.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace bench {

void fail(const QString &text)
{
    throw Failure{text};
}

// Only Failure is caught; any other exception passes through. The program name is the file part of
// argv[0], so "/x/bench_foo" prints as "bench_foo: text".
int runGuarded(const char *program, const std::function<int()> &body)
{
    try {
        return body();
    } catch (const Failure &failure) {
        const QString name = QFileInfo(QString::fromLocal8Bit(program)).fileName();
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(failure.text));
        return 1;
    }
}

void offscreenUnlessSet()
{
    // An existing setting, even "xcb", is left as it is; only an unset or empty variable gets
    // "offscreen".
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    // A match at index 0 is ignored, since that is the program's own argument. A name that is the
    // last argument gives the fallback: with {"bench", "--rows", "500"}, "--rows" gives "500", but
    // with {"bench", "--rows"} it gives the fallback.
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

Login sissiLogin(const QString &script)
{
    Login login{qEnvironmentVariable("CORVALLO_TEST_SISSI_USER"),
                qEnvironmentVariable("CORVALLO_TEST_SISSI_PASSWORD")};
    // Only the user and ODBCSYSINI are checked; an empty password passes.
    if (login.user.isEmpty() || qEnvironmentVariableIsEmpty("ODBCSYSINI"))
        fail(QStringLiteral("ODBCSYSINI and CORVALLO_TEST_SISSI_USER are not set: run ") + script);
    return login;
}

// Takes the list by value so that it can be sorted in place. The list must not be empty. With {5,
// 1, 9, 3}, the list sorts to {1, 3, 5, 9}, and since n is even the result is (3 + 5) / 2 = 4.
double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

qint64 best(const QList<qint64> &values)
{
    // Like worst, this dereferences the result of the search, so the list must not be empty.
    return *std::min_element(values.begin(), values.end());
}

qint64 worst(const QList<qint64> &values)
{
    return *std::max_element(values.begin(), values.end());
}

QString joined(const QList<qint64> &values)
{
    QStringList texts;
    for (qint64 v : values)
        texts << QString::number(v);
    return texts.join(QLatin1Char(' '));
}

qint64 cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // The microsecond parts are added before dividing, so fractions from user and system time
    // combine. For example, 1 s 600000 µs user and 0 s 700000 µs system give 1000 + 1300 = 2300
    // ms.
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

double peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:    12345 kB" becomes "12345 kB" after mid(6) and trimming; its first
    // word then gives 12345.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

PaintCounter::PaintCounter(QObject *target) : QObject(target)
{
    // Parented to the target, so it is deleted with it.
    target->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        ++count;
    // Returning false lets every event, paint included, reach the target as usual.
    return false;
}

LoopWatch::LoopWatch()
{
    // A precise 1 ms timer, so that any gap much longer than a millisecond reflects the loop being
    // blocked, not timer coarseness.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
}

void LoopWatch::start()
{
    m_longest = 0;
    m_longestAfter.clear();
    // The place at the start is what a gap before the first turn is credited to.
    m_lastPlace = place ? place() : QString();
    m_clock.start();
    m_last = 0;
    m_timer.start();
}

void LoopWatch::turn()
{
    const qint64 now = m_clock.elapsed();
    // The place recorded is the one read at the previous turn, the last thing known before the
    // loop stood still.
    if (now - m_last > m_longest) {
        m_longest = now - m_last;
        m_longestAfter = m_lastPlace;
    }
    m_last = now;
    m_lastPlace = place ? place() : QString();
}

void LoopWatch::stop()
{
    // A final turn counts the gap from the last timer turn up to the stop.
    turn();
    m_timer.stop();
}

void printFigures(const QList<Figure> &figures)
{
    // The minimum widths fit the headers "figure" (6) and "measured" (8).
    qsizetype name = 6, measured = 8;
    for (const Figure &figure : figures) {
        name = std::max(name, figure.name.size());
        measured = std::max(measured, figure.measured.size());
    }
    std::printf("\n%-*s  %*s  %s\n", int(name), "figure", int(measured), "measured", "reference");
    for (const Figure &figure : figures)
        std::printf("%-*s  %*s  %-12s %s\n", int(name), qPrintable(figure.name), int(measured),
                    qPrintable(figure.measured), qPrintable(figure.reference),
                    figure.met ? "ok" : "OVER");
}

namespace {

// The longest line isql reads whole.
constexpr qsizetype kIsqlLineBytes = 9000;

} // namespace

qint64 isqlRun(const QString &program, const QString &user, const QString &password,
               const QString &statement, int *rowCount)
{
    // Collapses each run of line breaks, with the blanks around it, into one blank, so a
    // multi-line statement becomes one isql input line.
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QStringList arguments = {QStringLiteral("-b"), QStringLiteral("-d|"), QStringLiteral("SISSI"),
                             user, password};
    QByteArray input = QString(statement).replace(lineBreaks, QStringLiteral(" ")).toUtf8();
    // From here on, the statement keeps its own lines. The trailing newline is chopped and ';'
    // added because under -n a statement ends only at ';'. A single line still at or over the
    // limit cannot be sent.
    if (input.size() >= kIsqlLineBytes) {
        input.clear();
        for (const QString &line :
             statement.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
            if (line.toUtf8().size() >= kIsqlLineBytes)
                fail(QStringLiteral("a line of the statement is too long for isql: ") +
                     line.left(200));
            input += line.toUtf8() + '\n';
        }
        input.chop(1);
        input += ';';
        arguments.prepend(QStringLiteral("-n"));
    }
    QProcess isql;
    // Without rowCount, nothing reads the output, so it goes to the null device instead of filling
    // the pipe.
    if (!rowCount)
        isql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // The timer starts before the process does, so start-up and connection are part of the time.
    timer.start();
    isql.start(program, arguments);
    if (!isql.waitForStarted(10000))
        fail(program + QStringLiteral(" did not start: ") + isql.errorString());
    isql.write(input + '\n');
    isql.closeWriteChannel();
    QByteArray output;
    if (rowCount) {
        // Reads while isql runs so that a full pipe never stalls it, then takes whatever remained
        // after it ended.
        while (isql.state() != QProcess::NotRunning) {
            isql.waitForReadyRead(1000);
            output += isql.readAllStandardOutput();
        }
        output += isql.readAllStandardOutput();
    }
    if (isql.state() != QProcess::NotRunning)
        isql.waitForFinished(-1);
    const qint64 elapsed = timer.elapsed();
    // isql reports a statement that failed on its standard error and still ends with status 0.
    const QByteArray errors = isql.readAllStandardError();
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 ||
        errors.contains("ERROR") || errors.contains("[unixODBC]") ||
        output.contains("[ISQL]ERROR") || output.contains("[unixODBC]"))
        fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(errors.left(2000)) +
             QString::fromUtf8(output.left(2000)));
    if (rowCount)
        *rowCount = int(output.count('\n'));
    return elapsed;
}

qint64 isqlRunFetching(const QString &program, const QString &user, const QString &password,
                       const QString &statement, int rows)
{
    // Starts at -1, so a mismatch is reported even for rows 0 if nothing was counted.
    int fetched = -1;
    const qint64 elapsed = isqlRun(program, user, password, statement, &fetched);
    if (fetched != rows)
        fail(QStringLiteral("%1 fetched %2 rows, the program %3")
                 .arg(program)
                 .arg(fetched)
                 .arg(rows));
    return elapsed;
}

void addIsqlRun(SideRuns &runs, const QString &program, const QString &user,
                const QString &password, const QString &statement)
{
    // RUSAGE_CHILDREN totals every child already waited for, so the difference across one run is
    // that run's isql time.
    const qint64 cpu = cpuMs(RUSAGE_CHILDREN);
    runs.wall << isqlRun(program, user, password, statement);
    runs.cpu << cpuMs(RUSAGE_CHILDREN) - cpu;
}

void printAgainstIsql(const QString &programStep, const SideRuns &program, const QString &tool,
                      const SideRuns &isql, double target)
{
    const double p = median(program.wall), q = median(isql.wall);
    std::printf("program, %s: median %.0f ms, best %lld ms (runs: %s)\n", qPrintable(programStep),
                p, best(program.wall), qPrintable(joined(program.wall)));
    std::printf("%s -b, the same statement, rows to /dev/null, process start included: median "
                "%.0f ms, best %lld ms (runs: %s)\n",
                qPrintable(tool), q, best(isql.wall), qPrintable(joined(isql.wall)));
    std::printf("ratio program / %s (medians): %.2f   target <= %.1f\n", qPrintable(tool), p / q,
                target);
    std::printf("processor time on the client side (medians): program %.0f ms, %s %.0f ms\n",
                median(program.cpu), qPrintable(tool), median(isql.cpu));
}

slips::GenericFields typedSlip(int i)
{
    // For i = 1234 the account is "10001234", the amount "344,34" (10 + 334, cents 34), the class
    // "5A" and the street "Via Roma 35".
    return slips::GenericFields{
        QStringLiteral("%1").arg(10000000 + i),
        QStringLiteral("%1,%2").arg(10 + i % 900).arg(i % 100, 2, 10, QLatin1Char('0')),
        QStringLiteral("Istituto Comprensivo \"Dante Alighieri\" di Forlì"),
        QStringLiteral("Gita d'istruzione a Ravenna, classe %1A, saldo quota").arg(1 + i % 5),
        QStringLiteral("Alunno Numero %1").arg(i),
        QStringLiteral("Via Roma %1").arg(1 + i % 200),
        QStringLiteral("47121"),
        QStringLiteral("Forlì")};
}

qint64 typedA4SlipsToPdf(int rows, const QString &path)
{
    slips::SlipRun run;
    run.settings.layout = QStringLiteral("bollA4");
    run.settings.topMm = 5;
    run.settings.leftMm = 5;
    run.breaks = slips::SlipRun::Breaks::AsOrders;
    for (int i = 0; i < rows; ++i)
        run.slips << typedSlip(i);
    // The timer starts after the slips are built, so only rendering is timed. A failed render is
    // printed, not fatal, and its time is still returned.
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!slips::renderSlipsToPdf(run, path, &error))
        std::fprintf(stderr, "slips run failed: %s\n", qPrintable(error));
    return timer.elapsed();
}

} // namespace bench
