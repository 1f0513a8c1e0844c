/*
 * Tests the VlcPlayer QML module against real media made with ffmpeg. initTestCase writes a
 * two-second 440 Hz tone into a temporary directory, and each test loads kScene, which binds a
 * VlcVideoSurface to a VlcPlayer. The first test drives the player only through QML properties and
 * methods. The second attaches a QRecordPlayer, whose media player becomes the scene player's
 * mediaObject. The third renders the scene in a window and checks the pixels of grabbed frames.
 * Playback is asynchronous, so each state is polled with a long time limit.
 */
#include "qrecordplayer.h"
#include "testmedia.h"
#include "testpictures.h"
#include "vlcplayer.h"

#include <QMediaPlayer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Time limit for each wait on the media backend to start, report a length, seek or reach the end.
const int kMediaTimeoutMs = 60000;

// A scene as the player scenes write it; the test registers nothing itself, the module comes
// from its qmldir beside the executable.
const char kScene[] = R"(
import QtQuick 2.15
import VlcPlayer 0.1

Item {
    width: 320; height: 240
    property int ends: 0
    property alias player: vlcPlayer
    property alias surface: surface
    VlcPlayer {
        id: vlcPlayer
        objectName: "vlcPlayer"
        onMediaPlayerEndReached: ends++
    }
    VlcVideoSurface {
        id: surface
        anchors.fill: parent
        source: vlcPlayer
    }
}
)";

} // namespace

class TestVlcPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsLocalFileReportsLengthAndSeeks();
    void showsAnAttachedLessonPlayer();
    void surfaceShowsThePictureFittedOnBlack();

private:
    // Returns null after logging the component's errors if the scene fails to load; the caller
    // owns the returned root.
    std::unique_ptr<QObject> loadScene(QQmlEngine *engine);

    QTemporaryDir m_dir;
    QString m_media;
};

void TestVlcPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Skipped rather than failed when ffmpeg is not on the path.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is needed to make the test media");
    m_media = m_dir.filePath(QStringLiteral("tone.mp4"));
    QProcess ffmpeg;
    // The lavfi sine source with duration 2 gives an audio-only file about 2000 ms long, the
    // length checked below.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=2"),
                  QStringLiteral("-c:a"),
                  QStringLiteral("aac"),
                  m_media});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

std::unique_ptr<QObject> TestVlcPlayer::loadScene(QQmlEngine *engine)
{
    QQmlComponent component(engine);
    component.setData(kScene, QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        qWarning() << component.errorString();
    return root;
}

void TestVlcPlayer::playsLocalFileReportsLengthAndSeeks()
{
    QQmlEngine engine;
    std::unique_ptr<QObject> root = loadScene(&engine);
    QVERIFY(root);
    QObject *player = root->findChild<QObject *>(QStringLiteral("vlcPlayer"));
    QVERIFY(player);
    QSignalSpy timeChanged(player, SIGNAL(timeChanged(qint64)));
    player->setProperty("mrl", QUrl::fromLocalFile(m_media));
    QVERIFY(QMetaObject::invokeMethod(player, "play"));
    QTRY_VERIFY_WITH_TIMEOUT(player->property("playing").toBool(), kMediaTimeoutMs);
    // The reported length must be within 60 ms of 2000.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->property("length").toLongLong() - 2000) < 60,
                             kMediaTimeoutMs);
    // Seek to 1500 ms, then wait for time to reach it and for the end signal to raise ends to 1.
    player->setProperty("time", 1500);
    QTRY_VERIFY_WITH_TIMEOUT(player->property("time").toLongLong() >= 1500, kMediaTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(root->property("ends").toInt(), 1, kMediaTimeoutMs);
    // Once the end is reached, the player no longer reports playing.
    QVERIFY(!player->property("playing").toBool());
    QVERIFY(timeChanged.count() > 0);
    // The surface shows this player's media.
    QObject *surface = root->property("surface").value<QObject *>();
    QCOMPARE(surface->property("source").value<QObject *>(), player);
    QVERIFY(player->property("mediaObject").value<QObject *>());
}

void TestVlcPlayer::showsAnAttachedLessonPlayer()
{
    QQmlEngine engine;
    std::unique_ptr<QObject> root = loadScene(&engine);
    QVERIFY(root);
    QObject *vlc = root->findChild<QObject *>(QStringLiteral("vlcPlayer"));
    QRecordPlayer lesson;
    // After attaching, the QML player's mediaObject is the lesson's media player, so calls on
    // lesson move vlc's properties.
    lesson.attachQmlPlayer(vlc);
    QCOMPARE(vlc->property("mediaObject").value<QObject *>(),
             static_cast<QObject *>(lesson.mediaPlayer()));
    // open and play return 0 on success.
    QCOMPARE(lesson.open(m_media), 0L);
    QCOMPARE(lesson.play(), 0L);
    QTRY_VERIFY_WITH_TIMEOUT(vlc->property("playing").toBool(), kMediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(vlc->property("length").toLongLong() - 2000) < 60,
                             kMediaTimeoutMs);
    lesson.pause();
    QTRY_VERIFY_WITH_TIMEOUT(!vlc->property("playing").toBool(), kMediaTimeoutMs);
    lesson.seek(1200);
    // Here the seek target of 1200 ms is checked with 100 ms tolerance.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(vlc->property("time").toLongLong() - 1200) < 100,
                             kMediaTimeoutMs);
}

// The tests run on the software scene graph, where the media backend's own video item draws
// nothing: the surface must show the picture there too.
void TestVlcPlayer::surfaceShowsThePictureFittedOnBlack()
{
    const QString video = m_dir.filePath(QStringLiteral("picture.mp4"));
    // A three-second video from the test helper; without a suitable ffmpeg the test is skipped.
    if (!makeTestVideo(video, 3))
        QSKIP("ffmpeg with libx264 is needed to make the test video");
    QQuickView view;
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The scene is written to a file because QQuickView loads its source from a URL.
    const QString scene = m_dir.filePath(QStringLiteral("scene.qml"));
    QFile file(scene);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kScene);
    file.close();
    view.setSource(QUrl::fromLocalFile(scene));
    QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
    // Twice as wide as the 4:3 picture: black bars beside it.
    view.resize(640, 240);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QObject *root = view.rootObject();
    QObject *player = root->findChild<QObject *>(QStringLiteral("vlcPlayer"));
    auto *surface = root->property("surface").value<QQuickItem *>();
    QVERIFY(player && surface);
    QVERIFY(!surface->property("hasFrame").toBool());

    player->setProperty("mrl", QUrl::fromLocalFile(video));
    QVERIFY(QMetaObject::invokeMethod(player, "play"));
    QTRY_VERIFY_WITH_TIMEOUT(surface->property("hasFrame").toBool(), kMediaTimeoutMs);
    // A 4:3 picture fitted to a height of 240 is 320 wide; centred in 640, it spans x from 160 to
    // 480.
    const QRect picture(160, 0, 320, 240);
    // Checked 8 px inside each edge, so scaling at the borders does not decide the result.
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(view.grabWindow(), picture.adjusted(8, 8, -8, -8)),
                             10000);
    const QImage shown = view.grabWindow();
    // The bars at x 0–150 and 490–640 stay 10 px clear of the picture and must not show it.
    QVERIFY(!showsPicture(shown, QRect(0, 0, 150, 240)));
    QVERIFY(!showsPicture(shown, QRect(490, 0, 150, 240)));

    // Stopped, the picture goes.
    QVERIFY(QMetaObject::invokeMethod(player, "stop"));
    QTRY_VERIFY_WITH_TIMEOUT(!surface->property("hasFrame").toBool(), kMediaTimeoutMs);
    // After stopping, the whole former picture area no longer shows it.
    QTRY_VERIFY(!showsPicture(view.grabWindow(), picture));
}

QTEST_MAIN(TestVlcPlayer)
#include "tst_vlcplayer.moc"
