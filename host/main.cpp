#include "classroomhost.h"
#include "demoschool.h"
#include "hostmodules.h"
#include "schoolsettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The data location is the XDG data home plus the application name, so a data folder given on
// the command line is split into those two parts before Qt first asks for it.
void useDataDir(const QString &dir)
{
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(dir)));
    QDir().mkpath(info.absoluteFilePath());
    qputenv("XDG_DATA_HOME", QFile::encodeName(info.absolutePath()));
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(info.fileName());
}

QString dataDirArgument(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        if (std::strncmp(argv[i], "--data-dir=", 11) == 0)
            return QString::fromLocal8Bit(argv[i] + 11);
    }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    // The web engine refuses to run as root inside its sandbox.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("classroom"));
    QCoreApplication::setApplicationName(QStringLiteral("classroom-host"));
    const QString dataDir = dataDirArgument(argc, argv);
    if (!dataDir.isEmpty())
        useDataDir(dataDir);

    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("智慧课堂"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Classroom host: loads the guided-learning module for a teacher or a student."));
    parser.addHelpOption();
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
        QStringLiteral("Use the school kept in <dir>; a teacher's and students' hosts share one "
                       "by naming the same folder (default: <data>/school)."),
        QStringLiteral("dir"));
    QCommandLineOption demoOption(
        QStringLiteral("demo-school"),
        QStringLiteral("Add the demo school's users, classes, textbooks "
                       "and questions to the school if they are missing."));
    parser.addOption(userOption);
    parser.addOption(dataOption);
    parser.addOption(moduleOption);
    parser.addOption(schoolOption);
    parser.addOption(demoOption);
    parser.process(app);

    HostOptions options;
    if (parser.isSet(userOption)) {
        bool ok = false;
        options.userId = parser.value(userOption).toInt(&ok);
        if (!ok || options.userId <= 0) {
            std::fprintf(stderr, "classroom: --user takes a positive user id\n");
            return 2;
        }
    }
    options.modulePath = parser.value(moduleOption);
    options.dataDir = dataDir;

    // Before anything opens the school store.
    if (parser.isSet(schoolOption))
        SchoolSettings::setSchoolDir(parser.value(schoolOption));
    options.schoolDir = SchoolSettings::schoolDir();
    QString schoolError;
    const bool schoolReady = parser.isSet(demoOption) ? DemoSchool::populate(&schoolError)
                                                      : DemoSchool::ensure(&schoolError);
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

    registerHostModules();
    ClassroomHost host(options);
    QString error;
    if (!host.start(&error)) {
        std::fprintf(stderr, "classroom: cannot load the module: %s\n", qPrintable(error));
        QMessageBox::critical(
            nullptr, QStringLiteral("智慧课堂"), QStringLiteral("无法加载导学案模块：") + error);
        return 1;
    }
    if (!host.signIn(options.userId)) {
        if (options.userId != 0)
            std::fprintf(stderr, "classroom: no user with id %d\n", options.userId);
        return options.userId != 0 ? 2 : 0;
    }
    app.setQuitOnLastWindowClosed(true);
    const int status = app.exec();
    host.shutdown();
    return status;
}
