/*
 * Builds short-lived frameless tool-tip messages and stacks them on the primary screen. show is
 * the only way in: it builds a box, sizes it, places it below the messages already visible,
 * records it in a shared list of guarded pointers and shows it without taking focus. Each box
 * closes itself when its timer fires or when clicked, and closing deletes it, which turns its
 * entry in the shared list to null; visibleMessages prunes those entries before it reports.
 */
#include "qquickmessagebox.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One list for the whole process, in show order; QPointer entries become null when their box is
// deleted, so no entry is left dangling.
QList<QPointer<QQuickMessageBox>> &openMessages()
{
    static QList<QPointer<QQuickMessageBox>> list;
    return list;
}

constexpr int kWidth = 460;
constexpr int kGap = 12;

} // namespace

QQuickMessageBox::QQuickMessageBox(Kind kind, const QString &title, const QString &text, int ms)
    // A tool tip window is never managed (nor restacked) by a window manager, so nothing the
    // manager keeps on top can cover it.
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_kind(kind)
    , m_title(title)
    , m_text(text)
{
    setObjectName(QStringLiteral("quickMessageBox"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedWidth(kWidth);
    // Warning gets an orange accent and Information a blue one; the colour fills both %1 places in
    // the sheet.
    const QString accent = kind == Warning ? QStringLiteral("#f0a020") : QStringLiteral("#1e88e5");
    setStyleSheet(QStringLiteral("QQuickMessageBox { background: #353b45; border: 1px solid %1;"
                                 " border-left: 6px solid %1; }"
                                 "QLabel { color: #ffffff; font-size: 16px; background: transparent; }"
                                 "QLabel#messageTitle { font-weight: bold; font-size: 17px; }")
                      .arg(accent));
    // A plain QWidget subclass paints no style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 16, 22, 16);
    layout->setSpacing(6);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("messageTitle"));
        layout->addWidget(heading);
    }
    auto *body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("messageText"));
    body->setWordWrap(true);
    // Plain text, so markup in the message is shown as typed rather than rendered.
    body->setTextFormat(Qt::PlainText);
    layout->addWidget(body);

    // A negative time counts as zero and closes at the next event-loop pass; closing deletes the
    // box through WA_DeleteOnClose, and the timer, bound to this, goes with it.
    QTimer::singleShot(qMax(0, ms), this, &QWidget::close);
}

QQuickMessageBox *QQuickMessageBox::warningMessage(const QString &title,
                                                   const QString &text,
                                                   int ms)
{
    return show(Warning, title, text, ms);
}

QQuickMessageBox *QQuickMessageBox::informationMessage(const QString &title,
                                                       const QString &text,
                                                       int ms)
{
    return show(Information, title, text, ms);
}

QQuickMessageBox *QQuickMessageBox::show(Kind kind, const QString &title, const QString &text, int ms)
{
    // Widgets need a QApplication; under a core or GUI-only application the message is only logged
    // and the caller gets null.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning().noquote() << "message without a widget application:" << title << text;
        return nullptr;
    }
    auto *box = new QQuickMessageBox(kind, title, text, ms);
    // Sizing first gives the box its real height before it is placed and before later boxes read
    // its geometry.
    box->adjustSize();
    box->place();
    openMessages().append(box);
    box->QWidget::show();
    box->raise();
    emit box->shown();
    return box;
}

// Example: a 1920x1080 screen at the origin starts at y 270; if a visible box's bottom row is y
// 380, this one goes to y 392, and x is (1920 - 460) / 2 = 730. Null entries and hidden boxes are
// skipped; without a primary screen the box keeps its default position.
void QQuickMessageBox::place()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    int y = area.top() + area.height() / 4;
    for (const QPointer<QQuickMessageBox> &other : qAsConst(openMessages())) {
        if (other && other->isVisible())
            y = qMax(y, other->geometry().bottom() + kGap);
    }
    move(area.left() + (area.width() - width()) / 2, y);
}

QList<QQuickMessageBox *> QQuickMessageBox::visibleMessages()
{
    QList<QQuickMessageBox *> result;
    auto &list = openMessages();
    // Drops the entries of deleted boxes first, so the loop below can dereference every remaining
    // pointer.
    list.erase(std::remove_if(list.begin(),
                              list.end(),
                              [](const QPointer<QQuickMessageBox> &box) { return box.isNull(); }),
               list.end());
    for (const QPointer<QQuickMessageBox> &box : qAsConst(list)) {
        if (box->isVisible())
            result.append(box);
    }
    return result;
}

void QQuickMessageBox::mousePressEvent(QMouseEvent *)
{
    close();
}
