/*
 * Holds the process-wide choice of school (a folder or a PostgreSQL server) and parses and prints
 * server addresses. The setters change one shared Settings value. setSchoolDir and setSchool each
 * start from a fresh value, so a server address has to be set before setFilesRoot, which changes
 * only the folder. schoolDir, filesDir, isServer, server and describe read that value. The server
 * timeout is kept apart in an atomic integer with a floor of one second.
 */
#include "schoolsettings.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>

namespace {

struct Settings
{
    QString dir; // a folder school, or a server school's file folder; empty: default
    bool server = false;
    SchoolServerAddress address;
};

Settings &settings()
{
    static Settings value;
    return value;
}

std::atomic<int> &timeoutMs()
{
    // 15000 ms until setServerTimeoutMs is called.
    static std::atomic<int> value{15000};
    return value;
}

QString absolute(const QString &dir)
{
    // A relative folder is resolved against the working directory at the time of the call and then
    // cleaned, so "school/../x" becomes "<current dir>/x". An empty folder stays empty, so
    // schoolDir falls back to its default.
    return dir.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(dir));
}

} // namespace

QString SchoolServerAddress::url() const
{
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    text += QLatin1Char(':') + QString::number(port) + QLatin1Char('/')
            + QString::fromUtf8(QUrl::toPercentEncoding(database));
    if (!options.isEmpty())
        text += QLatin1Char('?') + options.join(QLatin1Char('&'));
    return text;
}

bool SchoolServerAddress::looksLikeServer(const QString &text)
{
    // Only the scheme is checked, without regard to case; parse checks the rest.
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool SchoolServerAddress::parse(const QString &text,
                                SchoolServerAddress *out,
                                QString *errorMessage)
{
    auto fail = [errorMessage](const QString &reason) {
        if (errorMessage)
            *errorMessage = reason;
        return false;
    };
    // StrictMode makes QUrl reject addresses with characters it would otherwise tolerate.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !looksLikeServer(text))
        return fail(
            QStringLiteral("not a PostgreSQL address (postgresql://user@host:port/dbname)"));
    // Checked before anything else: the address would carry it into process lists and logs.
    if (!url.password().isEmpty())
        return fail(QStringLiteral("the address carries a password; give it in PGPASSWORD or "
                                   "~/.pgpass instead, never on the command line"));
    SchoolServerAddress address;
    address.user = url.userName();
    address.host = url.host();
    // An address without a port reads as 5432. The path loses its leading "/", so "/school" names
    // the database "school" and "/a/b" is rejected below.
    address.port = url.port(5432);
    address.database = url.path().mid(1);
    if (address.host.isEmpty())
        return fail(QStringLiteral("the address names no host"));
    if (address.database.isEmpty() || address.database.contains(QLatin1Char('/')))
        return fail(QStringLiteral("the address names no database (…/dbname)"));
    if (address.port <= 0 || address.port > 65535)
        return fail(QStringLiteral("the address's port is out of range"));
    // Only options that choose how to connect, with plain values: they are handed to libpq.
    static const QStringList allowed{QStringLiteral("sslmode"),
                                     QStringLiteral("application_name"),
                                     QStringLiteral("connect_timeout")};
    // Values may hold no space or "=": "sslmode=require" passes, and a value with a space fails.
    // Each option is stored as one "key=value" word.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!allowed.contains(item.first))
            return fail(QStringLiteral("the address's option %1 is not supported").arg(item.first));
        if (!plain.match(item.second).hasMatch())
            return fail(
                QStringLiteral("the address's option %1 has an unusable value").arg(item.first));
        address.options.append(item.first + QLatin1Char('=') + item.second);
    }
    *out = address;
    return true;
}

QString SchoolSettings::schoolDir()
{
    if (!settings().dir.isEmpty())
        return settings().dir;
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation)
           + QStringLiteral("/school");
}

void SchoolSettings::setSchoolDir(const QString &dir)
{
    // Starting from a fresh Settings also clears any server address, so the school becomes a
    // folder school.
    settings() = Settings();
    settings().dir = absolute(dir);
}

bool SchoolSettings::setSchool(const QString &school, QString *errorMessage)
{
    // A server named the other way libpq knows ("host=... dbname=...") would be taken for a
    // folder and made, with its password in the folder's name.
    static const QRegularExpression keywordForm(
        QStringLiteral("(^|\\s)(host|hostaddr|dbname|user|password|port)\\s*="));
    // Example: "host=db dbname=school" matches and is refused. A folder path such as "my host
    // folder" has no "=" after the keyword, so it is taken as a folder.
    if (!SchoolServerAddress::looksLikeServer(school) && keywordForm.match(school).hasMatch()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("a school server is named as "
                                           "postgresql://user@host:port/dbname, its password in "
                                           "PGPASSWORD or ~/.pgpass");
        return false;
    }
    if (!SchoolServerAddress::looksLikeServer(school)) {
        setSchoolDir(school);
        return true;
    }
    SchoolServerAddress address;
    if (!SchoolServerAddress::parse(school, &address, errorMessage))
        return false;
    // The file store's folder is set apart (setFilesRoot), after the address.
    settings() = Settings();
    // Replacing the whole value above also cleared any earlier folder, which is why setFilesRoot
    // has to come afterwards.
    settings().server = true;
    settings().address = address;
    return true;
}

void SchoolSettings::setFilesRoot(const QString &dir)
{
    // Keeps the server flag and address. On a folder school it acts like setSchoolDir without the
    // reset.
    settings().dir = absolute(dir);
}

QString SchoolSettings::filesDir()
{
    return schoolDir() + QStringLiteral("/files");
}

bool SchoolSettings::isServer()
{
    return settings().server;
}

SchoolServerAddress SchoolSettings::server()
{
    // On a folder school this is a default address, whose isValid() is false.
    return settings().server ? settings().address : SchoolServerAddress();
}

QString SchoolSettings::describe()
{
    return isServer() ? settings().address.url() : schoolDir();
}

int SchoolSettings::serverTimeoutMs()
{
    return timeoutMs();
}

void SchoolSettings::setServerTimeoutMs(int value)
{
    // Values below 1000 become 1000; for example, 200 gives 1000 ms.
    timeoutMs() = qMax(1000, value);
}
