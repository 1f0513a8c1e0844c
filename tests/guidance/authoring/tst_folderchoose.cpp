/*
 * Tests FolderChooseHelper, which loads grades, subjects, the teacher's own folder tree and
 * textbook chapters from the demo school's server database and sends them out as signals. It also
 * re-sends the choice stored in GuidanceContext's detail. Most tests spy on those signals
 * directly. ChooserStandIn loads FolderChoose.qml and wires every helper signal to the scene
 * function of the same name, so tests can check the model rows, properties and chooseItem signal
 * the scene ends up with, and finally drive it with the mouse. initTestCase builds the school,
 * init clears the stored choice, and cleanup puts the host modules back.
 */
#include "authoring/folderchoosehelper.h"
#include "datastore.h"
#include "demoschool.h"
#include "floatviewbase.h"
#include "hostmodules.h"
#include "modulemanager.h"
#include "record/guidancecontext.h"
#include "schoolsettings.h"
#include "serverstore.h"
#include "teachingcaserecords.h"
#include "testdatalocation.h"
#include "testpictures.h"
#include "testquick.h"

#include <QJSValue>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Roots are sent with this string as their parent, so it is compared as text against node fields.
const QString kNullGuid = QUuid().toString();

// The save scene's part in the chooser's conversation: each signal of the helper calls the
// chooser's function of the same name, and the chooser's "getBook" comes back to the helper.
class ChooserStandIn
{
public:
    ChooserStandIn()
    {
        // The view takes the size of the chooser, so the mouse test's coordinates are the
        // chooser's own.
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setSource(QUrl(QStringLiteral("qrc:/view/qml/control/FolderChoose.qml")));
        chooser = view.rootObject();
        // If the QML fails to load, chooser stays null and nothing is connected; every test checks
        // chooser before using the scene.
        if (!chooser)
            return;
        // The generic lambda fits any helper signal: its arguments are wrapped as QVariants and
        // passed in order to the scene function named by function, which is a string literal and
        // so outlives the connection.
        const auto forward = [this](auto signal, const char *function) {
            QObject::connect(&helper, signal, chooser, [this, function](auto... args) {
                FloatViewBase::callScene(chooser, function, {QVariant(args)...});
            });
        };
        forward(&FolderChooseHelper::setGrades, "setGrades");
        forward(&FolderChooseHelper::setSubjects, "setSubjects");
        forward(&FolderChooseHelper::clearFolderTreeNode, "clearFolderTreeNode");
        forward(&FolderChooseHelper::createFolderTreeNode, "createFolderTreeNode");
        forward(&FolderChooseHelper::appendItemsToMode, "appendItemsToMode");
        forward(&FolderChooseHelper::setBook, "setBook");
        forward(&FolderChooseHelper::setUserForlder, "setUserForlder");
        // getBook is a QML signal with no member pointer, so the string-based connect is used to
        // send the scene's request back to the helper.
        QObject::connect(chooser, SIGNAL(getBook(int, int)), &helper, SLOT(getBook(int, int)));
    }

    // The rows of a tree as the scene holds them.
    QVariantList rows(int type) const
    {
        // Type 0 reads the chapter tree and any other type reads the own-folder tree, found by
        // objectName. Each row is fetched through the model's get(i) and copied role by role into
        // a plain map, so tests compare variants and not JS values.
        QObject *model = chooser->findChild<QObject *>(type == 0 ? "chapterModel" : "folderModel");
        QVariantList list;
        const int count = model->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QJSValue row;
            QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QJSValue, row), Q_ARG(int, i));
            QVariantMap fields;
            for (const char *role : {"checked_",
                                     "name_",
                                     "guid_",
                                     "prarentGuid_",
                                     "level_",
                                     "hasChildren_",
                                     "spend_",
                                     "visible_"})
                fields.insert(role, row.property(role).toVariant());
            list << fields;
        }
        return list;
    }

    // Delegates of repeaters are found through the visual tree, not the object tree.
    QQuickItem *item(const QString &name) const { return findQuickItem(chooser, name); }

    // Warns and returns false when the item is missing, so a QVERIFY around the call points at the
    // name.
    bool click(const QString &name, QPointF at = {})
    {
        QQuickItem *target = item(name);
        if (!target) {
            qWarning().noquote() << "no item" << name << "in the chooser";
            return false;
        }
        click(target, at);
        return true;
    }

    void click(QQuickItem *item, QPointF at = {})
    {
        // A null point means the item's centre, so an exact click at local (0, 0) cannot be asked
        // for.
        const QPointF local = at.isNull() ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }

    FolderChooseHelper helper;
    QQuickView view;
    QQuickItem *chooser = nullptr;
};

// Returns the first row whose name_ matches, or an empty map, so reading a field from a missing
// row gives 0 or an empty string.
QVariantMap rowNamed(const QVariantList &rows, const QString &name)
{
    for (const QVariant &row : rows) {
        if (row.toMap().value("name_").toString() == name)
            return row.toMap();
    }
    return {};
}

} // namespace

class TestFolderChoose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gradesAndSubjects();
    void withoutUserModuleNothingIsSent();
    void ownFolders();
    void restoredChoice_data();
    void restoredChoice();
    void booksAndChapters_data();
    void booksAndChapters();
    void sceneRestoresOwnFolder();
    void sceneRestoresChapter();
    void sceneRestoresNothing_data();
    void sceneRestoresNothing();
    void teacherChoosesWithTheMouse();

private:
    QUuid addFolder(const QString &name, const QUuid &parent);
    QUuid chapterGuid(const QString &name);

    TestDataLocation m_data;
    QTemporaryDir m_dir;
    QUuid m_systemFolder;
    QUuid m_unitFolder;
    QUuid m_nestedFolder;
    QUuid m_secondBook;
};

void TestFolderChoose::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The school directory is set before DemoSchool::ensure so the demo database goes under the
    // temporary directory.
    SchoolSettings::setSchoolDir(m_dir.filePath("school"));
    QString error;
    QVERIFY2(DemoSchool::ensure(&error), qPrintable(error));
    // The helper needs the "UserInterface" module (see withoutUserModuleNothingIsSent), and userId
    // chooses whose folders are listed.
    registerHostModules();
    GuidanceContext::instance().userId = DemoSchool::kTeacherWang;

    QSqlDatabase db = DataStore::server();
    FolderInfo system;
    // The teacher's system folder for unpublished cases is the root of the own-folder tree.
    QVERIFY(ServerStore::defaultSystemFolder(
        db, DemoSchool::kTeacherWang, TeachingCaseListKind::TeacherUnpublished, system));
    m_systemFolder = system.guid;
    // This builds a three-level tree: system folder, then unit folder, then nested folder.
    // ownFolders and sceneRestoresOwnFolder count on it.
    m_unitFolder = addFolder(QStringLiteral("第一单元复习"), m_systemFolder);
    m_nestedFolder = addFolder(QStringLiteral("课后练习"), m_unitFolder);

    // A second mathematics book of grade 7, so that the tree has two roots.
    m_secondBook = QUuid::createUuid();
    QSqlQuery query(db);
    QVERIFY(query.prepare("INSERT INTO textbooks(guid, name, grade_code, subject_code, sort) "
                          "VALUES(?, ?, '07', 'SX', 99)"));
    query.addBindValue(m_secondBook.toString());
    query.addBindValue(QStringLiteral("数学 七年级下册"));
    QVERIFY(query.exec());
    const QUuid chapter = QUuid::createUuid();
    const QUuid section = QUuid::createUuid();
    // Listed section first: the helper, not the store, puts parents before children.
    for (const auto &row : {std::make_tuple(section, chapter, QStringLiteral("5.1 相交线"), 2),
                            std::make_tuple(chapter, QUuid(), QStringLiteral("第五章"), 1)}) {
        QVERIFY(query.prepare("INSERT INTO chapters(guid, book_guid, parent_guid, name, level) "
                              "VALUES(?, ?, ?, ?, ?)"));
        query.addBindValue(std::get<0>(row).toString());
        query.addBindValue(m_secondBook.toString());
        // The chapter's null parent is stored as SQL NULL, not as the null-uuid string.
        query.addBindValue(std::get<1>(row).isNull() ? QVariant() : std::get<1>(row).toString());
        query.addBindValue(std::get<2>(row));
        query.addBindValue(std::get<3>(row));
        QVERIFY(query.exec());
    }
}

void TestFolderChoose::init()
{
    // Clears the stored choice so one test's folderKind, grade or guid cannot steer the next
    // test's load.
    GuidanceContext::instance().detail = GuidanceCaseDetail();
}

void TestFolderChoose::cleanup()
{
    // A test that took the user module away gives it back.
    registerHostModules();
}

QUuid TestFolderChoose::addFolder(const QString &name, const QUuid &parent)
{
    FolderSubmitInfo info;
    info.guid = QUuid::createUuid();
    info.name = name;
    info.parentGuid = parent;
    info.listKind = TeachingCaseListKind::TeacherUnpublished;
    info.userId = DemoSchool::kTeacherWang;
    QSqlDatabase db = DataStore::server();
    // Returns a null uuid if the store refuses the folder.
    return ServerStore::createFolder(db, info) ? info.guid : QUuid();
}

QUuid TestFolderChoose::chapterGuid(const QString &name)
{
    QSqlQuery query(DataStore::server());
    query.prepare("SELECT guid FROM chapters WHERE name = ?");
    query.addBindValue(name);
    // Returns a null uuid when no chapter has that name, which sceneRestoresChapter checks.
    return query.exec() && query.next() ? QUuid(query.value(0).toString()) : QUuid();
}

void TestFolderChoose::gradesAndSubjects()
{
    FolderChooseHelper helper;
    QSignalSpy grades(&helper, &FolderChooseHelper::setGrades);
    QSignalSpy subjects(&helper, &FolderChooseHelper::setSubjects);
    helper.load();
    QCOMPARE(grades.count(), 1);
    QCOMPARE(grades.at(0).at(0).toStringList(),
             (QStringList{
                 QStringLiteral("七年级"), QStringLiteral("八年级"), QStringLiteral("九年级")}));
    QCOMPARE(subjects.count(), 1);
    QCOMPARE(subjects.at(0).at(0).toStringList().mid(0, 2),
             (QStringList{QStringLiteral("语文"), QStringLiteral("数学")}));
    // Codes are looked up by position in the lists just sent: index 1 gives "08" and "SX". An
    // index out of range gives an empty string.
    QCOMPARE(helper.gradeCode(1), QStringLiteral("08"));
    QCOMPARE(helper.subjectCode(1), QStringLiteral("SX"));
    QCOMPARE(helper.gradeCode(-1), QString());
    QCOMPARE(helper.subjectCode(99), QString());
}

void TestFolderChoose::withoutUserModuleNothingIsSent()
{
    FolderChooseHelper helper;
    helper.load();
    // The first load filled the lists; removing the module afterwards shows that a second load
    // only warns and leaves them as they were.
    ModuleManager::instance().unregisterModule(QStringLiteral("UserInterface"));
    QSignalSpy grades(&helper, &FolderChooseHelper::setGrades);
    QSignalSpy subjects(&helper, &FolderChooseHelper::setSubjects);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no user module"));
    helper.load();
    QCOMPARE(grades.count(), 0);
    QCOMPARE(subjects.count(), 0);
    // The lists shown before still answer.
    QCOMPARE(helper.gradeCode(0), QStringLiteral("07"));
}

void TestFolderChoose::ownFolders()
{
    FolderChooseHelper helper;
    QStringList calls;
    QList<QVariantList> nodes;
    connect(&helper, &FolderChooseHelper::clearFolderTreeNode, this, [&](const QVariant &type) {
        calls << "clear " + type.toString();
    });
    connect(&helper,
            &FolderChooseHelper::createFolderTreeNode,
            this,
            [&](const QVariant &type,
                const QVariant &guid,
                const QVariant &parent,
                const QVariant &name,
                const QVariant &system) {
                calls << "node " + type.toString();
                nodes << QVariantList{guid, parent, name, system};
            });
    helper.load();
    // Type 1 is the own-folder tree: one clear, then one node per folder with each parent before
    // its children.
    QCOMPARE(calls, (QStringList{"clear 1", "node 1", "node 1", "node 1"}));
    QCOMPARE(nodes.at(0),
             (QVariantList{m_systemFolder.toString(), kNullGuid, QStringLiteral("我的导学案"), 1}));
    QCOMPARE(nodes.at(1),
             (QVariantList{m_unitFolder.toString(),
                           m_systemFolder.toString(),
                           QStringLiteral("第一单元复习"),
                           0}));
    QCOMPARE(nodes.at(2).at(1).toString(), m_unitFolder.toString());
}

void TestFolderChoose::restoredChoice_data()
{
    QTest::addColumn<QString>("folderKind");
    QTest::addColumn<QString>("gradeCode");
    QTest::addColumn<QString>("expected");

    // A USER kind restores an own folder with the grade's index: "08" gives 1.
    QTest::newRow("own folder") << "USER"
                                << "08"
                                << "setUserForlder 1";
    // Other kinds send setBook with a subject index and a grade index. "ALL" gives subject 0, "SX"
    // gives 1, and "09" gives grade 2. Any code not listed gives -1, and nothing stored gives -1
    // for both.
    QTest::newRow("all subjects") << "ALL"
                                  << "07"
                                  << "setBook 0 0";
    QTest::newRow("subject code") << "SX"
                                  << "09"
                                  << "setBook 1 2";
    QTest::newRow("subject not listed") << "HX"
                                        << "07"
                                        << "setBook -1 0";
    QTest::newRow("grade not listed") << "YW"
                                      << "12"
                                      << "setBook 0 -1";
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << "setBook -1 -1";
}

void TestFolderChoose::restoredChoice()
{
    QFETCH(QString, folderKind);
    QFETCH(QString, gradeCode);
    QFETCH(QString, expected);
    // A fresh random guid is enough here: the helper passes the stored guid on unchanged and
    // returns it from restoredFolder.
    const QUuid folder = QUuid::createUuid();
    GuidanceCaseDetail &detail = GuidanceContext::instance().detail;
    detail.folderKind = folderKind;
    detail.gradeCode = gradeCode;
    detail.folderGuid = folderKind.isEmpty() ? QUuid() : folder;

    FolderChooseHelper helper;
    QStringList calls;
    QString sentGuid;
    connect(&helper,
            &FolderChooseHelper::setBook,
            this,
            [&](const QVariant &subject, const QVariant &grade, const QVariant &guid) {
                calls << QString("setBook %1 %2").arg(subject.toInt()).arg(grade.toInt());
                sentGuid = guid.toString();
            });
    connect(&helper,
            &FolderChooseHelper::setUserForlder,
            this,
            [&](const QVariant &grade, const QVariant &guid) {
                calls << QString("setUserForlder %1").arg(grade.toInt());
                sentGuid = guid.toString();
            });
    helper.load();
    QCOMPARE(calls, QStringList{expected});
    QCOMPARE(sentGuid, detail.folderGuid.toString());
    QCOMPARE(helper.restoredFolder(), detail.folderGuid);
}

void TestFolderChoose::booksAndChapters_data()
{
    QTest::addColumn<int>("subjectIndex");
    QTest::addColumn<int>("gradeIndex");
    QTest::addColumn<QStringList>("expected"); // "level name parent-name"

    // A missing subject or grade, or a grade index past the three listed grades, sends nothing at
    // all.
    QTest::newRow("no subject") << -1 << 0 << QStringList{};
    QTest::newRow("no grade") << 1 << -1 << QStringList{};
    QTest::newRow("index past the list") << 1 << 3 << QStringList{};
    // Grade "08" has no maths books, so the signal is sent once with an empty list.
    QTest::newRow("grade without books") << 1 << 1 << QStringList{"sent"};
    QTest::newRow("two books") << 1 << 0
                               << QStringList{"sent",
                                              "0 数学 七年级上册 -",
                                              "1 第一章 有理数 数学 七年级上册",
                                              "2 1.1 正数和负数 第一章 有理数",
                                              "2 1.2 有理数 第一章 有理数",
                                              "1 第二章 整式的加减 数学 七年级上册",
                                              "2 2.1 整式 第二章 整式的加减",
                                              "2 2.2 整式的加减 第二章 整式的加减",
                                              "0 数学 七年级下册 -",
                                              "1 第五章 数学 七年级下册",
                                              "2 5.1 相交线 第五章"};
}

void TestFolderChoose::booksAndChapters()
{
    QFETCH(int, subjectIndex);
    QFETCH(int, gradeIndex);
    QFETCH(QStringList, expected);

    FolderChooseHelper helper;
    helper.load();
    // The spy starts after load so only getBook's output is counted.
    QSignalSpy sent(&helper, &FolderChooseHelper::appendItemsToMode);
    helper.getBook(subjectIndex, gradeIndex);
    QStringList got;
    QHash<QString, QString> names;
    for (const QVariantList &args : qAsConst(sent)) {
        got << "sent";
        QCOMPARE(args.at(0).toInt(), 0);
        for (const QVariant &item : args.at(1).toList()) {
            const QVariantMap node = item.toMap();
            // Names are recorded in arrival order, so a child sent before its parent would show
            // "?" and break the comparison. This checks that the helper reorders the section
            // inserted first.
            names.insert(node.value("guid_").toString(), node.value("name_").toString());
            const QString parent = node.value("prarentGuid_").toString();
            got << QString("%1 %2 %3")
                       .arg(node.value("level_").toInt())
                       .arg(node.value("name_").toString(),
                            parent == kNullGuid ? QStringLiteral("-") : names.value(parent, "?"));
            // Books open, first chapters shown, deeper ones waiting for their parent to open.
            const int level = node.value("level_").toInt();
            // Books are expanded and visible, chapters are visible and collapsed, and sections are
            // hidden leaves. With this data, hasChildren_ is 1 exactly for levels 0 and 1.
            QCOMPARE(node.value("visible_").toInt(), level <= 1 ? 1 : 0);
            QCOMPARE(node.value("spend_").toInt(), level == 0 ? 1 : 0);
            QCOMPARE(node.value("checked_").toInt(), 0);
            QCOMPARE(node.value("hasChildren_").toInt(), level < 2 ? 1 : 0);
        }
    }
    QCOMPARE(got, expected);
}

void TestFolderChoose::sceneRestoresOwnFolder()
{
    GuidanceCaseDetail &detail = GuidanceContext::instance().detail;
    detail.folderKind = "USER";
    detail.gradeCode = "07";
    detail.folderGuid = m_nestedFolder;
    ChooserStandIn scene;
    QVERIFY(scene.chooser);
    QSignalSpy chosen(scene.chooser,
                      SIGNAL(chooseItem(int, int, QString, int, QString, QString, QString)));
    scene.helper.load();

    // typeIndex 1 is the own-folder tab. gradeIndex 0 comes from the stored "07".
    QCOMPARE(scene.chooser->property("typeIndex").toInt(), 1);
    QCOMPARE(scene.chooser->property("gradeIndex").toInt(), 0);
    QCOMPARE(scene.chooser->property("chosenGuid").toString(), m_nestedFolder.toString());
    const QVariantList rows = scene.rows(1);
    QCOMPARE(rows.size(), 3);
    const QVariantMap nested = rowNamed(rows, QStringLiteral("课后练习"));
    // The level-2 folder is checked and visible, so the scene opened its parents for it.
    QCOMPARE(nested.value("checked_").toInt(), 1);
    QCOMPARE(nested.value("level_").toInt(), 2);
    QCOMPARE(nested.value("visible_").toInt(), 1);
    QCOMPARE(rowNamed(rows, QStringLiteral("我的导学案")).value("checked_").toInt(), 0);
    QCOMPARE(chosen.count(), 1);
    // chooseItem carries type 1 and an empty subject, because own folders have no subject.
    QCOMPARE(chosen.at(0).at(0).toInt(), 1);
    QCOMPARE(chosen.at(0).at(2).toString(), QString());
    QCOMPARE(chosen.at(0).at(4).toString(), QStringLiteral("七年级"));
    QCOMPARE(chosen.at(0).at(6).toString(), QStringLiteral("课后练习"));

    // Loading again (the next show) keeps one copy of each folder and the choice.
    scene.helper.load();
    QCOMPARE(scene.rows(1).size(), 3);
    QCOMPARE(scene.chooser->property("chosenGuid").toString(), m_nestedFolder.toString());
}

void TestFolderChoose::sceneRestoresChapter()
{
    const QUuid section = chapterGuid(QStringLiteral("1.2 有理数"));
    QVERIFY(!section.isNull());
    GuidanceCaseDetail &detail = GuidanceContext::instance().detail;
    detail.folderKind = "SX";
    detail.gradeCode = "07";
    detail.folderGuid = section;
    ChooserStandIn scene;
    QVERIFY(scene.chooser);
    QSignalSpy chosen(scene.chooser,
                      SIGNAL(chooseItem(int, int, QString, int, QString, QString, QString)));
    scene.helper.load();

    QCOMPARE(scene.chooser->property("typeIndex").toInt(), 0);
    QCOMPARE(scene.chooser->property("subjectIndex").toInt(), 1);
    QCOMPARE(scene.chooser->property("chosenGuid").toString(), section.toString());
    const QVariantList rows = scene.rows(0);
    // Ten rows: the first book with 2 chapters and 4 sections, plus the second book with 1 chapter
    // and 1 section.
    QCOMPARE(rows.size(), 10);
    // The section is checked and shown: its chapter was opened for it.
    QCOMPARE(rowNamed(rows, QStringLiteral("1.2 有理数")).value("checked_").toInt(), 1);
    QCOMPARE(rowNamed(rows, QStringLiteral("1.2 有理数")).value("visible_").toInt(), 1);
    QCOMPARE(rowNamed(rows, QStringLiteral("第一章 有理数")).value("spend_").toInt(), 1);
    QCOMPARE(rowNamed(rows, QStringLiteral("2.1 整式")).value("visible_").toInt(), 0);
    QCOMPARE(chosen.count(), 1);
    // Argument order: type, subject index, subject name, grade index, grade name, guid and name.
    QCOMPARE(chosen.at(0),
             (QVariantList{0,
                           1,
                           QStringLiteral("数学"),
                           0,
                           QStringLiteral("七年级"),
                           section.toString(),
                           QStringLiteral("1.2 有理数")}));
}

void TestFolderChoose::sceneRestoresNothing_data()
{
    QTest::addColumn<QString>("folderKind");
    QTest::addColumn<bool>("nullFolder");
    // Nothing is restored when the folder is null, when the case is new, or when the stored guid
    // is in neither tree.
    QTest::newRow("null folder") << "SX" << true;
    QTest::newRow("new case") << "" << true;
    QTest::newRow("own folder no longer there") << "USER" << false;
    QTest::newRow("chapter no longer there") << "SX" << false;
}

void TestFolderChoose::sceneRestoresNothing()
{
    QFETCH(QString, folderKind);
    QFETCH(bool, nullFolder);
    GuidanceCaseDetail &detail = GuidanceContext::instance().detail;
    detail.folderKind = folderKind;
    detail.gradeCode = "07";
    detail.folderGuid = nullFolder ? QUuid() : QUuid::createUuid();
    ChooserStandIn scene;
    QVERIFY(scene.chooser);
    // A choice from before must not survive a case that has none.
    FloatViewBase::callScene(scene.chooser, "setGrades", {QStringList{"七年级"}});
    FloatViewBase::callScene(
        scene.chooser, "createFolderTreeNode", {1, m_unitFolder.toString(), kNullGuid, "x", 0});
    FloatViewBase::callScene(scene.chooser, "setUserForlder", {0, m_unitFolder.toString()});
    // This proves the seeded choice took hold, so the checks after load really show it being
    // cleared.
    QCOMPARE(scene.chooser->property("chosenGuid").toString(), m_unitFolder.toString());
    QSignalSpy chosen(scene.chooser,
                      SIGNAL(chooseItem(int, int, QString, int, QString, QString, QString)));
    scene.helper.load();

    // chosenType -1 means no choice. No chooseItem may be sent, and no folder row stays checked.
    QCOMPARE(scene.chooser->property("chosenType").toInt(), -1);
    QCOMPARE(scene.chooser->property("chosenGuid").toString(), QString());
    QCOMPARE(chosen.count(), 0);
    for (const QVariant &row : scene.rows(1))
        QCOMPARE(row.toMap().value("checked_").toInt(), 0);
    if (nullFolder)
        QVERIFY(scene.rows(0).isEmpty());
}

void TestFolderChoose::teacherChoosesWithTheMouse()
{
    ChooserStandIn scene;
    QVERIFY(scene.chooser);
    scene.helper.load();
    scene.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    QSignalSpy chosen(scene.chooser,
                      SIGNAL(chooseItem(int, int, QString, int, QString, QString, QString)));

    QQuickItem *confirm = scene.item("confirmButton");
    QVERIFY(confirm);
    // Confirm stays disabled until a row is picked. Tabs and chips are found by their objectNames.
    QVERIFY(!confirm->isEnabled());
    QVERIFY(scene.click("typeTab0"));
    QVERIFY(scene.click("gradeRowChip0"));
    QVERIFY(scene.click("subjectRowChip1"));
    QTRY_COMPARE(scene.rows(0).size(), 10);

    // Opening a chapter and picking its second section.
    QQuickItem *tree = scene.item("folderTree");
    QVERIFY(tree);
    // Each tree row is expected to be 34 pixels high. Every click position and contentHeight check
    // below is derived from it.
    const qreal rowHeight = 34;
    // Five rows shown: two books, three chapters.
    QTRY_COMPARE(tree->property("contentHeight").toReal(), 5 * rowHeight);
    // Row 1 has its centre at y = 34 + 17 = 51. An x of 14 hits its expand arrow rather than the
    // row.
    scene.click(tree, {14, rowHeight * 1 + rowHeight / 2}); // the arrow of "第一章 有理数"
    QTRY_COMPARE(rowNamed(scene.rows(0), QStringLiteral("1.2 有理数")).value("visible_").toInt(),
                 1);
    // Seven rows now: the two books, three chapters and the two opened sections.
    QTRY_COMPARE(tree->property("contentHeight").toReal(), 7 * rowHeight);
    // Row 3 (centre y = 119) is the second section of the opened chapter. An x of 200 selects the
    // row instead of toggling it.
    scene.click(tree, {200, rowHeight * 3 + rowHeight / 2});
    QTRY_VERIFY(confirm->isEnabled());
    QTest::qWait(50);
    const QImage chapters = scene.view.grabWindow();

    scene.click(confirm);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(6).toString(), QStringLiteral("1.2 有理数"));
    QCOMPARE(chosen.at(0).at(2).toString(), QStringLiteral("数学"));

    // The own folders, picked the same way.
    QVERIFY(scene.click("typeTab1"));
    // Switching to the own-folder tab drops the chapter choice, so confirm is disabled again.
    QVERIFY(!confirm->isEnabled());
    // Row 1 of the folder tree is the unit folder under the system folder, as the guid check below
    // confirms.
    scene.click(tree, {200, rowHeight * 1 + rowHeight / 2});
    QTRY_VERIFY(confirm->isEnabled());
    QTest::qWait(50);
    const QImage folders = scene.view.grabWindow();
    scene.click(confirm);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).toInt(), 1);
    // Own folders report subject index -1.
    QCOMPARE(chosen.at(1).at(1).toInt(), -1);
    QCOMPARE(chosen.at(1).at(5).toString(), m_unitFolder.toString());

    // Both tabs side by side for a person to look at.
    QImage both(chapters.width() + folders.width() + 16,
                qMax(chapters.height(), folders.height()),
                QImage::Format_RGB32);
    both.fill(QColor("#20252b"));
    QPainter painter(&both);
    painter.drawImage(0, 0, chapters);
    painter.drawImage(chapters.width() + 16, 0, folders);
    painter.end();
    QVERIFY(both.save(screenshotPath("folder-chooser.png")));
}

QTEST_MAIN(TestFolderChoose)
#include "tst_folderchoose.moc"
