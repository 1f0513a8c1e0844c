#pragma once

// The PostgreSQL school server the data tests' "-server" runs use. CTest's school_server fixture
// starts a private cluster (scripts/school-server) and names it to the tests through
// CLASSROOM_TEST_SCHOOL_SERVER (the file holding its --school address) and PGPASSFILE. Each
// school a test makes is a database of its own on that server, dropped afterwards, so tests
// running at once never meet.

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUrl>

#include <atomic>

class TestSchoolServer
{
public:
    // Whether this run is the PostgreSQL one.
    static bool wanted()
    {
        return !qEnvironmentVariableIsEmpty("CLASSROOM_TEST_SCHOOL_SERVER")
               || qgetenv("CLASSROOM_TEST_BACKEND") == "postgresql";
    }

    // Why this PostgreSQL run cannot run, or an empty string.
    static QString missing()
    {
        if (!wanted())
            return QString();
        if (qEnvironmentVariableIsEmpty("CLASSROOM_TEST_SCHOOL_SERVER"))
            return QStringLiteral("no PostgreSQL school server was given "
                                  "(CLASSROOM_TEST_SCHOOL_SERVER); ctest starts one through its "
                                  "school_server fixture");
        return QString();
    }

    // The fixture's address (postgresql://user@127.0.0.1:port/school), empty without one.
    static QString address()
    {
        QFile file(QString::fromLocal8Bit(qgetenv("CLASSROOM_TEST_SCHOOL_SERVER")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    // The address of a new, empty database on the server; empty with the reason on failure.
    static QString createSchool(QString *errorMessage)
    {
        const QString base = address();
        if (base.isEmpty()) {
            *errorMessage =
                QStringLiteral("the school server's address cannot be read from %1")
                    .arg(QString::fromLocal8Bit(qgetenv("CLASSROOM_TEST_SCHOOL_SERVER")));
            return QString();
        }
        static std::atomic<int> counter{0};
        const QString name =
            QStringLiteral("school_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        if (!admin(QStringLiteral("CREATE DATABASE %1").arg(name), errorMessage))
            return QString();
        QUrl url(base);
        url.setPath(QLatin1Char('/') + name);
        return url.toString();
    }

    static void dropSchool(const QString &schoolAddress)
    {
        const QString name = QUrl(schoolAddress).path().mid(1);
        if (name.startsWith(QLatin1String("school_"))) {
            QString ignored;
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), &ignored);
        }
    }

    // A connection of the test's own to a school's database, for looking behind the data layer.
    static QSqlDatabase open(const QString &schoolAddress, const QString &connection)
    {
        const QUrl url(schoolAddress);
        QSqlDatabase db = QSqlDatabase::contains(connection)
                              ? QSqlDatabase::database(connection, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        db.open();
        return db;
    }

private:
    // Runs a statement on the server's maintenance database (names made here only).
    static bool admin(const QString &statement, QString *errorMessage)
    {
        QSqlDatabase db = open(address(), QStringLiteral("test-school-server-admin"));
        if (!db.isOpen()) {
            *errorMessage = db.lastError().text();
            return false;
        }
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            *errorMessage = query.lastError().text();
            return false;
        }
        return true;
    }
};

// Skips a PostgreSQL run that was given no server, saying why.
#define SKIP_WITHOUT_SCHOOL_SERVER()                                                               \
    do {                                                                                           \
        const QString why = TestSchoolServer::missing();                                           \
        if (!why.isEmpty())                                                                        \
            QSKIP(qPrintable(why));                                                                \
    } while (false)
