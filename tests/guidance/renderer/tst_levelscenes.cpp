#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// The title bar scene reaches the question view as "QuestionRedndererHost"; this stands in for
// the view with the same properties and slots, so the scene's own logic is what is tested.
class TitlebarHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int QuestionCount MEMBER m_count NOTIFY QuestionCountChanged)
    Q_PROPERTY(QString submitButtonText MEMBER m_submitText NOTIFY submitButtonTextChanged)
    Q_PROPERTY(bool closeButtonVisible MEMBER m_closeVisible NOTIFY closeButtonVisibleChanged)
    Q_PROPERTY(int submitClicks MEMBER m_submitClicks)
    Q_PROPERTY(int closeClicks MEMBER m_closeClicks)

public slots:
    void OnSubmitNotesClicked() { ++m_submitClicks; }
    void OnCloseClicked() { ++m_closeClicks; }

signals:
    void QuestionCountChanged(int);
    void submitButtonTextChanged(QString);
    void closeButtonVisibleChanged(bool);

private:
    int m_count = 0;
    QString m_submitText;
    bool m_closeVisible = false;
    int m_submitClicks = 0;
    int m_closeClicks = 0;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    // The scenes are embedded in the module library; nothing else of it is used here.
    void applicationAvailable() { Q_INIT_RESOURCE(level); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("QuestionRedndererHost"), &m_host);
    }

private:
    TitlebarHost m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(levelscenes, Setup)

#include "tst_levelscenes.moc"
