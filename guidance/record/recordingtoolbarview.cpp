/*
 * Publishes itself to the tool bar scene as RecordingToolbarHost and relays the scene's drawing
 * and insertion signals, except pptInserted, which it handles itself. The presentation path
 * becomes a local file, a fresh output folder is made under guidancetmp/ppt2jpg, and PPT2Pic runs
 * through Synch::RunAsync. On success the result emits pptConvertFinished and calls the scene. On
 * failure, PPT2PicRepair is tried once per process and the conversion is run again before the
 * teacher is warned.
 */
#include "recordingtoolbarview.h"

#include "modulelog.h"
#include "ppt2pic.h"
#include "qquickmessagebox.h"
#include "synch.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlContext>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <atomic>

namespace {

// The repair is tried at most once per process: a second attempt would only fail the same way.
std::atomic_bool g_repairTried{false};

// Operation name under which every conversion step is logged.
const char kConvertOperation[] = "RecordingToolbarView::convertPpt2Pic";

} // namespace

RecordingToolbarView::RecordingToolbarView(QObject *parent)
    : FloatViewBase(QStringLiteral("qrc:/view/qml/RecordingToolbar.qml"), parent)
{
    context->setContextProperty(QStringLiteral("RecordingToolbarHost"), this);
    if (!root)
        return;
    connect(root, SIGNAL(brushSizeChanged(int)), this, SIGNAL(brushSizeChanged(int)));
    connect(root, SIGNAL(brushColorChanged(int)), this, SIGNAL(brushColorChanged(int)));
    connect(root, SIGNAL(penMode()), this, SIGNAL(penMode()));
    connect(root, SIGNAL(nightPenMode()), this, SIGNAL(nightPenMode()));
    connect(root, SIGNAL(eraseMode()), this, SIGNAL(eraseMode()));
    connect(root, SIGNAL(pictureBoard()), this, SIGNAL(pictureBoard()));
    connect(root, SIGNAL(imageInserted(QString)), this, SIGNAL(imageInserted(QString)));
    connect(root, SIGNAL(insertInsertFromCamera()), this, SIGNAL(insertInsertFromCamera()));
    connect(root, SIGNAL(pptInserted(QString)), this, SLOT(onPptInserted(QString)));
    connect(root, SIGNAL(undo()), this, SIGNAL(undo()));
    connect(root, SIGNAL(redo()), this, SIGNAL(redo()));
    connect(root, SIGNAL(clearPage()), this, SIGNAL(clearPage()));
}

QString RecordingToolbarView::convertErrorText(int error)
{
    switch (error) {
    case PPT2PicNoInput:
        return QStringLiteral("PPT导入失败：无法读取该文件。");
    case PPT2PicConverterMissing:
        return QStringLiteral("PPT导入失败：本机没有安装演示文稿转换程序（LibreOffice）。");
    case PPT2PicConvertFailed:
        return QStringLiteral("PPT导入失败：该文件不是可以打开的演示文稿。");
    case PPT2PicRenderFailed:
        return QStringLiteral("PPT导入失败：无法把幻灯片转换为图片。");
    case PPT2PicTimedOut:
        return QStringLiteral("PPT导入失败：转换时间过长，已停止。");
    default:
        return QStringLiteral("PPT导入失败（错误 %1）。").arg(error);
    }
}

void RecordingToolbarView::onPptInserted(QString path)
{
    // A file URL becomes a local path. A plain path gives an empty result and is then used as
    // given, with backslashes turned into forward slashes.
    QString ppt = QUrl(path).toLocalFile();
    if (ppt.isEmpty())
        ppt = path;
    ppt.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Each insertion gets its own uuid-named folder, so the slides of two presentations never mix.
    // This ppt2jpg folder is the one that RecordingRecovery skips.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DataLocation)
                           + QDir::separator() + QStringLiteral("guidancetmp/ppt2jpg/")
                           + QUuid::createUuid().toString() + QLatin1Char('/');
    if (!QDir(folder).exists()) {
        qDebug().noquote() << folder << " doesnot exist";
        // A failed mkpath is only logged; the conversion still runs and reports its own error.
        if (!QDir().mkpath(folder))
            qWarning().noquote() << "mkpath failed:" << folder;
    }
    convertPpt2Pic(ppt, folder, false);
}

void RecordingToolbarView::convertPpt2Pic(const QString &ppt, const QString &folder, bool again)
{
    moduleLog(QLatin1String(kConvertOperation),
              QStringLiteral("convert ppt to pictures %1.")
                  .arg(again ? QStringLiteral("again") : QString()));
    // The QPointer lets the later lambda tell whether this view was destroyed while the conversion
    // ran.
    QPointer<RecordingToolbarView> self(this);
    Synch::RunAsync([self, ppt, folder] {
        QString reason;
        const int result = PPT2Pic(ppt.toUtf8().constData(), folder.toUtf8().constData(), &reason);
        // The result and copies of the paths go to Synch::RunSync, and the view is touched only
        // after self is checked.
        Synch::RunSync([self, ppt, folder, result, reason] {
            if (!self)
                return;
            if (result == 0) {
                emit self->pptConvertFinished(folder);
                moduleLog(QLatin1String(kConvertOperation),
                          QStringLiteral("ppt(%1) inserted successfully. this output pictures is "
                                         "in (%2).")
                              .arg(ppt, folder));
                self->callScene("onPptConvertFinished");
                return;
            }
            moduleLog(QLatin1String(kConvertOperation),
                      QStringLiteral("export ppt error. error no = %1").arg(result));
            // The converter's own words are the only reason there is for a file it cannot read.
            if (!reason.isEmpty())
                moduleLog(QLatin1String(kConvertOperation),
                          QStringLiteral("the converter said: %1")
                              .arg(reason.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       .join(QStringLiteral(" | "))));
            self->onConvertFailed(ppt, folder, result);
        });
    });
}

void RecordingToolbarView::onConvertFailed(const QString &ppt, const QString &folder, int error)
{
    // exchange sets the flag and returns its old value, so only the first failure in the process
    // reaches the repair; any later failure warns at once.
    if (g_repairTried.exchange(true)) {
        callScene("onPptConvertError");
        QQuickMessageBox::warningMessage(QString(), convertErrorText(error), 5000);
        return;
    }
    moduleLog(QLatin1String(kConvertOperation),
              QStringLiteral("try to repair registry about Microsoft OFFICE."));
    // After a successful repair, the same file is converted again into the same folder. A second
    // failure then warns, because the flag is already set.
    if (PPT2PicRepair()) {
        convertPpt2Pic(ppt, folder, true);
        return;
    }
    moduleLog(QLatin1String(kConvertOperation), QStringLiteral("repair failed."));
    callScene("onPptConvertError");
    // The warning text comes from convertErrorText for the error code of the failed conversion.
    QQuickMessageBox::warningMessage(QString(), convertErrorText(error), 5000);
}
