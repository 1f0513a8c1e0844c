/*
 * Turns each page operation into a JSON command with a "msg" name and, for board commands, htmlid
 * and subid, then hands it compactly encoded to the web view's CallJavaScript under the function
 * name "call". Every operation goes through send, which adds msg and calls SetHtml; SetHtml
 * returns false when the view is gone, the call fails, or the answer starts with "error:", and
 * logs the msg name with the answer. Picture and layer bytes travel base64-encoded in the "data"
 * field, and layer reads come back the same way.
 */
#include "qhtmlviewcontentadapter.h"

#include "vantorwebbrowser2.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAdapter, "widgets.htmladapter")

namespace {
// Larger pictures are refused rather than sent through the page's call.
constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;
} // namespace

QHtmlViewContentAdapter::QHtmlViewContentAdapter(VantorWebBrowser2 *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{}

// The board address every board command starts from; the operations add their own fields to this
// object.
QJsonObject QHtmlViewContentAdapter::board(int htmlid, int subid)
{
    return {{QStringLiteral("htmlid"), htmlid}, {QStringLiteral("subid"), subid}};
}

bool QHtmlViewContentAdapter::SetHtml(const QJsonObject &command, QString *result)
{
    // m_view is a QPointer, so a destroyed view makes every command fail here instead of crashing.
    if (!m_view)
        return false;
    QString answer;
    // The command goes over as one JSON text argument, so values such as urls and answer text are
    // never spliced into script.
    const bool called = m_view->CallJavaScript(
        QStringLiteral("call"),
        QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)),
        answer);
    // The answer is handed back even when the command failed, so a caller can show the page's
    // error text.
    if (result)
        *result = answer;
    if (!called || answer.startsWith(QLatin1String("error:"))) {
        qCWarning(lcAdapter) << "the question page refused"
                             << command.value(QStringLiteral("msg")).toString() << answer;
        return false;
    }
    return true;
}

bool QHtmlViewContentAdapter::send(const QString &msg, QJsonObject command, QString *result)
{
    // The command is taken by value, so adding msg leaves the caller's object untouched; a msg
    // already in it is replaced.
    command.insert(QStringLiteral("msg"), msg);
    return SetHtml(command, result);
}

bool QHtmlViewContentAdapter::ClearHtml()
{
    // Clearing addresses the whole page, so no htmlid or subid is sent.
    return send(QStringLiteral("clearhtml"), {});
}

bool QHtmlViewContentAdapter::SetUrl(const QString &url, int htmlid, int subid)
{
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("url"), url);
    return send(QStringLiteral("seturl"), command);
}

bool QHtmlViewContentAdapter::SelectAnswerButton(const QString &text, int htmlid, int subid)
{
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("text"), text);
    return send(QStringLiteral("selectanswer"), command);
}

bool QHtmlViewContentAdapter::AddPicture(
    const QString &layer, const QString &file, int htmlid, int subid, QString *errorMessage)
{
    QFile picture(file);
    // An empty name fails here before any open is tried, with the same message as an unreadable
    // file.
    if (file.isEmpty() || !picture.open(QIODevice::ReadOnly)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("图片无法打开。");
        return false;
    }
    // Checking the size before readAll keeps a huge file from being loaded into memory at all.
    if (picture.size() > kMaxPictureBytes) {
        if (errorMessage)
            *errorMessage = QStringLiteral("图片太大，无法添加。");
        return false;
    }
    const QByteArray bytes = picture.readAll();
    // The reader works on the bytes already read, with no file name, so the format comes from the
    // content, and the bytes checked are exactly the bytes sent.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty() || reader.size().isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("所选文件不是图片。");
        return false;
    }
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("layer"), layer);
    // A format of "jpg" becomes "image/jpeg"; any other, such as "png", becomes "image/" plus the
    // format, here "image/png".
    command.insert(
        QStringLiteral("mime"),
        QStringLiteral("image/%1")
            .arg(format == "jpg" ? QStringLiteral("jpeg") : QString::fromLatin1(format)));
    // Base64 grows data by four thirds: a file at the 33,554,432-byte limit becomes a string of
    // 44,739,244 characters.
    command.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
    if (!send(QStringLiteral("addpicture"), command)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("图片无法添加到这道题。");
        return false;
    }
    return true;
}

bool QHtmlViewContentAdapter::ShowLayer(const QString &layer, int htmlid, int subid)
{
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("layer"), layer);
    return send(QStringLiteral("showlayer"), command);
}

bool QHtmlViewContentAdapter::HideLayer(const QString &layer, int htmlid, int subid)
{
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("layer"), layer);
    return send(QStringLiteral("hidelayer"), command);
}

bool QHtmlViewContentAdapter::ClearLayer(const QString &layer, int htmlid, int subid)
{
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("layer"), layer);
    return send(QStringLiteral("clearlayer"), command);
}

bool QHtmlViewContentAdapter::GetLayerData(const QString &layer,
                                           QByteArray &bytes,
                                           int htmlid,
                                           int subid)
{
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("layer"), layer);
    QString result;
    // An empty answer counts as failure even when the page accepted the command.
    if (!send(QStringLiteral("getlayerdata"), command, &result) || result.isEmpty())
        return false;
    bytes = QByteArray::fromBase64(result.toLatin1());
    // True only when the decoded bytes are not empty.
    return !bytes.isEmpty();
}

bool QHtmlViewContentAdapter::SetLayerData(
    const QString &layer, const QByteArray &bytes, int htmlid, int subid, bool flag)
{
    // With flag set, a failed clear stops before setlayerdata, so stored strokes are never drawn
    // over the layer's old contents.
    if (flag && !ClearLayer(layer, htmlid, subid))
        return false;
    QJsonObject command = board(htmlid, subid);
    command.insert(QStringLiteral("layer"), layer);
    command.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
    return send(QStringLiteral("setlayerdata"), command);
}

bool QHtmlViewContentAdapter::SetTool(int tool, int sizeIndex, int colorIndex)
{
    // No board address is sent, so the tool applies to the whole page; the header's -1 defaults
    // pass through as they are, under the key "colour".
    return send(QStringLiteral("settool"),
                {{QStringLiteral("tool"), tool},
                 {QStringLiteral("size"), sizeIndex},
                 {QStringLiteral("colour"), colorIndex}});
}
