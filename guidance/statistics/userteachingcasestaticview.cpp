/*
 * Shows a teacher the statistics of one sent case in a frameless full-screen window: a summary,
 * each student's viewing and results, an analysis of each question, attachment clicks and
 * messages. InitData reads the raw data through PublicObjects and GuidanceData, copies it into a
 * CaseFigures of plain records and hands that to showFigures. showFigures keeps the case, the
 * students and the question rows, runs the CaseTally computations and emits one signal for each
 * part of the scene. The constructor routes every such signal to a function of the QML scene, so
 * nothing arrives if the scene failed to load. The scene's clicks return through slots that emit
 * requests for question details or for playback.
 */
#include "statistics/userteachingcasestaticview.h"

#include "statistics/scenewindow.h"

#include "floatviewbase.h"
#include "guidancedata.h"
#include "modulelog.h"
#include "publicobjects.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>

namespace {

const char kScene[] = "qrc:/view/qml/GuidanceDetailInfo.qml";
// Every message row gets this picture; the senders' own pictures are requested afterwards with
// GetUserHeadImage.
const char kDefaultHead[] = "qrc:/view/qml/img/default_head.png";

// An invalid time gives an empty string, so an unset time shows as a blank cell and not as invalid
// date text.
QString minuteText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}

// Rounds to a whole percent: 66.7 gives "67%".
QString percentText(double value)
{
    return QString::number(value, 'f', 0) + QLatin1Char('%');
}

} // namespace

UserTeachingCaseStaticView::UserTeachingCaseStaticView(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_quick = embedStatisticsScene(this, QLatin1String(kScene), QStringLiteral("导学案统计"));
    QObject *root = rootObject();
    if (!root)
        return;
    connect(root, SIGNAL(closeClicked()), this, SLOT(OnWindowClose()));
    connect(root, SIGNAL(questionOpen(int)), this, SLOT(OnQuestionOpen(int)));
    connect(root, SIGNAL(play()), this, SLOT(OnPlay()));
    connect(root, SIGNAL(playFrom(double)), this, SLOT(OnPlayFrom(double)));

    // Each forwarded signal reaches a generic lambda that wraps every argument in a QVariant and
    // calls the named scene function with them. For example, the seven arguments of
    // setTeachingCaseSimpleInfo arrive as a list of seven values.
    auto forward = [this, root](auto signal, const char *function) {
        connect(this, signal, root, [root, function](auto... args) {
            FloatViewBase::callScene(root, function, {QVariant(args)...});
        });
    };
    forward(&UserTeachingCaseStaticView::setwindowstitle, "setwindowstitle");
    // The scene's function names differ from the signal names, so the second argument must match
    // the scene, not the signal.
    forward(&UserTeachingCaseStaticView::setTeachingCaseSimpleInfo, "setGuidanceSimpleInfo");
    forward(&UserTeachingCaseStaticView::setTeachingCaseStaticInfo, "setGuidanceStaticinfo");
    forward(&UserTeachingCaseStaticView::setTeachingCaseViewStaticList, "setGuidanceViewStaticList");
    forward(&UserTeachingCaseStaticView::setTeachingCaseStudentList, "setGuidanceStudentList");
    forward(&UserTeachingCaseStaticView::setTeachingCaseQuestionStaticList,
            "setGuidacnceQuestionStaticList");
    forward(&UserTeachingCaseStaticView::setTeachingCaseFileStaticList, "setGuidanceFileStaticList");
    forward(&UserTeachingCaseStaticView::setTeachingCaseMsgList, "setGuidanceMessageList");
    forward(&UserTeachingCaseStaticView::setUserHead, "setUserHead");
}

QObject *UserTeachingCaseStaticView::rootObject() const
{
    return m_quick ? m_quick->rootObject() : nullptr;
}

void UserTeachingCaseStaticView::InitData(qint32 userId, const TeachCaseLocalItem &item)
{
    CaseFigures figures;
    QStringList guids;
    QHash<QUuid, QString> fileNames;
    for (const TeachCaseResourceEntry &resource : item.resources) {
        // Attachment names are kept by guid so that click records, which carry only a guid, can be
        // labelled later.
        if (resource.kind == TeachingCaseResourceKind::Questions)
            guids << resource.guid.toString();
        else if (resource.kind == TeachingCaseResourceKind::Attachment)
            fileNames.insert(resource.guid, resource.name);
    }
    // Missing data leaves its tab empty; the log says why.
    if (!guids.isEmpty()
        && PublicObjects::GetExerciseContentDetailsByGuidlist(guids.join(QLatin1Char(',')),
                                                              figures.questions)
               < 0)
        moduleLog(QStringLiteral("InitData"), QStringLiteral("the question bank cannot be read"));

    GuidanceData data(userId);
    QVector<TeachingCaseUserDataInfo> students;
    // A negative result is only logged; the loop then runs over whatever the vector holds.
    const qint32 found = data.GetUserSendTeachingCaseData(item.guid, students);
    if (found < 0)
        moduleLog(QStringLiteral("GetUserSendTeachingCaseData Error"), QString::number(found));
    // Each student becomes a CaseTally record: the number becomes text, and the answers and played
    // stretches are copied field by field into CaseTally's own types.
    for (const TeachingCaseUserDataInfo &info : students) {
        CaseTally::StudentRecord record;
        record.number = QString::number(info.number);
        record.name = info.name;
        record.userId = info.userId;
        record.secondsViewed = info.secondsViewed;
        record.secondsSpent = info.secondsSpent;
        record.finishTime = info.finishTime;
        for (const QuestionAnswerItem &answer : info.answers)
            record.answers.append({answer.questionGuid, answer.subIndex, answer.answerMask,
                                   answer.answerText, answer.resultCode});
        for (const PlayedStretch &stretch : info.stretches)
            record.stretches.append({stretch.startMs, stretch.endMs});
        figures.students.append(record);
    }

    QVector<AttachmentClickRecord> files;
    if (data.GetUserAttachFileInfo(item.guid, files) < 0)
        moduleLog(QStringLiteral("GetUserAttachFileInfo Error"), item.guid.toString());
    for (const AttachmentClickRecord &file : files) {
        // A click record whose guid matches no attachment resource is labelled with the guid's
        // text.
        const QString name = fileNames.value(file.fileGuid);
        figures.attachments.append(
            {name.isEmpty() ? file.fileGuid.toString() : name, file.clicks, file.lastTime});
    }

    QVector<CaseMessageInfo> messages;
    if (data.GetCaseMessages(item.guid, messages) < 0)
        moduleLog(QStringLiteral("LoadBusinessList Error"), item.guid.toString());
    for (const CaseMessageInfo &message : messages)
        figures.messages.append({message.senderId, message.senderName, message.time, message.text});

    showFigures(item, figures);
}

void UserTeachingCaseStaticView::showFigures(const TeachCaseLocalItem &item,
                                             const CaseFigures &figures)
{
    // These members outlive this call: OnQuestionOpen checks its index against m_rows, and the
    // play slots read m_item.caseGuid.
    m_item = item;
    m_students = figures.students;
    m_rows = CaseTally::questionRows(figures.questions);
    // The tally runs on m_rows and m_students before questionJson reads them below.
    CaseTally::tally(m_rows, m_students);
    const CaseTally::Summary summary = CaseTally::summarize(m_students, item.duration);
    const QJsonArray students = CaseTally::studentRows(m_students, item.duration);

    QJsonArray files;
    // Sums the clicks of all files for the summary: files clicked 3 and 4 times give 7.
    int clicks = 0;
    for (const AttachmentFigure &file : figures.attachments) {
        QJsonObject row;
        row.insert(QStringLiteral("filename"), file.fileName);
        row.insert(QStringLiteral("fileccount"), file.clicks);
        row.insert(QStringLiteral("filectime"), minuteText(file.lastClick));
        files.append(row);
        clicks += file.clicks;
    }

    emit setwindowstitle(item.name);
    emit setTeachingCaseViewStaticList(students);
    emit setTeachingCaseStudentList(students);
    emit setTeachingCaseQuestionStaticList(questionJson(figures));
    emit setTeachingCaseFileStaticList(files);
    // The message list is first set to an empty string and is filled only after the summary and
    // the watch strip have been sent.
    emit setTeachingCaseMsgList(QString());
    emit setTeachingCaseSimpleInfo(item.className, summary.students, summary.finished,
                                   summary.unfinished, minuteText(item.editTime),
                                   minuteText(item.sendTime), item.readMode);
    emit setTeachingCaseStaticInfo(summary.fullyViewed, summary.partlyViewed, summary.notViewed,
                                   figures.questions.size(), summary.students, summary.finished,
                                   files.size(), clicks);
    // The watch strip has no signal of its own and goes to the scene directly, so it is skipped
    // when the scene has no root.
    if (QObject *root = rootObject()) {
        QVariantList strip;
        for (int count : CaseTally::watchStrip(m_students, item.duration))
            strip << count;
        FloatViewBase::callScene(root, "setWatchStrip", {strip, item.duration});
    }
    emit setTeachingCaseMsgList(messageJson(figures.messages));
    // The set removes duplicates: three messages from two senders ask for two pictures, and no
    // request is made when there are no messages.
    QSet<qint32> senders;
    for (const MessageFigure &message : figures.messages)
        senders.insert(message.userId);
    if (!senders.isEmpty())
        emit GetUserHeadImage(senders);
}

QJsonArray UserTeachingCaseStaticView::questionJson(const CaseFigures &figures) const
{
    QJsonArray rows = CaseTally::questionRowsJson(m_rows, m_students.size());
    const QVector<CaseTally::ItemAnalysis> items = CaseTally::itemAnalysis(m_rows, m_students);
    // items[i] is read for every JSON row, so both arrays must come from m_rows with the same
    // count and order.
    for (int i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows[i].toObject();
        const CaseTally::ItemAnalysis &item = items[i];
        // A row with no analysed answers shows "-" for facility, and its discrimination depends on
        // hasDiscrimination alone.
        const bool analysed = item.n > 0;
        row.insert(QStringLiteral("analysed"), analysed);
        row.insert(QStringLiteral("analysisn"), item.n);
        row.insert(QStringLiteral("greyed"), item.tooFewAnswers);
        row.insert(QStringLiteral("flagged"), item.flagged);
        row.insert(QStringLiteral("facility"), analysed ? percentText(item.facilityPercent)
                                                        : QStringLiteral("-"));
        row.insert(QStringLiteral("discrimination"),
                   item.hasDiscrimination ? percentText(item.discriminationPercent)
                                          : QStringLiteral("-"));
        QString note;
        // The first note needs an analysed row with too few answers and takes precedence when the
        // row is also flagged; otherwise a flagged row gets the second note, and any other row
        // gets an empty one.
        if (analysed && item.tooFewAnswers)
            note = QStringLiteral("作答人数不足5人，仅供参考");
        else if (item.flagged)
            note = QStringLiteral("建议检查此题");
        row.insert(QStringLiteral("analysisnote"), note);
        // A question with no recorded position gets -1.
        row.insert(QStringLiteral("positionms"),
                   double(figures.questionPositionsMs.value(m_rows[i].guid, -1)));
        rows[i] = row;
    }
    return rows;
}

QJsonArray UserTeachingCaseStaticView::messageJson(const QVector<MessageFigure> &messages) const
{
    QJsonArray rows;
    for (const MessageFigure &message : messages) {
        QJsonObject row;
        row.insert(QStringLiteral("name"), message.name);
        row.insert(QStringLiteral("imgsource"), QLatin1String(kDefaultHead));
        row.insert(QStringLiteral("datetime"),
                   message.time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
        // Every row carries the total: three messages give each of the three rows an allcount of
        // 3.
        row.insert(QStringLiteral("allcount"), messages.size());
        row.insert(QStringLiteral("msg"), message.text);
        row.insert(QStringLiteral("userid"), message.userId);
        rows.append(row);
    }
    return rows;
}

void UserTeachingCaseStaticView::OnWindowClose()
{
    emit MyWindowClose();
    close();
}

void UserTeachingCaseStaticView::OnQuestionOpen(int index)
{
    // An index outside the rows is ignored, and nothing is emitted.
    if (index >= 0 && index < m_rows.size())
        emit questionDetailsRequested(index);
}

void UserTeachingCaseStaticView::OnPlay()
{
    // -1 stands for no start position, unlike OnPlayFrom.
    emit playRequested(m_item.caseGuid, -1);
}

void UserTeachingCaseStaticView::OnPlayFrom(double positionMs)
{
    // The position is truncated to whole milliseconds: 1500.9 becomes 1500.
    emit playRequested(m_item.caseGuid, qint64(positionMs));
}
