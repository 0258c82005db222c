#include "data/fbservice.h"

#include "data/connection.h"

#include <QByteArray>
#include <QStringList>

#include <ibase.h>

#include <cstring>

namespace data::fbservice {

namespace {

// The largest block the service calls take (their lengths are 16-bit).
constexpr int kBlock = 32768;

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

QString statusText(const ISC_STATUS *status)
{
    QStringList parts;
    const ISC_STATUS *vector = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts.append(QString::fromLocal8Bit(buffer));
    return parts.isEmpty() ? QStringLiteral("errore sconosciuto del server Firebird")
                           : parts.join(QStringLiteral(" - "));
}

quint32 readInt(const char *p, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value |= quint32(static_cast<unsigned char>(p[i])) << (8 * i);
    return value;
}

// One attachment to a service manager, detached when it goes.
class Service
{
public:
    bool attach(const Target &target, QString *error)
    {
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
        if (isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(),
                               &m_handle, spb.size(), spb.data())) {
            *error = clean(statusText(status));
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
            isc_service_detach(status, &m_handle);
            m_handle = 0;
        }
    }
    bool start(const Block &action, QString *error)
    {
        ISC_STATUS_ARRAY status;
        if (isc_service_start(status, &m_handle, nullptr, action.size(), action.data())) {
            *error = clean(statusText(status));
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
        if (isc_service_query(status, &m_handle, nullptr,
                              static_cast<unsigned short>(block.size()), block.constData(),
                              static_cast<unsigned short>(items.size()), items.constData(),
                              sizeof m_answer, m_answer)) {
            *error = clean(statusText(status));
            return false;
        }
        return true;
    }
    const char *answer() const { return m_answer; }
    const char *answerEnd() const { return m_answer + sizeof m_answer; }

private:
    QString clean(const QString &text) const
    {
        return m_secret.isEmpty() ? text : QString(text).replace(m_secret, QStringLiteral("***"));
    }
    isc_svc_handle m_handle = 0;
    QString m_secret;
    char m_answer[kBlock];
};

QByteArray stringItem(const QString &value)
{
    return value.toUtf8();
}

// Drains what the service says until it has ended; false with the engine's reason when it fails.
bool waitForEnd(Service &service, QString *error, const Alive &alive)
{
    const QByteArray items(1, char(isc_info_svc_line));
    for (;;) {
        if (!service.query({}, items, error))
            return false;
        bool more = false;
        for (const char *p = service.answer(); p < service.answerEnd() && *p != isc_info_end;) {
            const char t = *p++;
            if (t == isc_info_svc_line) {
                const quint32 length = readInt(p, 2);
                p += 2 + length;
                more = more || length > 0;
            } else if (t == isc_info_svc_timeout || t == isc_info_data_not_ready
                       || t == isc_info_truncated) {
                more = true;
            } else {
                break;
            }
        }
        if (!more)
            return true;
        if (alive && !alive()) {
            error->clear();
            return false;
        }
    }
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
    action.string(isc_spb_dbname, stringItem(database));
    action.string(isc_spb_bkp_file, QByteArrayLiteral("stdout"));
    if (!service.start(action, error))
        return false;
    const QByteArray items(1, char(isc_info_svc_to_eof));
    for (;;) {
        if (!service.query({}, items, error))
            return false;
        bool more = false;
        for (const char *p = service.answer(); p < service.answerEnd() && *p != isc_info_end;) {
            const char t = *p++;
            if (t == isc_info_svc_to_eof) {
                const quint32 length = readInt(p, 2);
                p += 2;
                if (p + length > service.answerEnd()) {
                    *error = QStringLiteral("risposta non valida del server Firebird");
                    return false;
                }
                if (length > 0 && !sink(p, length)) {
                    error->clear();
                    return false;
                }
                p += length;
                more = more || length > 0;
            } else if (t == isc_info_svc_timeout || t == isc_info_data_not_ready
                       || t == isc_info_truncated) {
                more = true;
            } else {
                break;
            }
        }
        if (!more)
            return true;
        if (alive && !alive()) {
            error->clear();
            return false;
        }
    }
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
    action.string(isc_spb_dbname, stringItem(database));
    action.integer(isc_spb_options, isc_spb_res_replace);
    if (!service.start(action, error))
        return false;
    QByteArray items;
    items.append(char(isc_info_svc_line));
    items.append(char(isc_info_svc_stdin));
    QByteArray send;
    QByteArray chunk;
    for (;;) {
        if (!service.query(send, items, error))
            return false;
        send.clear();
        bool more = false;
        quint32 wanted = 0;
        for (const char *p = service.answer(); p < service.answerEnd() && *p != isc_info_end;) {
            const char t = *p++;
            if (t == isc_info_svc_line) {
                const quint32 length = readInt(p, 2);
                p += 2 + length;
                more = more || length > 0;
            } else if (t == isc_info_svc_stdin) {
                wanted = readInt(p, 4);
                p += 4;
            } else if (t == isc_info_svc_timeout || t == isc_info_data_not_ready
                       || t == isc_info_truncated) {
                more = true;
            } else {
                break;
            }
        }
        if (wanted > 0) {
            // No more than the engine asked for, in one block of the query.
            const qint64 size = qMin<qint64>(wanted, kBlock - 16);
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
            more = true;
        }
        if (!more)
            return true;
        if (alive && !alive()) {
            error->clear();
            return false;
        }
    }
}

bool shutDown(const Target &target, const QString &database, QString *error)
{
    Service service;
    if (!service.attach(target, error))
        return false;
    Block action;
    action.tag(isc_action_svc_properties);
    action.string(isc_spb_dbname, stringItem(database));
    action.byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_single);
    action.integer(isc_spb_prp_attachments_shutdown, 0);
    return service.start(action, error) && waitForEnd(service, error, {});
}

bool bringOnline(const Target &target, const QString &database, QString *error)
{
    Service service;
    if (!service.attach(target, error))
        return false;
    Block action;
    action.tag(isc_action_svc_properties);
    action.string(isc_spb_dbname, stringItem(database));
    action.byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    return service.start(action, error) && waitForEnd(service, error, {});
}

} // namespace data::fbservice
