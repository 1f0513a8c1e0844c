/*
 * Tests how the recording bars work with outside services: slide files turned into numbered
 * pictures, question files downloaded from the school store, and the length of the host's video
 * item. Each slot drives a bar's scene through `QMetaObject::invokeMethod` on its QML root, as the
 * scene itself would. It then watches the bar's signals with `QSignalSpy`, the `visible` property
 * of its progress window, and the module log. That log is shared by the whole process, so checks
 * count log lines before and after, not absolute totals.
 */
#include "modulelog.h"
#include "schoolfilestore.h"
#include "schoolsettings.h"
#include "synch.h"
#include "testdatalocation.h"
#include "record/recordingfooterview.h"
#include "record/recordingtoolbarview.h"

#include <QJSValue>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// The bars' work with the services behind them: slides converted by the office converter,
// question files fetched from the school store, and the host's video item.
class TestRecordingBarServices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slidesBecomeOrderedPictures();
    void failedConversionTriesRepairOnce();
    void questionsPreviewAfterDownload();
    void failedQuestionDownloadStops();
    void videoLengthDropsLateCheckpoints();

private:
    QString logText() const;

    // One data folder for the whole run: the module log is opened there once per process.
    TestDataLocation m_data;
};

void TestRecordingBarServices::init()
{
    SchoolSettings::setSchoolDir(m_data.home() + "/school");
}

void TestRecordingBarServices::cleanup()
{
    // This runs before the school folder is reset, so anything it waits for still sees the folder
    // that `init` set.
    Synch::WaitForIdle(60000);
    SchoolSettings::setSchoolDir(QString());
}

QString TestRecordingBarServices::logText() const
{
    // An unreadable log gives an empty string, so a later `contains` check fails instead of the
    // test stopping here.
    QFile file(ModuleLog::instance().filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestRecordingBarServices::slidesBecomeOrderedPictures()
{
    if (QStandardPaths::findExecutable("soffice").isEmpty()
        || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("the office converter (soffice) or pdftoppm is not installed");
    RecordingToolbarView toolbar;
    QObject *progress = toolbar.rootObject()->findChild<QObject *>("pptProgress");
    // The spy is made before `insertPpt` is called so that the signal cannot be missed.
    QSignalSpy finished(&toolbar, &RecordingToolbarView::pptConvertFinished);

    QVERIFY(QMetaObject::invokeMethod(
        toolbar.rootObject(),
        "insertPpt",
        Q_ARG(QVariant, QUrl::fromLocalFile(QStringLiteral(SLIDES_FIXTURE)))));
    // The progress window is already visible when `invokeMethod` returns: conversion runs in the
    // background, and `wait` below is what blocks.
    QVERIFY(progress->property("visible").toBool());
    QVERIFY(finished.wait(240000));

    // The first argument of the first emission is the output folder, checked below to be a fresh
    // braced folder under the app's data location.
    const QString folder = finished.at(0).at(0).toString();
    QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::DataLocation)));
    QVERIFY(folder.contains("/guidancetmp/ppt2jpg/{"));
    QVERIFY(folder.endsWith('/'));
    QStringList expected;
    for (int i = 1; i <= 11; ++i)
        expected << QStringLiteral("幻灯片%1.JPG").arg(i);
    QStringList names = QDir(folder).entryList({"*.JPG"}, QDir::Files);
    // Sorts by slide number, not by text. Take "幻灯片10.JPG": `mid(3)` drops the three-character
    // prefix to give "10.JPG", and `section` gives "10", so it sorts after 9. Plain string order
    // would put "幻灯片10" before "幻灯片2".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.mid(3).section('.', 0, 0).toInt() < b.mid(3).section('.', 0, 0).toInt();
    });
    QCOMPARE(names, expected);
    QVERIFY(!progress->property("visible").toBool());
    QVERIFY(
        logText().contains("inserted successfully. this output pictures is in (" + folder + ")."));
}

void TestRecordingBarServices::failedConversionTriesRepairOnce()
{
    RecordingToolbarView toolbar;
    QObject *progress = toolbar.rootObject()->findChild<QObject *>("pptProgress");
    QSignalSpy finished(&toolbar, &RecordingToolbarView::pptConvertFinished);
    const QString missing = QUrl::fromLocalFile(m_data.home() + "/不存在.pptx").toString();
    const QString repair = QStringLiteral("try to repair registry about Microsoft OFFICE.");
    const QString attempt = QStringLiteral("convert ppt to pictures .");
    // Earlier slots may already have logged attempts, so this baseline lets the check on attempts
    // count only this slot's two.
    const int earlierAttempts = logText().count(attempt);

    // First failure of the process: one repair attempt, which fails here, then the error.
    QVERIFY(QMetaObject::invokeMethod(toolbar.rootObject(), "insertPpt", Q_ARG(QVariant, missing)));
    QVERIFY(progress->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!progress->property("visible").toBool(), 30000);
    QString log = logText();
    QVERIFY(log.contains("export ppt error. error no = 1"));
    // The repair is logged once for the whole process. The second failure below does not repeat
    // it, and no "again" attempt follows.
    QCOMPARE(log.count(repair), 1);

    // Later failures end at once.
    QVERIFY(QMetaObject::invokeMethod(toolbar.rootObject(), "insertPpt", Q_ARG(QVariant, missing)));
    QTRY_VERIFY_WITH_TIMEOUT(!progress->property("visible").toBool(), 30000);
    log = logText();
    QCOMPARE(log.count("export ppt error. error no = 1"), 2);
    QCOMPARE(log.count(repair), 1);
    QCOMPARE(log.count(attempt) - earlierAttempts, 2);
    QCOMPARE(log.count("convert ppt to pictures again."), 0);
    // A failed conversion never emits `pptConvertFinished`; only the progress window closing shows
    // that it ended.
    QCOMPARE(finished.count(), 0);
}

void TestRecordingBarServices::questionsPreviewAfterDownload()
{
    const QString source = m_data.home() + "/src/question.json";
    QDir().mkpath(QFileInfo(source).path());
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"stem":"计算 (-3)+5"})");
    file.close();
    QUuid fileGuid;
    QString error;
    // Puts the file into the school store; `fileGuid` receives the id that the question refers to.
    QVERIFY2(SchoolFileStore::addFile(source, &fileGuid, nullptr, {}, &error), qPrintable(error));

    RecordingFooterView footer;
    QObject *progress = footer.previewFooter()->findChild<QObject *>("questionProgress");
    QSignalSpy previewed(&footer, &RecordingFooterView::previewQuestionsSignal);
    const QVariantList question{
        QVariantMap{{"questionguid", "{3f1c2a7e-0000-4000-8000-00000000000a}"},
                    {"fileguid", fileGuid.toString()},
                    {"questionname", "有理数的加法"}}};

    // Before the first preview the file is not on disk, which is what makes the scene take the
    // download path.
    QVERIFY(!footer.isQuestionsDownloaded({fileGuid.toString()}));
    // The scene asks for the download, shows its progress, and previews once the file is here.
    QMetaObject::invokeMethod(
        footer.previewFooter(), "previewQuestions", Q_ARG(QVariant, question));
    QVERIFY(progress->property("visible").toBool());
    QVERIFY(previewed.wait(30000));
    QCOMPARE(previewed.at(0).at(0).toStringList(),
             QStringList{"{3f1c2a7e-0000-4000-8000-00000000000a}"});
    QVERIFY(!progress->property("visible").toBool());
    QVERIFY(footer.isQuestionsDownloaded({fileGuid.toString()}));

    // Now on disk: previewed at once, without the progress window.
    QMetaObject::invokeMethod(
        footer.previewFooter(), "previewQuestions", Q_ARG(QVariant, question));
    // Already downloaded, the preview signal comes back within the call itself, so the count is 2
    // without any waiting.
    QCOMPARE(previewed.count(), 2);
    QVERIFY(!progress->property("visible").toBool());
}

void TestRecordingBarServices::failedQuestionDownloadStops()
{
    RecordingFooterView footer;
    QObject *progress = footer.previewFooter()->findChild<QObject *>("questionProgress");
    QSignalSpy previewed(&footer, &RecordingFooterView::previewQuestionsSignal);
    const QVariantList question{
        QVariantMap{{"questionguid", "{q}"}, {"fileguid", QUuid::createUuid().toString()}}};
    QMetaObject::invokeMethod(
        footer.previewFooter(), "previewQuestions", Q_ARG(QVariant, question));
    QVERIFY(progress->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!progress->property("visible").toBool(), 30000);
    // No preview is emitted for a failed download; only the progress window closes and the failure
    // is logged.
    QCOMPARE(previewed.count(), 0);
    QVERIFY(logText().contains("______RecordingFooterView, Question Download Failed!_____"));
}

void TestRecordingBarServices::videoLengthDropsLateCheckpoints()
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is not installed: no media to open");
    const QString media = m_data.home() + "/lesson.m4a";
    QProcess encoder;
    // Makes a 3-second, 440 Hz AAC tone; `-y` overwrites a file left by an earlier run.
    encoder.start(ffmpeg,
                  {"-v",
                   "error",
                   "-f",
                   "lavfi",
                   "-i",
                   "sine=frequency=440:duration=3",
                   "-c:a",
                   "aac",
                   "-y",
                   media});
    QVERIFY(encoder.waitForFinished(60000));
    QCOMPARE(encoder.exitCode(), 0);

    RecordingFooterView footer;
    QObject *preview = footer.previewFooter();
    QObject *player = footer.rootObject()->findChild<QObject *>("vlcPlayer");
    if (!player)
        QSKIP("the host's video item (VlcPlayer) is not installed beside the tests");
    // The checkpoints are at 1000, 2500 and 9000 ms. With media about 3000 ms long, only the one
    // at 9000 lies past the end.
    const QVariantList points{QVariantMap{{"time", 1000}, {"id", "{a}"}, {"type", 0}},
                              QVariantMap{{"time", 2500}, {"id", "{b}"}, {"type", 0}},
                              QVariantMap{{"time", 9000}, {"id", "{c}"}, {"type", 0}}};
    // The checkpoints are set before the media is opened, so they are trimmed when the length
    // becomes known.
    QMetaObject::invokeMethod(preview, "setAuxData", Q_ARG(QVariant, points));

    player->setProperty("mrl", QUrl::fromLocalFile(media));
    QTRY_VERIFY_WITH_TIMEOUT(player->property("length").toLongLong() > 0, 60000);
    const qint64 length = player->property("length").toLongLong();
    // A tolerance of 200 ms allows for the encoder's padding around the 3000 ms of tone.
    QVERIFY(qAbs(length - 3000) < 200);

    QVariant duration;
    QMetaObject::invokeMethod(preview, "getDuration", Q_RETURN_ARG(QVariant, duration));
    QCOMPARE(duration.toLongLong(), length);
    QVariant data;
    QMetaObject::invokeMethod(preview, "getAuxData", Q_RETURN_ARG(QVariant, data));
    // `getAuxData` returns a script value inside the `QVariant`; it is turned into a list of maps
    // before counting.
    const QVariantList kept = data.value<QJSValue>().toVariant().toList();
    QCOMPARE(kept.size(), 2);
    // Two are kept, in order, with {b} last: only the 9000 ms checkpoint was dropped.
    QCOMPARE(kept.at(1).toMap().value("id").toString(), QStringLiteral("{b}"));
}

QTEST_MAIN(TestRecordingBarServices)
#include "tst_recordingbarservices.moc"
