#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// A short message over whatever the user is looking at, the full-screen board included: it
// takes no focus, blocks nothing and goes away by itself after the given milliseconds (or at a
// click). A window manager never places it below another window: it is not one of the windows
// the manager stacks. Several messages at once are shown one below the other.
class QQuickMessageBox : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Information, Warning };

    static QQuickMessageBox *warningMessage(const QString &title, const QString &text, int ms);
    static QQuickMessageBox *informationMessage(const QString &title, const QString &text, int ms);

    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }

    // The messages on screen now, oldest first.
    static QList<QQuickMessageBox *> visibleMessages();

signals:
    // Emitted by every message as it is shown; `sender()` is the message.
    void shown();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QQuickMessageBox(Kind kind, const QString &title, const QString &text, int ms);
    static QQuickMessageBox *show(Kind kind, const QString &title, const QString &text, int ms);
    void place();

    Kind m_kind;
    QString m_title;
    QString m_text;
};
