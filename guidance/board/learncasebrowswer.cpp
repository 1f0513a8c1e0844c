/*
 * Hosts the whiteboard HTML page in a web view and talks to it both ways. Outgoing, each method
 * calls a named page function with string arguments through callPage, and counts as done when the
 * page answers "ok". Incoming, JSON messages from the page are dispatched by their "msg" field to
 * signals or to picture handling. Pen and raster modes each remember their own colour and width,
 * so switching modes restores the values last set in that mode.
 */
#include "learncasebrowswer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

LearnCaseBrowswer::LearnCaseBrowswer(QWidget *parent)
    : VantorWebBrowser2(parent)
{
    connect(this, &VantorWebBrowser2::JavaScriptCall, this, &LearnCaseBrowswer::javaScriptCall);
}

QString LearnCaseBrowswer::pagePath()
{
    // The path uses native separators, while zoomStylePath keeps forward slashes.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                    + QStringLiteral("/LearnCaseHtml/LearnCase.html"));
}

QString LearnCaseBrowswer::zoomStylePath()
{
    return QCoreApplication::applicationDirPath()
           + QStringLiteral("/LearnCaseHtml/css/main.zoom.ui.css");
}

void LearnCaseBrowswer::javaScriptCall(const QString &message)
{
    // Messages that are not a JSON object, and "data" values that are not strings, are ignored
    // without a signal.
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    const QJsonValue msg = object.value(QLatin1String("msg"));
    const QJsonValue data = object.value(QLatin1String("data"));
    if (msg == QLatin1String("whiteboard")) {
        if (data.isString())
            emit boardData(data.toString());
    } else if (msg == QLatin1String("pictureboard")) {
        if (data.isString())
            applyPictureEvent(data.toString());
    } else if (msg == QLatin1String("mouseclicked")) {
        emit mouseClicked();
    }
}

bool LearnCaseBrowswer::setReadOnly(bool value)
{
    return callPage(QStringLiteral("setreadonly"),
                    value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool LearnCaseBrowswer::setBackground(const QString &url, BackgroundRepeatType type)
{
    return callPage(QStringLiteral("setbackground"),
                    url,
                    type == BackgroundRepeat ? QStringLiteral("repeat")
                                             : QStringLiteral("stretch"));
}

bool LearnCaseBrowswer::setBackground(const QString &url)
{
    return setBackground(url, BackgroundRepeat);
}

bool LearnCaseBrowswer::setBackImage(const QString &url)
{
    return callPage(QStringLiteral("setbackimage"), url);
}

bool LearnCaseBrowswer::appendBoardData(const QString &data)
{
    return callPage(QStringLiteral("Appendboarddata"), data);
}

bool LearnCaseBrowswer::setBoardData(const QString &data)
{
    return callPage(QStringLiteral("setboarddata"), data);
}

bool LearnCaseBrowswer::replaceBoardData(const QString &data, const QString &more)
{
    return callPage(QStringLiteral("setboarddata"), data, more);
}

bool LearnCaseBrowswer::setBoardPenMode()
{
    m_mode = PenMode;
    // The calls short-circuit: if one fails, the rest are not made, yet m_mode has already
    // changed.
    return bringToFront(QStringLiteral("whiteboard"))
           && callPage(QStringLiteral("setboardcolor"), QString::number(m_penColor))
           && callPage(QStringLiteral("setboardwidth"), QString::number(m_penWidth))
           && callPage(QStringLiteral("setboardmode"), QStringLiteral("1"))
           && callPage(QStringLiteral("setboardraster"), QStringLiteral("1"))
           && callPage(QStringLiteral("setboardtransparent"), QStringLiteral("255"));
}

bool LearnCaseBrowswer::setBoardRasterMode()
{
    m_mode = RasterMode;
    return bringToFront(QStringLiteral("whiteboard"))
           && callPage(QStringLiteral("setboardcolor"), QString::number(m_rasterColor))
           && callPage(QStringLiteral("setboardwidth"), QString::number(m_rasterWidth))
           && callPage(QStringLiteral("setboardmode"), QStringLiteral("1"))
           && callPage(QStringLiteral("setboardraster"), QStringLiteral("2"))
           && callPage(QStringLiteral("setboardtransparent"), QStringLiteral("128"));
}

bool LearnCaseBrowswer::setBoardEraseMode()
{
    m_mode = EraseMode;
    // Erase mode keeps no colour or width, so setBoardColor and setBoardWidth in this mode reach
    // the page without being remembered.
    return bringToFront(QStringLiteral("whiteboard"))
           && callPage(QStringLiteral("setboardmode"), QStringLiteral("2"));
}

bool LearnCaseBrowswer::setBoardColor(int color)
{
    // The colour is stored only for the current pen or raster mode, so it comes back the next time
    // that mode is chosen.
    if (m_mode == PenMode)
        m_penColor = color;
    else if (m_mode == RasterMode)
        m_rasterColor = color;
    return callPage(QStringLiteral("setboardcolor"), QString::number(color));
}

bool LearnCaseBrowswer::setBoardWidth(int width)
{
    if (m_mode == PenMode)
        m_penWidth = width;
    else if (m_mode == RasterMode)
        m_rasterWidth = width;
    return callPage(QStringLiteral("setboardwidth"), QString::number(width));
}

bool LearnCaseBrowswer::isEmpty(const QString &panel)
{
    // An empty panel name means every panel.
    return callPage(QStringLiteral("isempty"), panel.isEmpty() ? QStringLiteral("all") : panel);
}

bool LearnCaseBrowswer::clear(const QString &panel)
{
    if (panel.isEmpty())
        return callPage(QStringLiteral("clear"), QStringLiteral("all"));
    // Other panel names make no page call and count as success.
    if (panel != QLatin1String("whiteboard") && panel != QLatin1String("pictureboard")
        && panel != QLatin1String("all"))
        return true;
    return callPage(QStringLiteral("clear"), panel);
}

bool LearnCaseBrowswer::bringToFront(const QString &panel)
{
    return callPage(QStringLiteral("bringtofront"), panel);
}

bool LearnCaseBrowswer::addPicture(const PictureBoardItem &item)
{
    // A duplicate id is refused before anything reaches the page.
    if (indexOfPicture(item.id) >= 0)
        return false;
    // This uses the list overload, which keeps empty strings, so an empty url still holds its
    // position among the five arguments.
    return callPage(QStringLiteral("addpicture"),
                    QVector<QString>{item.id,
                                     item.url,
                                     QString::number(item.w),
                                     QString::number(item.h),
                                     QString::number(item.r)});
}

bool LearnCaseBrowswer::setPictureData(const QString &data)
{
    // Empty pieces between separators are dropped. Each remaining piece is sent to the page, and
    // is also recorded as a picture when it parses as a JSON object.
    const QStringList parts = data.split(stateSeparator, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        callPage(QStringLiteral("Appendpicturedata"), part);
        const QJsonDocument document = QJsonDocument::fromJson(part.toUtf8());
        if (document.isObject())
            appendPicture(PictureBoardItem::fromJson(document.object()));
    }
    // The result does not depend on the page's answers.
    return true;
}

void LearnCaseBrowswer::resizeEvent(QResizeEvent *event)
{
    VantorWebBrowser2::resizeEvent(event);
    // Before the page has loaded there is nothing to fit; it sizes itself when it loads.
    if (isDocumentComplete())
        callPage(QStringLiteral("resetboradsize"), QVector<QString>());
}

void LearnCaseBrowswer::pictureEventApplied(const QString &eventText, quint8 type)
{
    emit pictureData(eventText, type);
}

bool LearnCaseBrowswer::callPage(const QString &function,
                                 const QString &first,
                                 const QString &second)
{
    QVector<QString> arguments;
    // Empty arguments are dropped, so replaceBoardData with empty extra text makes the same call
    // as setBoardData, and an empty data string calls the function with no argument at all.
    if (!first.isEmpty())
        arguments.append(first);
    if (!second.isEmpty())
        arguments.append(second);
    return callPage(function, arguments);
}

bool LearnCaseBrowswer::callPage(const QString &function, const QVector<QString> &arguments)
{
    QString result;
    CallJavaScript(function, arguments, result);
    // Any page answer other than "ok", including none, counts as failure.
    return result == QLatin1String("ok");
}
