/*
 * Builds a resource browser widget: a top bar (home, search, refresh, close), a side column with
 * grade, subject and book lists and a folder tree, and a main area with filter boxes, function
 * buttons, an inline delete confirmation, a paged resource table and a "move to" folder chooser
 * dialog. Nothing is decided here. Each user action becomes a signal for the owner, and the owner
 * answers by calling the public Setup/Add/Del/Rename methods, which change the model and the
 * trees. m_filling is raised around every programmatic change to the folder tree so the tree's own
 * signals do not report it as a user action. Paging works through m_lastRowCountAsked, so each row
 * count asks for the next page only once.
 */
#include "databrowser.h"

#include "qquickmessagebox.h"
#include "resourcelistmodel.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Per-item data slots on tree items: the folder guid, its level (the root is 1, and only level 2
// can be renamed or deleted) and a text. In the folder tree the text is the last name the owner
// confirmed, used to undo a rename typed by the user. In the chooser tree it is the node's text
// field.
constexpr int kGuidRole = Qt::UserRole + 1;
constexpr int kLevelRole = Qt::UserRole + 2;
constexpr int kTextRole = Qt::UserRole + 3;
constexpr char kMessageTitle[] = "提示";
constexpr int kMessageMs = 5000;

// "qrc:/x.png" as a QIcon wants it.
QString iconPath(const QString &url)
{
    // Example: "qrc:/x.png" drops its first three characters and becomes ":/x.png", the resource
    // path form QIcon loads. Any other string is used unchanged.
    return url.startsWith(QLatin1String("qrc:")) ? url.mid(3) : url;
}

QUuid guidOf(const QTreeWidgetItem *item)
{
    // A null item gives a null QUuid, which is also the guid stored on the folder tree's root.
    return item ? item->data(0, kGuidRole).toUuid() : QUuid();
}

} // namespace

DataBrowser::DataBrowser(QWidget *parent)
    : QWidget(parent)
{
    // Registers GuidVector with the meta-type system so it can be used with Qt's meta-type
    // machinery.
    qRegisterMetaType<GuidVector>("GuidVector");
    setObjectName(QStringLiteral("dataBrowser"));
    // Order matters: applyScale reads m_table, m_home and m_chooser, so both build steps must run
    // first.
    buildUi();
    buildChooser();
    applyScale();
}

DataBrowser::~DataBrowser() = default;

void DataBrowser::buildUi()
{
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "#dataBrowser { background: #f4f6f9; }"
        "#browserTop { background: #2f6fd6; }"
        "#browserTop QToolButton, #browserTop QLabel { color: white; border: none; }"
        "#browserSide { background: white; border-right: 1px solid #dde2ea; }"
        "QTableView { background: white; border: 1px solid #dde2ea; selection-background-color: "
        "#cfe0fb;"
        " selection-color: black; }"
        "QTableView:focus, QTreeWidget:focus, QLineEdit:focus, QComboBox:focus, QPushButton:focus,"
        " QToolButton:focus { border: 2px solid #f0a020; }"
        "#deleteConfirm { background: #fff4e0; border: 1px solid #f0a020; }"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("browserTop"));
    auto *topRow = new QHBoxLayout(top);
    m_home = new QToolButton(top);
    m_home->setObjectName(QStringLiteral("homeButton"));
    m_home->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_home, &QToolButton::clicked, this, &DataBrowser::broswerHomeClick);
    topRow->addWidget(m_home);
    topRow->addStretch(1);
    m_search = new QLineEdit(top);
    m_search->setObjectName(QStringLiteral("searchBox"));
    m_search->setPlaceholderText(QStringLiteral("搜索名称"));
    m_search->setClearButtonEnabled(true);
    connect(
        m_search, &QLineEdit::returnPressed, this, [this] { emit broswerQuery(m_search->text()); });
    // Clearing the box shows everything again without another Enter.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Only the empty text reports. Other edits wait for Enter, so typing does not query on
        // every key.
        if (text.isEmpty())
            emit broswerQuery(QString());
    });
    topRow->addWidget(m_search, 2);
    m_refresh = new QToolButton(top);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setText(QStringLiteral("刷新"));
    connect(m_refresh, &QToolButton::clicked, this, &DataBrowser::browserNeedRefresh);
    topRow->addWidget(m_refresh);
    m_close = new QToolButton(top);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setText(QStringLiteral("关闭"));
    connect(m_close, &QToolButton::clicked, this, &DataBrowser::broswerCloseClick);
    topRow->addWidget(m_close);
    outer->addWidget(top);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);

    auto *side = new QFrame(this);
    side->setObjectName(QStringLiteral("browserSide"));
    auto *sideColumn = new QVBoxLayout(side);
    m_grades = new QComboBox(side);
    m_grades->setObjectName(QStringLiteral("gradeList"));
    m_subjects = new QComboBox(side);
    m_subjects->setObjectName(QStringLiteral("subjectList"));
    m_books = new QComboBox(side);
    m_books->setObjectName(QStringLiteral("bookList"));
    m_books->hide();
    connect(m_grades, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        emit broswerGradeChoose(m_grades->itemData(index).toString());
    });
    connect(m_subjects, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        emit broswerSubjectChoose(m_subjects->itemData(index).toString());
    });
    connect(m_books, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        emit browserBookChoose(m_books->itemData(index).toUuid().toString());
    });
    sideColumn->addWidget(new QLabel(QStringLiteral("年级"), side));
    sideColumn->addWidget(m_grades);
    sideColumn->addWidget(new QLabel(QStringLiteral("学科"), side));
    sideColumn->addWidget(m_subjects);
    sideColumn->addWidget(m_books);
    m_tree = new QTreeWidget(side);
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Fills and deletions done in code raise m_filling, so only the user's own moves through
        // the tree open a folder.
        if (m_filling || !item)
            return;
        m_currentFolder = guidOf(item);
        // Rename and delete are offered only for level-2 folders, and only while folders are
        // editable. The root and other levels keep both buttons disabled.
        const bool own = m_folderEditable && item->data(0, kLevelRole).toInt() == 2;
        m_renameFolder->setEnabled(own);
        m_deleteFolder->setEnabled(own);
        // The set holds the item's guid and all its descendants' guids, so the owner can list a
        // folder with its subfolders. For the root the set is empty.
        emit broswerFolderOpen(m_currentFolder, folderSetOf(item));
    });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling)
            return;
        // The typed name is compared trimmed against the stored, confirmed name. An unchanged name
        // does nothing.
        const QString name = item->text(0).trimmed();
        const QString before = item->data(0, kTextRole).toString();
        if (name == before)
            return;
        // Shown once the owner confirms the rename.
        m_filling = true;
        // The shown text goes back to the confirmed name at once. setText fires itemChanged again,
        // which m_filling makes this handler ignore. The new name appears only when the owner
        // calls RenameFolderNode.
        item->setText(0, before);
        m_filling = false;
        if (name.isEmpty()) {
            showMessage(QStringLiteral("文件夹名称不能为空"));
            return;
        }
        emit folderRename(guidOf(item), name);
    });
    sideColumn->addWidget(m_tree, 1);
    m_folderName = new QLineEdit(side);
    m_folderName->setObjectName(QStringLiteral("newFolderName"));
    m_folderName->setPlaceholderText(QStringLiteral("新文件夹名称，回车创建"));
    m_folderName->hide();
    connect(m_folderName, &QLineEdit::returnPressed, this, [this] {
        // createFolder hides and clears this field only when the name is not blank, so a blank
        // entry keeps it open for another try.
        createFolder(m_folderName->text());
    });
    sideColumn->addWidget(m_folderName);
    auto *folderButtons = new QHBoxLayout;
    m_newFolder = new QPushButton(QStringLiteral("新建文件夹"), side);
    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_renameFolder = new QPushButton(QStringLiteral("重命名"), side);
    m_renameFolder->setObjectName(QStringLiteral("renameFolderButton"));
    m_deleteFolder = new QPushButton(QStringLiteral("删除"), side);
    m_deleteFolder->setObjectName(QStringLiteral("deleteFolderButton"));
    connect(m_newFolder, &QPushButton::clicked, this, [this] {
        m_folderName->show();
        m_folderName->setFocus();
    });
    connect(m_renameFolder, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *item = m_tree->currentItem())
            m_tree->editItem(item, 0);
    });
    connect(m_deleteFolder, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem *item = m_tree->currentItem();
        // The same level-2 rule as the enabled state. The button only asks, and the owner removes
        // the node with DelFolderNode.
        if (item && item->data(0, kLevelRole).toInt() == 2)
            emit broswerDelFolder(guidOf(item));
    });
    folderButtons->addWidget(m_newFolder);
    folderButtons->addWidget(m_renameFolder);
    folderButtons->addWidget(m_deleteFolder);
    sideColumn->addLayout(folderButtons);
    // Runs after the folder buttons and the name field exist, because SetFolderEditable touches
    // them all.
    SetFolderEditable(false);
    body->addWidget(side, 1);

    auto *main = new QVBoxLayout;
    main->setContentsMargins(12, 8, 12, 8);
    m_filterRow = new QHBoxLayout;
    // The filter row starts with only a stretch. AddFilters inserts each label and box pair before
    // it.
    m_filterRow->addStretch(1);
    main->addLayout(m_filterRow);
    m_functionRow = new QHBoxLayout;
    // m_move and m_rename sit at fixed places in the function row. ActiveUserDefineFuc inserts
    // before them and AddCommand after them, counting from these two.
    m_move = new QPushButton(QStringLiteral("移动到…"), this);
    m_move->setObjectName(QStringLiteral("moveButton"));
    connect(m_move, &QPushButton::clicked, this, &DataBrowser::openMoveChooser);
    m_rename = new QPushButton(QStringLiteral("重命名"), this);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    connect(m_rename, &QPushButton::clicked, this, &DataBrowser::startRename);
    m_functionRow->addWidget(m_move);
    m_functionRow->addWidget(m_rename);
    m_functionRow->addStretch(1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("rowCount"));
    m_functionRow->addWidget(m_count);
    main->addLayout(m_functionRow);

    m_confirm = new QFrame(this);
    m_confirm->setObjectName(QStringLiteral("deleteConfirm"));
    auto *confirmRow = new QHBoxLayout(m_confirm);
    m_confirmText = new QLabel(m_confirm);
    auto *yes = new QPushButton(QStringLiteral("删除"), m_confirm);
    yes->setObjectName(QStringLiteral("confirmDelete"));
    auto *no = new QPushButton(QStringLiteral("取消"), m_confirm);
    connect(yes, &QPushButton::clicked, this, &DataBrowser::confirmDelete);
    connect(no, &QPushButton::clicked, this, [this] {
        // Cancelling drops the snapshot taken by askDelete, so a later confirm deletes nothing.
        m_pendingDelete.clear();
        m_confirm->hide();
    });
    confirmRow->addWidget(m_confirmText, 1);
    confirmRow->addWidget(yes);
    confirmRow->addWidget(no);
    m_confirm->hide();
    main->addWidget(m_confirm);

    m_model = new ResourceListModel(this);
    connect(m_model, &ResourceListModel::renameRequested, this, [this](QUuid row, QString name) {
        // A blank name is refused here with a message. Otherwise the trimmed name goes to the
        // owner together with the open folder.
        if (name.trimmed().isEmpty()) {
            showMessage(QStringLiteral("名称不能为空"));
            return;
        }
        emit resourceRename(row, name.trimmed(), m_currentFolder);
    });
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("resourceList"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts only from the edit key or startRename. Activation (double click or Enter)
    // opens the resource instead.
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(ResourceListModel::NameColumn,
                                                      QHeaderView::Stretch);
    m_table->horizontalHeader()->setHighlightSections(false);
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex &index) {
        const ResourceDataItem &row = m_model->at(index.row());
        emit broswerItemOpen(row.id, row.name);
    });
    connect(m_table->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &DataBrowser::updateFunctionButtons);
    // Reaching the end of the rows (scrolling, End, Page Down) asks for the next page.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // value > 0 keeps a list that needs no scrolling (maximum 0) from asking. The "more"
        // button covers that case.
        if (value > 0 && value == m_table->verticalScrollBar()->maximum())
            requestMoreData();
    });
    auto *remove =
        new QShortcut(QKeySequence::Delete, m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &DataBrowser::askDelete);
    main->addWidget(m_table, 1);
    m_more = new QPushButton(QStringLiteral("加载更多"), this);
    m_more->setObjectName(QStringLiteral("moreButton"));
    connect(m_more, &QPushButton::clicked, this, &DataBrowser::requestMoreData);
    main->addWidget(m_more, 0, Qt::AlignHCenter);
    body->addLayout(main, 4);
    // Sets the initial disabled state and the "0 items" count before any data arrives.
    updateFunctionButtons();
}

void DataBrowser::buildChooser()
{
    m_chooser = new QDialog(this);
    m_chooser->setObjectName(QStringLiteral("folderChooser"));
    m_chooser->setWindowTitle(QStringLiteral("移动到"));
    auto *column = new QVBoxLayout(m_chooser);
    auto *row = new QHBoxLayout;
    m_chooserType = new QComboBox(m_chooser);
    // The item data, USER or CHAPTER, is the type sent to the owner. The visible text is only a
    // label.
    m_chooserType->addItem(QStringLiteral("我的文件夹"), QStringLiteral("USER"));
    m_chooserType->addItem(QStringLiteral("教材章节"), QStringLiteral("CHAPTER"));
    m_chooserGrade = new QComboBox(m_chooser);
    m_chooserSubject = new QComboBox(m_chooser);
    row->addWidget(m_chooserType);
    row->addWidget(m_chooserGrade);
    row->addWidget(m_chooserSubject);
    column->addLayout(row);
    m_chooserTree = new QTreeWidget(m_chooser);
    m_chooserTree->setObjectName(QStringLiteral("folderChooserTree"));
    m_chooserTree->setHeaderHidden(true);
    column->addWidget(m_chooserTree, 1);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_chooser);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("移动"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    column->addWidget(buttons);
    auto changed = [this] {
        // Grade and subject only narrow chapter trees, so they are enabled only for CHAPTER. This
        // runs on activation, so until the first change both start enabled.
        const bool chapters = m_chooserType->currentData().toString() == QLatin1String("CHAPTER");
        m_chooserGrade->setEnabled(chapters);
        m_chooserSubject->setEnabled(chapters);
        // The owner answers with SetFolderChooseTree for the chosen type, grade and subject.
        emit browserFolderChooseSelectChange(m_chooserType->currentData().toString(),
                                             m_chooserGrade->currentData().toString(),
                                             m_chooserSubject->currentData().toString());
    };
    connect(m_chooserType, qOverload<int>(&QComboBox::activated), this, changed);
    connect(m_chooserGrade, qOverload<int>(&QComboBox::activated), this, changed);
    connect(m_chooserSubject, qOverload<int>(&QComboBox::activated), this, changed);
    connect(buttons, &QDialogButtonBox::rejected, m_chooser, &QDialog::reject);
    // Ok is not connected to accept(), so the dialog stays open after a refused choice.
    // confirmMove hides it only when a move is sent.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        QTreeWidgetItem *item = m_chooserTree->currentItem();
        // Nodes whose text is "book" cannot be a target, and neither can no selection.
        if (!item || item->data(0, kTextRole).toString() == QLatin1String("book")) {
            showMessage(QStringLiteral("请选择要移动到的文件夹"));
            return;
        }
        confirmMove(guidOf(item));
    });
}

void DataBrowser::applyScale()
{
    // Sizes follow the window's height so that 768 lines and 2160 lines both read comfortably.
    const int h = qMax(600, height());
    QFont base = font();
    base.setPixelSize(qBound(13, h / 48, 40));
    setFont(base);
    m_chooser->setFont(base);
    m_table->verticalHeader()->setDefaultSectionSize(base.pixelSize() * 2 + 8);
    const QSize icon(base.pixelSize() * 3 / 2, base.pixelSize() * 3 / 2);
    m_table->setIconSize(icon);
    m_home->setIconSize(icon);
    for (QToolButton *button : qAsConst(m_functions))
        button->setIconSize(icon);
    // The chooser grows with the browser but is never smaller than 480 × 420.
    m_chooser->resize(qMax(480, width() / 3), qMax(420, h / 2));
}

void DataBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize reapplies the scale, so fonts and icons follow the window.
    applyScale();
}

void DataBrowser::SetHomeInfo(const QString &title, const QString &icon)
{
    m_home->setText(title);
    m_home->setIcon(QIcon(iconPath(icon)));
}

QString DataBrowser::homeTitle() const
{
    return m_home->text();
}

void DataBrowser::ActiveUserDefineFuc(const QUuid &id,
                                      const QString &disabledIcon,
                                      const QString &pressedIcon,
                                      const QString &normalIcon,
                                      const QString &toolTip)
{
    // A second call with a known id is ignored, so the icons and tooltip from the first call stay.
    if (m_functions.contains(id))
        return;
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("function") + id.toString(QUuid::WithoutBraces));
    QIcon icon;
    // With no normal icon, the pressed icon is used for the normal state as well. Pressed maps to
    // QIcon::Active.
    icon.addFile(iconPath(normalIcon.isEmpty() ? pressedIcon : normalIcon), QSize(), QIcon::Normal);
    icon.addFile(iconPath(disabledIcon), QSize(), QIcon::Disabled);
    icon.addFile(iconPath(pressedIcon), QSize(), QIcon::Active);
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    // Takes the size applyScale gave the home button, so a button added after the last resize
    // still matches.
    button->setIconSize(m_home->iconSize());
    connect(button, &QToolButton::clicked, this, [this, id] {
        // Sends the selection at click time, which may be empty only if the button is enabled some
        // other way, since updateFunctionButtons disables it with no selection.
        emit userDefineFunc(id, selectedResources());
    });
    m_functions.insert(id, button);
    // After inserting, the size counts this button. Example: with two earlier buttons it goes to
    // index 2, just before m_move, keeping the buttons in the order added.
    m_functionRow->insertWidget(m_functions.size() - 1, button);
    updateFunctionButtons();
}

void DataBrowser::AddCommand(const QUuid &id, const QString &text)
{
    // Unlike function buttons, commands are not enabled or disabled by updateFunctionButtons.
    if (m_commands.contains(id))
        return;
    auto *button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("command") + id.toString(QUuid::WithoutBraces));
    connect(button, &QPushButton::clicked, this, [this, id] {
        emit userDefineFunc(id, selectedResources());
    });
    m_commands.insert(id, button);
    // After the function buttons and the move and rename buttons.
    m_functionRow->insertWidget(m_functions.size() + 2 + m_commands.size() - 1, button);
}

void DataBrowser::SetupGradeList(const QVector<GradeNodeInfo> &grades, const QString &current)
{
    m_grades->clear();
    m_chooserGrade->clear();
    // The main list gets an "all grades" entry with an empty code first. The chooser's list gets
    // only real grades.
    m_grades->addItem(QStringLiteral("全部年级"), QString());
    for (const GradeNodeInfo &grade : grades) {
        m_grades->addItem(grade.name, grade.code);
        m_chooserGrade->addItem(grade.name, grade.code);
    }
    // A current code that is not listed falls back to the first entry, because findData returns
    // −1. setCurrentIndex does not emit activated, so no grade-choose signal goes out.
    m_grades->setCurrentIndex(qMax(0, m_grades->findData(current)));
}

void DataBrowser::SetupSubjectList(const QVector<SubjectNodeInfo> &subjects, const QString &current)
{
    m_subjects->clear();
    m_chooserSubject->clear();
    for (const SubjectNodeInfo &subject : subjects) {
        m_subjects->addItem(subject.name, subject.code);
        // Only the school's subjects have textbooks to file a case under.
        if (subject.code != QLatin1String("ALL") && subject.code != QLatin1String("USER")
            && subject.code != QLatin1String("LOCAL"))
            m_chooserSubject->addItem(subject.name, subject.code);
    }
    // No "all" entry is added here, so an unknown current code selects the first subject sent.
    m_subjects->setCurrentIndex(qMax(0, m_subjects->findData(current)));
}

void DataBrowser::SetUpBookList(const QVector<BookNodeInfo> &books, const QUuid &current)
{
    m_books->clear();
    for (const BookNodeInfo &book : books)
        m_books->addItem(book.name, book.guid);
    m_books->setCurrentIndex(qMax(0, m_books->findData(current)));
    // The book list shows only when there is at least one book.
    m_books->setVisible(!books.isEmpty());
}

void DataBrowser::fillTree(QTreeWidget *tree,
                           const QVector<FolderTreeNodeData> &nodes,
                           QHash<QUuid, QTreeWidgetItem *> *index,
                           QTreeWidgetItem *root)
{
    index->clear();
    // Works on a copy. Each pass places every node whose parent is already placed, or that has no
    // parent.
    QVector<FolderTreeNodeData> waiting = nodes;
    // Parents usually come first; a node whose parent comes later waits for it.
    bool placed = true;
    // Repeats passes until nothing is left or a pass places nothing. Nodes whose parent never
    // appears are dropped. Example: [B under A, A top-level] places A in pass one and B in pass
    // two.
    while (!waiting.isEmpty() && placed) {
        placed = false;
        for (int i = 0; i < waiting.size();) {
            const FolderTreeNodeData &node = waiting.at(i);
            QTreeWidgetItem *parent =
                node.parentGuid.isNull() ? root : index->value(node.parentGuid);
            if (!parent && !node.parentGuid.isNull()) {
                ++i;
                continue;
            }
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, node.name);
            item->setData(0, kGuidRole, node.guid);
            item->setData(0, kLevelRole, node.level);
            // The folder tree keeps the name as the confirmed value for rename undo. The chooser
            // keeps node.text, which the Ok handler checks for "book".
            item->setData(0, kTextRole, tree == m_tree ? node.name : node.text);
            if (tree == m_tree && m_folderEditable && node.level == 2)
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            index->insert(node.guid, item);
            // After the removal, i already points at the next node, so i is not advanced.
            waiting.remove(i);
            placed = true;
        }
    }
    tree->expandAll();
}

void DataBrowser::SetupFolderTreeData(const QVector<FolderTreeNodeData> &nodes,
                                      const QUuid &current)
{
    // m_filling covers clear and setCurrentItem, so refilling the tree does not emit
    // broswerFolderOpen.
    m_filling = true;
    m_tree->clear();
    // A root "all" item with a null guid sits above every top-level folder. The null guid makes
    // guidOf return a null folder when it is selected.
    m_treeRoot = new QTreeWidgetItem(m_tree);
    m_treeRoot->setText(0, QStringLiteral("全部"));
    m_treeRoot->setData(0, kGuidRole, QUuid());
    m_treeRoot->setData(0, kLevelRole, 1);
    fillTree(m_tree, nodes, &m_treeIndex, m_treeRoot);
    QTreeWidgetItem *selected = treeItem(current);
    m_tree->setCurrentItem(selected ? selected : m_treeRoot);
    // A current guid missing from the new tree falls back to the root, and the open folder becomes
    // null.
    m_currentFolder = selected ? current : QUuid();
    m_filling = false;
    // A subject without chapters or folders has no tree to show.
    m_tree->setVisible(!nodes.isEmpty() || m_folderEditable);
}

QTreeWidgetItem *DataBrowser::treeItem(const QUuid &guid) const
{
    // A null guid never finds the root. Callers that mean the root use m_treeRoot directly.
    return guid.isNull() ? nullptr : m_treeIndex.value(guid);
}

void DataBrowser::AddFolderNode(
    const QUuid &guid, const QUuid &parent, const QString &name, const QString &text, qint32 level)
{
    Q_UNUSED(text)
    if (m_treeIndex.contains(guid)) {
        RenameFolderNode(guid, name);
        return;
    }
    if (!m_treeRoot)
        SetupFolderTreeData({}, QUuid());
    m_filling = true;
    QTreeWidgetItem *under = treeItem(parent);
    // An unknown or null parent puts the folder under the root.
    auto *item = new QTreeWidgetItem(under ? under : m_treeRoot);
    item->setText(0, name);
    item->setData(0, kGuidRole, guid);
    item->setData(0, kLevelRole, level);
    item->setData(0, kTextRole, name);
    if (m_folderEditable && level == 2)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_treeIndex.insert(guid, item);
    m_tree->show();
    (under ? under : m_treeRoot)->setExpanded(true);
    m_filling = false;
}

void DataBrowser::DelFolderNode(const QUuid &guid)
{
    QTreeWidgetItem *item = treeItem(guid);
    if (!item)
        return;
    // Checked before deleting, while the subtree can still be walked: whether the open folder is
    // this node or one of its descendants.
    const bool wasOpen = folderSetOf(item).contains(m_currentFolder);
    m_filling = true;
    QList<QTreeWidgetItem *> stack{item};
    // Removes the index entries of the whole subtree. Deleting the item frees its children, and
    // stale pointers would be left in m_treeIndex otherwise.
    while (!stack.isEmpty()) {
        QTreeWidgetItem *next = stack.takeLast();
        m_treeIndex.remove(guidOf(next));
        for (int i = 0; i < next->childCount(); ++i)
            stack.append(next->child(i));
    }
    delete item;
    m_filling = false;
    // The open folder went: show everything rather than a folder that is not there.
    if (wasOpen && m_treeRoot)
        m_tree->setCurrentItem(m_treeRoot);
}

void DataBrowser::RenameFolderNode(const QUuid &guid, const QString &name)
{
    if (QTreeWidgetItem *item = treeItem(guid)) {
        m_filling = true;
        item->setText(0, name);
        // Updates the confirmed name too, so a later rename by the user compares against and
        // reverts to this name.
        item->setData(0, kTextRole, name);
        m_filling = false;
    }
}

void DataBrowser::SetFolderEditable(bool editable)
{
    m_folderEditable = editable;
    m_newFolder->setVisible(editable);
    m_renameFolder->setVisible(editable);
    m_deleteFolder->setVisible(editable);
    // Both stay disabled until the user selects a level-2 folder. The editable flag itself is
    // given only to items that fillTree or AddFolderNode create afterwards.
    m_renameFolder->setEnabled(false);
    m_deleteFolder->setEnabled(false);
    if (!editable)
        m_folderName->hide();
}

QSet<QUuid> DataBrowser::folderSetOf(QTreeWidgetItem *item) const
{
    QSet<QUuid> set;
    // The root and null give an empty set, which the folder-open signal uses for "everything".
    if (!item || item == m_treeRoot)
        return set;
    QList<QTreeWidgetItem *> stack{item};
    while (!stack.isEmpty()) {
        QTreeWidgetItem *next = stack.takeLast();
        set.insert(guidOf(next));
        for (int i = 0; i < next->childCount(); ++i)
            stack.append(next->child(i));
    }
    return set;
}

void DataBrowser::AddFilters(const QUuid &groupId,
                             const QString &defaultCode,
                             const QVector<FilterItem> &items)
{
    // Each group gets a label and a box only once. Later calls just replace the entries.
    QComboBox *box = m_filters.value(groupId);
    if (!box) {
        box = new QComboBox(this);
        box->setObjectName(QStringLiteral("filter") + groupId.toString(QUuid::WithoutBraces));
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, groupId, box](int index) {
            emit broswerFilter(groupId.toString(), box->itemData(index).toString());
        });
        auto *label = new QLabel(this);
        m_filterTitles.insert(groupId, label);
        m_filters.insert(groupId, box);
        // Label and box are kept in pairs before the stretch. Example: the first group takes slots
        // 0 and 1, the second takes 2 and 3.
        m_filterRow->insertWidget(2 * (m_filters.size() - 1), label);
        m_filterRow->insertWidget(2 * m_filters.size() - 1, box);
    }
    box->clear();
    for (const FilterItem &item : items)
        box->addItem(item.name, item.code);
    // An unknown default selects the first entry. No broswerFilter is emitted for this.
    box->setCurrentIndex(qMax(0, box->findData(defaultCode)));
}

void DataBrowser::SetFilterTitle(const QUuid &groupId, const QString &title)
{
    // Titles for unknown groups are ignored, because the box must exist first.
    if (QComboBox *box = m_filters.value(groupId)) {
        box->setToolTip(title);
        box->setAccessibleName(title);
        if (QLabel *label = m_filterTitles.value(groupId))
            label->setText(title);
    }
}

QString DataBrowser::filterCode(const QUuid &groupId) const
{
    QComboBox *box = m_filters.value(groupId);
    // An unknown group gives an empty code.
    return box ? box->currentData().toString() : QString();
}

void DataBrowser::SetupResourceListData(const QVector<ResourceDataItem> &rows)
{
    m_model->reset(rows);
    // Set to −1 so the next end-of-list can ask again even if the new first page has the same row
    // count as the last request.
    m_lastRowCountAsked = -1;
    m_table->scrollToTop();
    updateFunctionButtons();
}

void DataBrowser::AddResourceListData(const QVector<ResourceDataItem> &rows)
{
    // m_lastRowCountAsked is left as it is. The grown row count is what lets requestMoreData ask
    // for the next page.
    m_model->append(rows);
    updateFunctionButtons();
}

void DataBrowser::AddResourceNode(const ResourceDataItem &row)
{
    // An id already listed is ignored, so an echo of a resource already shown does not duplicate
    // it.
    if (m_model->indexOf(row.id) >= 0)
        return;
    m_model->insertByDate(row);
    updateFunctionButtons();
}

void DataBrowser::DelResourceNode(const QUuid &row)
{
    m_model->remove(row);
    updateFunctionButtons();
}

void DataBrowser::RenameResourceNode(const QUuid &row, const QString &name)
{
    m_model->rename(row, name);
}

void DataBrowser::UpdateResourceState(const QUuid &row, qint32 state, qint32 progress)
{
    m_model->setState(row, state, progress);
}

void DataBrowser::UpdateResourceInkState(const QUuid &row, qint32 state, qint32 progress)
{
    m_model->setInkState(row, state, progress);
}

void DataBrowser::MoveData(const GuidVector &rows, const QUuid &target)
{
    Q_UNUSED(target)
    // The owner knows which moved rows still belong to the open folder; those it removes.
    Q_UNUSED(rows)
    updateFunctionButtons();
}

void DataBrowser::DelData(const GuidVector &rows)
{
    for (const QUuid &row : rows)
        m_model->remove(row);
    updateFunctionButtons();
}

void DataBrowser::SetFolderChooseTree(const QVector<FolderTreeNodeData> &nodes)
{
    // Passing a null root makes the chooser's nodes top-level items.
    m_chooserTree->clear();
    fillTree(m_chooserTree, nodes, &m_chooserIndex, nullptr);
    // Nothing is preselected: a move needs a deliberate choice.
    m_chooserTree->setCurrentItem(nullptr);
}

int DataBrowser::resourceCount() const
{
    return m_model->rowCount();
}

ResourceDataItem DataBrowser::resourceAt(int index) const
{
    // An index out of range gives a default-constructed item instead of reaching the model.
    return index >= 0 && index < m_model->rowCount() ? m_model->at(index) : ResourceDataItem();
}

int DataBrowser::resourceIndex(const QUuid &row) const
{
    return m_model->indexOf(row);
}

GuidVector DataBrowser::selectedResources() const
{
    GuidVector rows;
    // The ids come in the order of selectedRows, not the order of the table.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows.append(m_model->at(index.row()).id);
    return rows;
}

void DataBrowser::selectResources(const GuidVector &rows)
{
    m_table->clearSelection();
    // Ids not in the model are skipped silently.
    for (const QUuid &row : rows) {
        const int at = m_model->indexOf(row);
        if (at >= 0)
            m_table->selectionModel()->select(
                m_model->index(at, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The first id becomes the current row only if it is listed. NoUpdate moves the current index
    // without changing the selection just made.
    if (!rows.isEmpty() && m_model->indexOf(rows.first()) >= 0)
        m_table->selectionModel()->setCurrentIndex(
            m_model->index(m_model->indexOf(rows.first()), 0), QItemSelectionModel::NoUpdate);
}

void DataBrowser::updateFunctionButtons()
{
    // The m_table check keeps this from reaching a table that has not been created yet.
    const bool any = m_table && !selectedResources().isEmpty();
    for (QToolButton *button : qAsConst(m_functions))
        button->setEnabled(any);
    m_move->setEnabled(any);
    // Rename needs exactly one selected row, matching startRename.
    m_rename->setEnabled(selectedResources().size() == 1);
    m_count->setText(QStringLiteral("共 %1 项").arg(m_model->rowCount()));
}

void DataBrowser::openFolder(const QUuid &guid)
{
    QTreeWidgetItem *item = guid.isNull() ? m_treeRoot : treeItem(guid);
    if (!item)
        return;
    // setCurrentItem on the item already current emits nothing, so the signal is sent directly.
    // That way asking again still refreshes the list.
    if (m_tree->currentItem() == item) {
        emit broswerFolderOpen(guidOf(item), folderSetOf(item));
        return;
    }
    m_tree->setCurrentItem(item);
}

void DataBrowser::chooseGrade(const QString &code)
{
    const int index = m_grades->findData(code);
    // Unknown codes are ignored. Known ones emit the same signal a user choice would.
    if (index < 0)
        return;
    m_grades->setCurrentIndex(index);
    emit broswerGradeChoose(code);
}

void DataBrowser::chooseSubject(const QString &code)
{
    const int index = m_subjects->findData(code);
    if (index < 0)
        return;
    m_subjects->setCurrentIndex(index);
    emit broswerSubjectChoose(code);
}

void DataBrowser::chooseBook(const QUuid &guid)
{
    const int index = m_books->findData(guid);
    if (index < 0)
        return;
    m_books->setCurrentIndex(index);
    emit browserBookChoose(guid.toString());
}

void DataBrowser::chooseFilter(const QUuid &groupId, const QString &code)
{
    QComboBox *box = m_filters.value(groupId);
    // An unknown group and an unknown code both end up at −1, so box is dereferenced only when it
    // exists.
    const int index = box ? box->findData(code) : -1;
    if (index < 0)
        return;
    box->setCurrentIndex(index);
    emit broswerFilter(groupId.toString(), code);
}

void DataBrowser::requestMoreData()
{
    // One request per page: scrolling about at the end asks once until new rows arrive.
    if (m_lastRowCountAsked == m_model->rowCount())
        return;
    m_lastRowCountAsked = m_model->rowCount();
    emit browserNeedMoreData();
}

void DataBrowser::openMoveChooser()
{
    if (selectedResources().isEmpty()) {
        showMessage(QStringLiteral("请先选择要移动的导学案"));
        return;
    }
    m_chooser->show();
    m_chooser->raise();
    m_chooserTree->setFocus();
    // Asks the owner for the chooser tree that matches the chooser's current settings each time
    // the dialog opens.
    emit browserFolderChooseSelectChange(m_chooserType->currentData().toString(),
                                         m_chooserGrade->currentData().toString(),
                                         m_chooserSubject->currentData().toString());
}

void DataBrowser::chooseMoveTree(const QString &type,
                                 const QString &gradeCode,
                                 const QString &subjectCode)
{
    // Unknown values fall back to the first entry in each box, but the signal carries the values
    // as passed.
    m_chooserType->setCurrentIndex(qMax(0, m_chooserType->findData(type)));
    m_chooserGrade->setCurrentIndex(qMax(0, m_chooserGrade->findData(gradeCode)));
    m_chooserSubject->setCurrentIndex(qMax(0, m_chooserSubject->findData(subjectCode)));
    emit browserFolderChooseSelectChange(type, gradeCode, subjectCode);
}

void DataBrowser::confirmMove(const QUuid &target)
{
    // Reads the selection when Ok is pressed, so rows selected while the dialog was open are the
    // ones moved.
    const GuidVector rows = selectedResources();
    if (rows.isEmpty()) {
        showMessage(QStringLiteral("请先选择要移动的导学案"));
        return;
    }
    // A null target is not refused this way, even when the open folder is also null.
    if (target == m_currentFolder && !target.isNull()) {
        showMessage(QStringLiteral("导学案已在此文件夹中"));
        return;
    }
    m_chooser->hide();
    // Sends the rows, the target and the source folder. The table is left to the owner's later
    // calls.
    emit broswerDataMove(rows, target, m_currentFolder);
}

void DataBrowser::askDelete()
{
    // Snapshot of the selection. Confirming deletes these rows even if the selection changes in
    // the meantime.
    m_pendingDelete = selectedResources();
    if (m_pendingDelete.isEmpty())
        return;
    m_confirmText->setText(QStringLiteral("删除选中的 %1 个导学案？").arg(m_pendingDelete.size()));
    m_confirm->show();
    // The button is found by the object name given in buildUi, and focus moves there so Enter
    // confirms.
    m_confirm->findChild<QPushButton *>(QStringLiteral("confirmDelete"))->setFocus();
}

void DataBrowser::confirmDelete()
{
    m_confirm->hide();
    // std::exchange empties the pending list as it is read, so a second confirm deletes nothing.
    const GuidVector rows = std::exchange(m_pendingDelete, {});
    if (!rows.isEmpty())
        emit broswerDataDelete(rows, m_currentFolder);
}

void DataBrowser::startRename()
{
    const GuidVector rows = selectedResources();
    if (rows.size() != 1)
        return;
    const int at = m_model->indexOf(rows.first());
    // Opens the editor on the name column. The model's renameRequested then reaches the handler
    // set up in buildUi.
    m_table->edit(m_model->index(at, ResourceListModel::NameColumn));
}

void DataBrowser::createFolder(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        showMessage(QStringLiteral("文件夹名称不能为空"));
        return;
    }
    m_folderName->clear();
    m_folderName->hide();
    // The new folder goes under the open folder, which is null when the root "all" is selected.
    emit folderCreate(trimmed, m_currentFolder);
}

void DataBrowser::showMessage(const QString &text)
{
    // Each message uses the fixed title from kMessageTitle, decoded as UTF-8, and closes after
    // kMessageMs (5000 ms).
    QQuickMessageBox::informationMessage(QString::fromUtf8(kMessageTitle), text, kMessageMs);
}
