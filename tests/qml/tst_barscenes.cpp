#include "testdatalocation.h"
#include "record/recordingfooterview.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// The scene tests create the footer's pieces on their own; they reach the real footer controller
// as "FooterHost", as the footer scene does.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // The file dialogs keep their settings under the application's organisation.
        QCoreApplication::setOrganizationName(QStringLiteral("ClassroomGuidanceTests"));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (!m_footer)
            m_footer = new RecordingFooterView(this);
        engine->rootContext()->setContextProperty(QStringLiteral("FooterHost"), m_footer);
    }
    // The footer's windows must go before the application object does.
    void cleanupTestCase()
    {
        delete m_footer;
        m_footer = nullptr;
    }

private:
    TestDataLocation m_data;
    RecordingFooterView *m_footer = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(barscenes, Setup)

#include "tst_barscenes.moc"
