/*
 * Tests the PPT2Pic converter and the Synch thread helpers under QtTest. One presentation fixture
 * is converted into a folder of pictures, and each picture is checked for its name, width and
 * colour. Bad inputs must map to their error codes and leave no files behind. A task started with
 * RunAsync must report back through RunSync on the thread that started it. One temporary
 * directory, checked in initTestCase, holds every output folder.
 */
#include "ppt2pic.h"
#include "synch.h"

#include <QImage>
#include <QtTest>

// The fixture's slides are filled with these colours, in slide order.
static const QList<QColor> kSlideColours = {"#e53935",
                                            "#1e88e5",
                                            "#43a047",
                                            "#fdd835",
                                            "#8e24aa",
                                            "#00acc1",
                                            "#fb8c00",
                                            "#6d4c41",
                                            "#546e7a",
                                            "#d81b60",
                                            "#3949ab"};

// Each private slot is a QtTest case run in declaration order, and badInput runs once per row that
// badInput_data adds.
class TestPpt2Pic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsSlidesInOrder();
    void badInput_data();
    void badInput();
    void runnerReportsBackOnGuiThread();

private:
    // Removed with its contents when the test object is destroyed, so each case writes its folders
    // beneath it; initTestCase stops the run if it could not be made.
    QTemporaryDir m_dir;
};

void TestPpt2Pic::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestPpt2Pic::convertsSlidesInOrder()
{
    const QString folder = m_dir.filePath("pictures");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray ppt = QFINDTESTDATA("data/eleven-slides.pptx").toUtf8();
    // The converter takes UTF-8 C strings and returns an int status, so the enum is cast for a
    // like-typed comparison.
    QCOMPARE(PPT2Pic(ppt.constData(), folder.toUtf8().constData()), int(PPT2PicOk));

    QStringList expected;
    for (int i = 1; i <= kSlideColours.size(); ++i)
        expected << QStringLiteral("幻灯片%1.JPG").arg(i);
    QStringList names = QDir(folder).entryList(QDir::Files);
    // Shorter names sort first and equal lengths sort lexically, so slide 10 follows slide 9; a
    // plain string sort would place slides 10 and 11 before slide 2.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    // The expected list runs from 1 to the number of colours with no padding, so any extra or
    // missing file fails here.
    QCOMPARE(names, expected);

    // Slide 10 must be the tenth slide, not the second (pdftoppm pads numbers past nine).
    for (int i = 0; i < kSlideColours.size(); ++i) {
        const QImage image(QDir(folder).filePath(expected.at(i)));
        QVERIFY2(!image.isNull(), qPrintable(expected.at(i)));
        QCOMPARE(image.width(), 1920);
        // Samples one pixel at half the width and three quarters of the height; for example, an
        // image 1080 high is read at (960, 810).
        const QColor centre = image.pixelColor(image.width() / 2, image.height() * 3 / 4);
        const QColor want = kSlideColours.at(i);
        // Sums the absolute red, green and blue differences; a total under 40 allows for JPEG
        // drift while still telling the fixture's colours apart.
        const int distance = qAbs(centre.red() - want.red()) + qAbs(centre.green() - want.green())
                             + qAbs(centre.blue() - want.blue());
        QVERIFY2(distance < 40, qPrintable(expected.at(i) + " is " + centre.name()));
    }
}

void TestPpt2Pic::badInput_data()
{
    QTest::addColumn<QString>("ppt");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<int>("error");
    // Each row gives a presentation path, whether the output folder is made first, and the status
    // expected.
    QTest::newRow("missing presentation") << "/nonexistent/a.pptx" << true << int(PPT2PicNoInput);
    QTest::newRow("missing folder")
        << QFINDTESTDATA("data/eleven-slides.pptx") << false << int(PPT2PicNoFolder);
    // A C++ source file is not a presentation, so conversion has to fail.
    QTest::newRow("not a presentation")
        << QFINDTESTDATA("tst_ppt2pic.cpp") << true << int(PPT2PicConvertFailed);
}

void TestPpt2Pic::badInput()
{
    QFETCH(QString, ppt);
    QFETCH(bool, folderExists);
    QFETCH(int, error);
    // The data tag gives each row its own folder, so no row sees another's output.
    const QString folder = m_dir.filePath(QString("bad-") + QTest::currentDataTag());
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    const int result = PPT2Pic(ppt.toUtf8().constData(), folder.toUtf8().constData());
    // For a non-presentation, failing at either conversion or rendering is accepted, and the
    // actual code is printed on a mismatch.
    if (error == PPT2PicConvertFailed)
        QVERIFY2(result == PPT2PicConvertFailed || result == PPT2PicRenderFailed,
                 qPrintable(QString::number(result)));
    else
        QCOMPARE(result, error);
    // This also holds where the folder was never made, since entryList on a missing directory is
    // empty.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
}

void TestPpt2Pic::runnerReportsBackOnGuiThread()
{
    QThread *gui = QThread::currentThread();
    QThread *worker = nullptr;
    QThread *reported = nullptr;
    // The outer lambda is expected to run on a worker and the inner one back on the starting
    // thread; all three pointers are captured by reference.
    Synch::RunAsync([&] {
        worker = QThread::currentThread();
        Synch::RunSync([&] { reported = QThread::currentThread(); });
    });
    // QTRY_VERIFY spins the event loop, which lets the inner lambda run here, and polls for up to
    // five seconds.
    QTRY_VERIFY(reported != nullptr);
    // Lets the outer task finish, within 5000 ms, before the captured thread pointers are
    // compared.
    QVERIFY(Synch::WaitForIdle(5000));
    QVERIFY(worker != gui);
    QCOMPARE(reported, gui);
}

// QTEST_GUILESS_MAIN builds a core application only, so the "GUI" thread here is simply the main
// thread.
QTEST_GUILESS_MAIN(TestPpt2Pic)
#include "tst_ppt2pic.moc"
