#include "data/fbservice.h"

#include "data/connection.h"

#include <QByteArray>
#include <QStringList>

#include <ibase.h>
#include <iberror.h>

#include <cstring>
#include <dlfcn.h>

namespace data::fbservice {

namespace {

// The largest block the service calls take (their lengths are 16-bit).
constexpr int kBlock = 32768;

// The client library's service calls. The library is opened for each operation and closed after
// it, as the database driver opens and closes it: linked into the program, it would stay loaded
// to the end of the process, holding in its own memory pools what it frees when it is unloaded.
class Client
{
public:
    Client()
        : m_library(::dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_library)
            return;
        attach = reinterpret_cast<decltype(attach)>(::dlsym(m_library, "isc_service_attach"));
        detach = reinterpret_cast<decltype(detach)>(::dlsym(m_library, "isc_service_detach"));
        start = reinterpret_cast<decltype(start)>(::dlsym(m_library, "isc_service_start"));
        query = reinterpret_cast<decltype(query)>(::dlsym(m_library, "isc_service_query"));
        interpret = reinterpret_cast<decltype(interpret)>(::dlsym(m_library, "fb_interpret"));
    }
    ~Client()
    {
        if (m_library)
            ::dlclose(m_library);
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    bool isValid() const { return attach && detach && start && query && interpret; }

    decltype(&isc_service_attach) attach = nullptr;
    decltype(&isc_service_detach) detach = nullptr;
    decltype(&isc_service_start) start = nullptr;
    decltype(&isc_service_query) query = nullptr;
    decltype(&fb_interpret) interpret = nullptr;

private:
    void *m_library;
};

// A parameter block of the service manager.
class Block
{
public:
    void tag(char t) { m_bytes.append(t); }
    // A string with a one-byte length (attach blocks).
    void shortString(char t, const QByteArray &value)
    {
        tag(t);
        m_bytes.append(char(qMin<qsizetype>(value.size(), 255)));
        m_bytes.append(value.left(255));
    }
    // A string with a two-byte length (action blocks).
    void string(char t, const QByteArray &value)
    {
        tag(t);
        const qsizetype size = qMin<qsizetype>(value.size(), 65535);
        m_bytes.append(char(size & 0xff));
        m_bytes.append(char(size >> 8));
        m_bytes.append(value.left(size));
    }
    void byte(char t, char value)
    {
        tag(t);
        m_bytes.append(value);
    }
    void integer(char t, quint32 value)
    {
        tag(t);
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((value >> (8 * i)) & 0xff));
    }
    const char *data() const { return m_bytes.constData(); }
    unsigned short size() const { return static_cast<unsigned short>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

QString statusText(const Client &client, const ISC_STATUS *status)
{
    QStringList parts;
    const ISC_STATUS *vector = status;
    char buffer[1024];
    while (client.interpret(buffer, sizeof buffer, &vector) > 0)
        parts.append(QString::fromLocal8Bit(buffer));
    return parts.isEmpty() ? QStringLiteral("errore sconosciuto del server Firebird")
                           : parts.join(QStringLiteral(" - "));
}

// Reads a little-endian number of size bytes at p, moving p past it; false when the answer
// ends before it.
bool readInt(const char *&p, const char *end, int size, quint32 *value)
{
    if (end - p < size)
        return false;
    *value = 0;
    for (int i = 0; i < size; ++i)
        *value |= quint32(static_cast<unsigned char>(p[i])) << (8 * i);
    p += size;
    return true;
}

QString badAnswer()
{
    return QStringLiteral("risposta non valida del server Firebird");
}

// One attachment to a service manager, detached when it goes.
class Service
{
public:
    bool attach(const Target &target, QString *error)
    {
        if (!m_client.isValid()) {
            *error = QStringLiteral("la libreria client di Firebird (libfbclient.so.2) non è "
                                    "installata: installare il pacchetto libfbclient2");
            return false;
        }
        if (target.server.isEmpty())
            prepareEmbeddedFirebird();
        finishFirebirdWarmUp();
        const QByteArray name =
            target.server.isEmpty() ? QByteArray("service_mgr")
                                    : target.server.toLocal8Bit() + QByteArray(":service_mgr");
        const bool ownUser = !target.user.isEmpty();
        m_secret = ownUser ? target.password : QString::fromLatin1(kFirebirdPassword);
        Block spb;
        spb.tag(isc_spb_version);
        spb.tag(isc_spb_current_version);
        spb.shortString(isc_spb_user_name,
                        ownUser ? target.user.toUtf8() : QByteArray(kFirebirdUser));
        spb.shortString(isc_spb_password, m_secret.toUtf8());
        ISC_STATUS_ARRAY status;
        if (m_client.attach(status, static_cast<unsigned short>(name.size()), name.constData(),
                            &m_handle, spb.size(), spb.data())) {
            *error = clean(statusText(m_client, status));
            m_handle = 0;
            return false;
        }
        return true;
    }
    ~Service() { detach(); }
    void detach()
    {
        if (m_handle) {
            ISC_STATUS_ARRAY status;
            m_client.detach(status, &m_handle);
            m_handle = 0;
        }
    }
    bool start(const Block &action, QString *error)
    {
        ISC_STATUS_ARRAY status;
        if (m_client.start(status, &m_handle, nullptr, action.size(), action.data())) {
            m_code = status[1];
            *error = clean(statusText(m_client, status));
            return false;
        }
        return true;
    }
    // One query: send (with a one-second wait) and receive; the answer lands in m_answer.
    bool query(const QByteArray &send, const QByteArray &items, QString *error)
    {
        // Wait at most a second for the engine: tag, two-byte length, four-byte value.
        QByteArray block("\0\4\0\1\0\0\0", 7);
        block[0] = char(isc_info_svc_timeout);
        block += send;
        block.append(char(isc_info_end));
        ISC_STATUS_ARRAY status;
        std::memset(m_answer, 0, sizeof m_answer);
        if (m_client.query(status, &m_handle, nullptr,
                           static_cast<unsigned short>(block.size()), block.constData(),
                           static_cast<unsigned short>(items.size()), items.constData(),
                           sizeof m_answer, m_answer)) {
            m_code = status[1];
            *error = clean(statusText(m_client, status));
            return false;
        }
        return true;
    }
    const char *answer() const { return m_answer; }
    // The engine's code of the last failure.
    ISC_STATUS code() const { return m_code; }
    const char *answerEnd() const { return m_answer + sizeof m_answer; }

private:
    QString clean(const QString &text) const
    {
        return m_secret.isEmpty() ? text : QString(text).replace(m_secret, QStringLiteral("***"));
    }
    Client m_client;
    isc_svc_handle m_handle = 0;
    ISC_STATUS m_code = 0;
    QString m_secret;
    char m_answer[kBlock];
};

// What one answer of the engine holds: whether the action goes on, and how many bytes of input
// it asks for.
struct Answer
{
    bool more = false;
    quint32 wanted = 0;
};

// Reads the last answer of service: what the action wrote (a line, or data) goes to output,
// which may stop it by returning false (error then empty). False with the reason when the answer
// cannot be read.
bool readAnswer(const Service &service, Answer *answer, QString *error,
                const std::function<bool(const char *, qint64)> &output = {})
{
    *answer = {};
    const char *end = service.answerEnd();
    for (const char *p = service.answer(); p < end && *p != isc_info_end;) {
        const char t = *p++;
        quint32 length = 0;
        if (t == isc_info_svc_line || t == isc_info_svc_to_eof) {
            if (!readInt(p, end, 2, &length) || end - p < qint64(length)) {
                *error = badAnswer();
                return false;
            }
            if (length > 0 && output && !output(p, length)) {
                error->clear();
                return false;
            }
            p += length;
            answer->more = answer->more || length > 0;
        } else if (t == isc_info_svc_stdin) {
            if (!readInt(p, end, 4, &answer->wanted)) {
                *error = badAnswer();
                return false;
            }
        } else if (t == isc_info_svc_timeout || t == isc_info_data_not_ready
                   || t == isc_info_truncated) {
            answer->more = true;
        } else {
            *error = badAnswer();
            return false;
        }
    }
    return true;
}

// Whether to ask the engine again after an answer: it goes on and nobody asked to stop.
bool goesOn(const Answer &answer, const Alive &alive, bool *stopped, QString *error)
{
    *stopped = answer.more && alive && !alive();
    if (*stopped)
        error->clear();
    return answer.more && !*stopped;
}

// Drains what the service says until it has ended; false with the engine's reason when it fails.
bool waitForEnd(Service &service, QString *error)
{
    const QByteArray items(1, char(isc_info_svc_line));
    Answer answer;
    bool stopped = false;
    do {
        if (!service.query({}, items, error) || !readAnswer(service, &answer, error))
            return false;
    } while (goesOn(answer, {}, &stopped, error));
    return true;
}

} // namespace

Target targetOf(const QString &connectionLine, const QString &user, const QString &password)
{
    return {Connection::firebirdServer(connectionLine), user, password};
}

QString databaseOf(const QString &connectionLine)
{
    const QString line = connectionLine.trimmed();
    const QString server = Connection::firebirdServer(line);
    return server.isEmpty() ? line : line.mid(server.size() + 1);
}

bool backup(const Target &target, const QString &database, const Sink &sink, QString *error,
            const Alive &alive)
{
    Service service;
    if (!service.attach(target, error))
        return false;
    Block action;
    action.tag(isc_action_svc_backup);
    action.string(isc_spb_dbname, database.toUtf8());
    action.string(isc_spb_bkp_file, QByteArrayLiteral("stdout"));
    if (!service.start(action, error))
        return false;
    const QByteArray items(1, char(isc_info_svc_to_eof));
    Answer answer;
    bool stopped = false;
    do {
        if (!service.query({}, items, error) || !readAnswer(service, &answer, error, sink))
            return false;
    } while (goesOn(answer, alive, &stopped, error));
    return !stopped;
}

bool restore(const Target &target, const QString &database, const Source &source,
             QString *error, const Alive &alive)
{
    Service service;
    if (!service.attach(target, error))
        return false;
    Block action;
    action.tag(isc_action_svc_restore);
    action.string(isc_spb_bkp_file, QByteArrayLiteral("stdin"));
    action.string(isc_spb_dbname, database.toUtf8());
    action.integer(isc_spb_options, isc_spb_res_replace);
    if (!service.start(action, error))
        return false;
    QByteArray items;
    items.append(char(isc_info_svc_line));
    items.append(char(isc_info_svc_stdin));
    QByteArray send;
    QByteArray chunk;
    Answer answer;
    bool stopped = false;
    do {
        if (!service.query(send, items, error) || !readAnswer(service, &answer, error))
            return false;
        send.clear();
        if (answer.wanted > 0) {
            // No more than the engine asked for, in one block of the query.
            const qint64 size = qMin<qint64>(answer.wanted, kBlock - 16);
            chunk.resize(size);
            const qint64 read = source(chunk.data(), size);
            if (read < 0) {
                error->clear();
                return false;
            }
            send.append(char(isc_info_svc_line));
            send.append(char(read & 0xff));
            send.append(char(read >> 8));
            send.append(chunk.constData(), read);
            answer.more = true;
        }
    } while (goesOn(answer, alive, &stopped, error));
    return !stopped;
}

namespace {

Mode changeMode(const Target &target, const QString &database, bool online, QString *error)
{
    Service service;
    if (!service.attach(target, error))
        return Mode::Failed;
    Block action;
    action.tag(isc_action_svc_properties);
    action.string(isc_spb_dbname, database.toUtf8());
    if (online) {
        action.byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    } else {
        action.byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_single);
        action.integer(isc_spb_prp_attachments_shutdown, 0);
    }
    if (service.start(action, error) && waitForEnd(service, error))
        return Mode::Changed;
    if (service.code() == isc_bad_shutdown_mode)
        return Mode::AlreadySo;
    if (service.code() == isc_shutfail)
        return Mode::InUse;
    return Mode::Failed;
}

} // namespace

Mode shutDown(const Target &target, const QString &database, QString *error)
{
    return changeMode(target, database, false, error);
}

Mode bringOnline(const Target &target, const QString &database, QString *error)
{
    return changeMode(target, database, true, error);
}

} // namespace data::fbservice
