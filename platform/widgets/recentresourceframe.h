#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A panel of the home: a title, a "查看更多" button and the view of its newest resources.
class RecentResourceFrame : public QFrame
{
    Q_OBJECT
public:
    explicit RecentResourceFrame(QWidget *parent = nullptr);

    // Sets the title and takes the view into the panel.
    void Init(const QString &title, QWidget *view);
    QString title() const;
    QPushButton *showMoreButton() const { return m_more; }

signals:
    void showMoreClick();

private:
    QLabel *m_title;
    QPushButton *m_more;
    QVBoxLayout *m_layout;
    QWidget *m_view = nullptr;
};
