/*
 * Builds and shows the cover page of a stored case in a QML scene. coverPageOf() reads the case
 * folder's description file and pictures into the list the scene's initCoverPage takes, and
 * showCover() sends it and shows the scene. startWatching() creates its own view, shows the cover
 * with a start button and blocks in a local event loop until the start signal or the close handler
 * ends it.
 */
#include "coverpageview.h"

#include "guidanceconstants.h"
#include "guidanceutils.h"
#include "casefiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QQmlContext>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QLatin1String kSceneUrl{"qrc:/view/qml/control/CoverPagePreview.qml"};
const QLatin1String kKeyGuidanceName{"guidance_name"};
const QLatin1String kKeyTeacherName{"teacher_name"};
const QLatin1String kKeyGradeName{"grade_name"};
const QLatin1String kKeySubjectName{"subject_name"};
const QLatin1String kDefaultHeadPicture{"qrc:/Image/default_head.png"};

QString builtInCover(const QString &digit)
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath()
                               + QLatin1String("/LearnCaseHtml/image/cover") + digit
                               + QLatin1String(".jpg"))
        .toString();
}

// "cover_img" names a built-in cover by its digit. The description file comes with the case
// from elsewhere, so nothing else is put into a path: another value (the URL a cloud save
// stored for a custom cover, which a local case keeps as its "cover" file) shows the first
// built-in cover.
QString coverUrl(const QString &folder, const QString &coverValue)
{
    // A cover file in the folder wins over any "cover_img" value.
    const QString custom = folder + CaseFiles::kCover;
    if (QFileInfo(custom).isFile())
        return QUrl::fromLocalFile(custom).toString();
    static const QRegularExpression digit(QStringLiteral("^[0-3]$"));
    // Only the single characters "0" to "3" pass; "7", "12" or a URL all show cover0.jpg.
    return builtInCover(digit.match(coverValue).hasMatch() ? coverValue : QStringLiteral("0"));
}

} // namespace

CoverPageView::CoverPageView(QObject *parent)
    : FloatViewBase(kSceneUrl, parent)
{
    context->setContextProperty(QStringLiteral("CoverPageHost"), this);
    // root is null when the scene did not load, and the close button is then left unconnected.
    if (root)
        connect(root, SIGNAL(closeCoverPreview()), this, SLOT(onCloseCoverPreview()));
}

QVariantList CoverPageView::coverPageOf(const QString &caseFolder)
{
    QString folder = caseFolder;
    // A separator is added so file names can be appended directly: "/cases/a" gets the native
    // separator, "/cases/a/" is kept.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    QJsonObject description;
    const int status = readJsonObjectFile(folder + CaseFiles::kDescription, description);
    // A failed read is only logged; the list is still built, and keys the description lacks give
    // empty texts.
    if (status != 0) {
        qWarning().noquote() << "cover page: the description of" << folder
                             << (status == 2 ? "cannot be read" : "is not a JSON object");
    }
    const auto text = [&description](QLatin1String key) {
        const QJsonValue value = description.value(key);
        // A number becomes text, so a "cover_img" stored as the number 2 still gives "2" and
        // passes the digit test.
        return value.isDouble() ? QString::number(value.toInt()) : value.toString();
    };
    const QString teacherPicture = folder + CaseFiles::kTeacherPicture;
    return {coverUrl(folder, text(GuidanceConst::kKeyCoverImg)),
            text(kKeyGuidanceName),
            text(GuidanceConst::kKeyRemark),
            text(kKeyGradeName),
            text(kKeySubjectName),
            text(kKeyTeacherName),
            QFileInfo(teacherPicture).isFile() ? QUrl::fromLocalFile(teacherPicture).toString()
                                               : QString(kDefaultHeadPicture)};
}

void CoverPageView::showCover(const QString &caseFolder)
{
    callScene("initCoverPage", coverPageOf(caseFolder));
    show();
}

bool CoverPageView::startWatching(const QString &caseFolder)
{
    CoverPageView view;
    if (!view.rootObject())
        return true; // no cover to show is no reason not to play
    view.rootObject()->setProperty("startVisible", true);
    bool started = false;
    QEventLoop loop;
    // The scene's start signal is forwarded to started(), which sets the flag and ends the loop;
    // closed() ends it with the flag still false.
    connect(view.rootObject(), SIGNAL(startWatching()), &view, SIGNAL(started()));
    connect(&view, &CoverPageView::started, &loop, [&] {
        started = true;
        loop.quit();
    });
    connect(&view, &CoverPageView::closed, &loop, &QEventLoop::quit);
    view.showCover(caseFolder);
    loop.exec();
    view.hide();
    return started;
}

void CoverPageView::onCloseCoverPreview()
{
    // Hiding comes first, so a startWatching loop that quits on closed() finds the scene already
    // hidden.
    hide();
    emit closed();
}
