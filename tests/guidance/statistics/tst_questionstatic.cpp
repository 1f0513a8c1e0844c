// A student's own results window with its real scene.

#include "statistics/questionstatic.h"
#include "testpictures.h"
#include "testquick.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Each call gets a fresh random guid, so questions built here never share a key, even when they
// have the same type. The name includes the type number, and the answer is empty unless one is
// given.
ExerciseContentDetailsPtr question(int type, int answerMask, const QString &answer = {})
{
    auto q = ExerciseContentDetailsPtr::create();
    q->guid = QUuid::createUuid();
    q->type = type;
    q->name = QStringLiteral("题目%1").arg(type);
    q->answerMask = answerMask;
    q->answer = answer;
    return q;
}

} // namespace

class TestQuestionStatic : public QObject
{
    Q_OBJECT
private slots:
    void marksAndOpening();
};

void TestQuestionStatic::marksAndOpening()
{
    QStandardPaths::setTestModeEnabled(true);
    QuestionStatic view;
    QObject *root = view.rootObject();
    QVERIFY(root);
    const auto single = question(1, 2);
    // The composite has an answer mask of 0 and no answer of its own. Its single type-7
    // sub-question holds the expected text that the submitted result is compared against.
    const auto composite = question(6, 0);
    composite->subQuestions = {question(7, 0, QStringLiteral("1@!$!@3/4"))};
    const auto never = question(2, 3);
    TeachCaseLocalItem item;
    item.caseGuid = QUuid::createUuid();
    item.name = QStringLiteral("分数的加法");
    // Results are given for only two of the three questions, so `never` reaches the scene with no
    // result. The composite's submitted text differs from its sub-question's answer in the last
    // part.
    view.showResults(
        item,
        {single, composite, never},
        {{single->guid, -1, 2, {}, 4}, {composite->guid, 0, 0, QStringLiteral("1@!$!@3/5"), 4}});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, 20000));
    // Three questions give four rows because the composite takes one row for itself and one for
    // its sub-question, as the expected marks below show.
    QCOMPARE(root->property("rowCount").toInt(), 4);
    QCOMPARE(root->property("caseName").toString(), item.name);
    const QStringList expected{"√", "ㄨ", "ㄨ", "ㄨ"}; // right; composite itself; 3/5; never
    for (int i = 0; i < expected.size(); ++i) {
        QQuickItem *mark = nullptr;
        // The scene may create its row delegates only after the window is exposed, so QTRY_VERIFY
        // polls until each `markN` item exists.
        QTRY_VERIFY((mark = findQuickItem(qobject_cast<QQuickItem *>(root),
                                          QStringLiteral("mark%1").arg(i))));
        QCOMPARE(mark->property("text").toString(), expected[i]);
    }
    saveScreen(QStringLiteral("statistics-own-results.png"));

    QSignalSpy open(&view, &QuestionStatic::openQuestionsRequested);
    // Row 2 is the sub-question row. Opening it reports the whole top-level list in its original
    // order, and the guid of the composite that owns it, not a guid of its own.
    QMetaObject::invokeMethod(root, "questionOpen", Q_ARG(int, 2));
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.first().at(1).value<QUuid>(), item.caseGuid);
    QCOMPARE(open.first().at(2).value<QVector<QUuid>>(),
             QVector<QUuid>({single->guid, composite->guid, never->guid}));
    QCOMPARE(open.first().at(3).value<QUuid>(), composite->guid); // the part opens its question
}

QTEST_MAIN(TestQuestionStatic)
#include "tst_questionstatic.moc"
