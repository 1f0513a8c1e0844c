/*
 * Parses the command line before any application object exists and refuses bad input with exit
 * code 2. It then prints help, or copies a folder school onto a server and exits, or runs the
 * host. A normal run keeps a fixed order. First the data folder is fixed through the environment
 * and the application name. Then SchoolSettings is given the school and its files root, the GUI
 * application is made and the school is readied or filled with demo data. After that the host
 * modules are registered and loaded, automation listens if asked, and ClassroomHost starts and
 * signs a user in before the event loop runs.
 */
#include "automation.h"
#include "classroomhost.h"
#include "datastore.h"
#include "demoschool.h"
#include "hostmodules.h"
#include "schoolexport.h"
#include "schoolsettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// Resolves a relative folder against the current working directory and collapses ".." parts and
// repeated or trailing separators; an absolute path is only cleaned.
QString absolutePath(const QString &dir)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(dir));
}

// A folder this run keeps its data in: made if missing, and written to once, so that a host is
// never signed in with a folder it cannot store anything in.
bool usableFolder(const QString &dir, QString *problem)
{
    const QString path = absolutePath(dir);
    const QFileInfo info(path);
    // A plain file with the folder's name is refused on its own, so the message says why the
    // folder cannot be used.
    if (info.exists() && !info.isDir()) {
        *problem = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    // mkpath also succeeds when the folder already exists, so existing folders go on to the write
    // check.
    if (!QDir().mkpath(path)) {
        *problem = QStringLiteral("the folder %1 cannot be made").arg(path);
        return false;
    }
    // The XXXXXX becomes a unique suffix, so hosts probing the same folder at once do not collide,
    // and the probe file is removed when it goes out of scope, leaving nothing behind.
    QTemporaryFile probe(path + QStringLiteral("/.write-check-XXXXXX"));
    if (!probe.open()) {
        *problem =
            QStringLiteral("the folder %1 cannot be written: %2").arg(path, probe.errorString());
        return false;
    }
    return true;
}

// The data location is the XDG data home plus the application name, so a data folder given on
// the command line is split into those two parts before Qt first asks for it.
void useDataDir(const QString &dir)
{
    // Example: --data-dir runs/a sets XDG_DATA_HOME to <cwd>/runs and the application name to a,
    // with an empty organisation name, so the data location is <cwd>/runs/a and not a nested
    // folder; cleanPath has already dropped any trailing slash, so fileName is never empty for a
    // named folder.
    const QFileInfo info(absolutePath(dir));
    qputenv("XDG_DATA_HOME", QFile::encodeName(info.absolutePath()));
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(info.fileName());
}

// --school-export-to: copies the school in `folder` (default: the usual one) onto a server.
int exportSchool(const QString &folder, const QString &address)
{
    // Only a school kept in a folder can be the source, so a server address given with --school is
    // a usage error (2).
    if (SchoolServerAddress::looksLikeServer(folder)) {
        std::fprintf(stderr, "classroom: --school-export-to copies a school kept in a folder\n");
        return 2;
    }
    QString problem;
    SchoolServerAddress target;
    // The destination is parsed here to refuse a bad address early and to print its URL in the
    // closing message.
    if (!SchoolServerAddress::parse(address, &target, &problem)) {
        std::fprintf(stderr, "classroom: --school-export-to: %s\n", qPrintable(problem));
        return 2;
    }
    // The settings are pointed at the source folder so DataStore opens the folder school;
    // sourceDir is read back so messages show the folder actually used.
    SchoolSettings::setSchoolDir(folder);
    const QString sourceDir = SchoolSettings::schoolDir();
    // No store file means there is nothing to copy, a runtime failure (1) rather than a usage
    // error.
    if (!QFileInfo(DataStore::serverPath()).isFile()) {
        std::fprintf(stderr, "classroom: there is no school in %s\n", qPrintable(sourceDir));
        return 1;
    }
    QSqlDatabase source = DataStore::server(&problem);
    if (!source.isOpen()) {
        std::fprintf(stderr, "classroom: cannot read the school: %s\n", qPrintable(problem));
        return 1;
    }
    // After this switch the next DataStore::server call opens the destination, while source is the
    // handle opened before it.
    SchoolSettings::setSchool(address, &problem);
    QSqlDatabase server = DataStore::server(&problem);
    QString summary;
    if (!server.isOpen() || !SchoolExport::copySchool(source, server, &problem, &summary)) {
        std::fprintf(stderr, "classroom: the school was not copied: %s\n", qPrintable(problem));
        return 1;
    }
    // The second line tells how to start hosts on the copy: the school's files stay in the source
    // folder, which therefore becomes --school-files.
    std::printf("classroom: copied the school in %s to %s (%s)\n"
                "classroom: start the hosts with --school %s --school-files %s\n",
                qPrintable(sourceDir),
                qPrintable(target.url()),
                qPrintable(summary),
                qPrintable(target.url()),
                qPrintable(sourceDir));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The web engine refuses to run as root inside its sandbox.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // Shared OpenGL contexts must be requested before the application object is made, which is why
    // this comes first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // These names fix the default data location; useDataDir replaces them when --data-dir is
    // given.
    QCoreApplication::setOrganizationName(QStringLiteral("classroom"));
    QCoreApplication::setApplicationName(QStringLiteral("classroom-host"));

    // The options are read before the application object exists: --help and refused options
    // need no display, and the data folder must be known before Qt first asks for it.
    QStringList arguments;
    // argv is converted with the local 8-bit encoding because no QCoreApplication exists yet to
    // supply arguments().
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Classroom host: loads the guided-learning module for a teacher or a student."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    QCommandLineOption userOption(QStringLiteral("user"),
                                  QStringLiteral("Sign in as user <id> without asking."),
                                  QStringLiteral("id"));
    QCommandLineOption dataOption(QStringLiteral("data-dir"),
                                  QStringLiteral("Keep this run's data in <dir>."),
                                  QStringLiteral("dir"));
    QCommandLineOption moduleOption(QStringLiteral("module"),
                                    QStringLiteral("Load the module library from <file>."),
                                    QStringLiteral("file"));
    QCommandLineOption schoolOption(
        QStringLiteral("school"),
        QStringLiteral("Use the school kept in the folder <school>, which the hosts of one machine "
                       "share (default: <data>/school), or on the PostgreSQL server "
                       "postgresql://user@host:port/dbname, which hosts on many machines share. "
                       "The server's password comes from PGPASSWORD or ~/.pgpass (PGPASSFILE), "
                       "never from the command line."),
        QStringLiteral("school"));
    QCommandLineOption schoolFilesOption(
        QStringLiteral("school-files"),
        QStringLiteral("With a school on a server: keep the school's files in <dir>, a folder "
                       "every host reaches (default: <data>/school)."),
        QStringLiteral("dir"));
    QCommandLineOption exportOption(
        QStringLiteral("school-export-to"),
        QStringLiteral("Copy the school kept in the folder given by --school (or the default) "
                       "into a new, empty school on the PostgreSQL server <address>, then exit. "
                       "The school's files stay in that folder."),
        QStringLiteral("address"));
    QCommandLineOption demoOption(
        QStringLiteral("demo-school"),
        QStringLiteral("Add the demo school's users, classes, textbooks "
                       "and questions to the school if they are missing."));
    QCommandLineOption automationOption(
        QStringLiteral("automation"),
        QStringLiteral("Testing aid: answer a driver's questions about the windows on the screen "
                       "(line-delimited JSON) on the local socket <socket>, which only this user "
                       "may open. Off unless given."),
        QStringLiteral("socket"));
    // Options are listed by --help in the order they are added here.
    parser.addOption(userOption);
    parser.addOption(automationOption);
    parser.addOption(dataOption);
    parser.addOption(moduleOption);
    parser.addOption(schoolOption);
    parser.addOption(demoOption);
    parser.addOption(schoolFilesOption);
    parser.addOption(exportOption);
    // Unknown options and options missing their value fail here with exit code 2.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr,
                     "classroom: %s\nclassroom: --help lists the options\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption)) {
        // The help names the program from the application's arguments; a console one will do.
        QCoreApplication console(argc, argv);
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr,
                     "classroom: unexpected argument %s\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }

    HostOptions options;
    // Example: --user 7 sets userId 7, while --user 0, --user -3 or --user abc exit with 2, since
    // 0 is kept for asking at sign-in.
    if (parser.isSet(userOption)) {
        bool ok = false;
        options.userId = parser.value(userOption).toInt(&ok);
        if (!ok || options.userId <= 0) {
            std::fprintf(stderr, "classroom: --user takes a positive user id\n");
            return 2;
        }
    }
    options.modulePath = parser.value(moduleOption);
    if (parser.isSet(dataOption)) {
        options.dataDir = parser.value(dataOption);
        QString problem;
        // An empty --data-dir value is refused before the folder check, so the message names that
        // cause and not a folder problem.
        if (options.dataDir.isEmpty() || !usableFolder(options.dataDir, &problem)) {
            std::fprintf(stderr,
                         "classroom: --data-dir cannot hold this run's data: %s\n",
                         qPrintable(options.dataDir.isEmpty() ? QStringLiteral("no folder given")
                                                              : problem));
            return 2;
        }
        // Applied only after the folder proved writable, and before QApplication exists, so every
        // later data path uses it.
        useDataDir(options.dataDir);
    }

    // Before anything opens the school store.
    if (parser.isSet(exportOption)) {
        // The export needs no display and runs before --school is applied, so exportSchool itself
        // decides whether that value is a folder it can copy.
        QCoreApplication console(argc, argv);
        return exportSchool(parser.value(schoolOption), parser.value(exportOption));
    }
    if (parser.isSet(schoolOption)) {
        QString problem;
        // setSchool takes either a folder or a server address; one it cannot use is a usage error.
        if (!SchoolSettings::setSchool(parser.value(schoolOption), &problem)) {
            std::fprintf(stderr, "classroom: --school: %s\n", qPrintable(problem));
            return 2;
        }
    }
    if (parser.isSet(schoolFilesOption)) {
        QString problem;
        // This relies on --school having been applied above, since isServer reflects that choice.
        if (!SchoolSettings::isServer()) {
            std::fprintf(stderr,
                         "classroom: --school-files goes with a school on a server; a school in "
                         "a folder keeps its files there\n");
            return 2;
        }
        if (!usableFolder(parser.value(schoolFilesOption), &problem)) {
            std::fprintf(stderr,
                         "classroom: --school-files cannot hold the school's files: %s\n",
                         qPrintable(problem));
            return 2;
        }
        SchoolSettings::setFilesRoot(parser.value(schoolFilesOption));
    }
    // The description is what the host and the messages use; it may be a server address rather
    // than a folder.
    options.schoolDir = SchoolSettings::describe();

    // The GUI application is made only after every option that can refuse the run has been
    // checked.
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("智慧课堂"));

    QString schoolError;
    const bool schoolReady = parser.isSet(demoOption) ? DemoSchool::populate(&schoolError)
                                                      : DemoSchool::ensure(&schoolError);
    // A failure is reported both on stderr and in a message box, since a display exists by now,
    // and nothing else is loaded.
    if (!schoolReady) {
        std::fprintf(stderr,
                     "classroom: cannot use the school at %s: %s\n",
                     qPrintable(options.schoolDir),
                     qPrintable(schoolError));
        QMessageBox::critical(nullptr,
                              QStringLiteral("智慧课堂"),
                              QStringLiteral("无法打开学校数据：") + schoolError);
        return 1;
    }

    // The host's own modules are registered and loaded before ClassroomHost loads the
    // guided-learning module.
    registerHostModules();
    loadHostModules();
    // The automation object lives for the whole run but listens only when --automation names a
    // socket; an empty name is refused with 2.
    HostAutomation automation;
    if (parser.isSet(automationOption)) {
        QString problem;
        const QString socket = parser.value(automationOption);
        if (socket.isEmpty() || !automation.listen(socket, &problem)) {
            std::fprintf(stderr,
                         "classroom: --automation cannot listen on %s: %s\n",
                         qPrintable(socket),
                         qPrintable(problem));
            return 2;
        }
    }
    ClassroomHost host(options);
    QString error;
    if (!host.start(&error)) {
        std::fprintf(stderr, "classroom: cannot load the module: %s\n", qPrintable(error));
        QMessageBox::critical(
            nullptr, QStringLiteral("智慧课堂"), QStringLiteral("无法加载导学案模块：") + error);
        return 1;
    }
    // A cancelled sign-in without --user ends the run normally with 0, while an unknown --user id
    // exits with 2.
    if (!host.signIn(options.userId)) {
        if (options.userId != 0)
            std::fprintf(stderr, "classroom: no user with id %d\n", options.userId);
        return options.userId != 0 ? 2 : 0;
    }
    // Closing the last window ends the event loop; shutdown then runs while the application and
    // the host still exist.
    app.setQuitOnLastWindowClosed(true);
    const int status = app.exec();
    host.shutdown();
    return status;
}
