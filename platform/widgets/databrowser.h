#pragma once

// A full-window browser of resources: a home title, grade, subject and textbook lists, a chapter
// or folder tree (folders can be made, renamed and removed), filter groups, a search box, a paged
// list of resource rows with their states and progress, custom function buttons, a folder
// chooser for moves, rename in place, selection and a close button.
//
// The browser decides nothing about the resources: every user action leaves as a signal and the
// owner answers with the operations below (a rename shows once the owner confirms it). The list
// is a model/view table, so thousands of rows cost one row's painting each on screen; every
// control is reachable by keyboard (Tab, arrows, Enter opens, F2 renames, Delete removes).

#include "databrowserrecords.h"

#include <QHash>
#include <QSet>
#include <QWidget>

class QComboBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ResourceListModel;

class DataBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit DataBrowser(QWidget *parent = nullptr);
    ~DataBrowser() override;

    void SetHomeInfo(const QString &title, const QString &icon);
    // Adds a function button (once per id); it acts on the selected rows and is greyed out
    // while nothing is selected.
    void ActiveUserDefineFuc(const QUuid &id,
                             const QString &disabledIcon,
                             const QString &pressedIcon,
                             const QString &normalIcon,
                             const QString &toolTip = QString());
    // Adds a text button (once per id) that is always available; it reports userDefineFunc with
    // the selection, which may be empty.
    void AddCommand(const QUuid &id, const QString &text);
    void SetupGradeList(const QVector<GradeNodeInfo> &grades, const QString &current);
    void SetupSubjectList(const QVector<SubjectNodeInfo> &subjects, const QString &current);
    // An empty list hides the textbook list.
    void SetUpBookList(const QVector<BookNodeInfo> &books, const QUuid &current);
    void SetupFolderTreeData(const QVector<FolderTreeNodeData> &nodes, const QUuid &current);
    void AddFolderNode(const QUuid &guid,
                       const QUuid &parent,
                       const QString &name,
                       const QString &text,
                       qint32 level);
    void DelFolderNode(const QUuid &guid);
    void RenameFolderNode(const QUuid &guid, const QString &name);
    // Whether the tree holds the user's own folders (which can be made, renamed and removed).
    void SetFolderEditable(bool editable);
    void
    AddFilters(const QUuid &groupId, const QString &defaultCode, const QVector<FilterItem> &items);
    // The words shown before a filter group's list.
    void SetFilterTitle(const QUuid &groupId, const QString &title);

    void SetupResourceListData(const QVector<ResourceDataItem> &rows);
    void AddResourceListData(const QVector<ResourceDataItem> &rows);
    void AddResourceNode(const ResourceDataItem &row);
    void DelResourceNode(const QUuid &row);
    void RenameResourceNode(const QUuid &row, const QString &name);
    void UpdateResourceState(const QUuid &row, qint32 state, qint32 progress);
    void UpdateResourceInkState(const QUuid &row, qint32 state, qint32 progress);
    // Rows that left the shown folder after a move, and rows removed.
    void MoveData(const GuidVector &rows, const QUuid &target);
    void DelData(const GuidVector &rows);
    void SetFolderChooseTree(const QVector<FolderTreeNodeData> &nodes);

    // What is on screen, for the owner and for tests.
    int resourceCount() const;
    ResourceDataItem resourceAt(int index) const;
    int resourceIndex(const QUuid &row) const;
    GuidVector selectedResources() const;
    void selectResources(const GuidVector &rows);
    QUuid currentFolder() const { return m_currentFolder; }
    QString filterCode(const QUuid &groupId) const;
    QString homeTitle() const;
    QTableView *resourceView() const { return m_table; }
    QTreeWidget *folderTree() const { return m_tree; }
    QDialog *folderChooser() const { return m_chooser; }
    QLineEdit *searchBox() const { return m_search; }
    QToolButton *functionButton(const QUuid &id) const { return m_functions.value(id); }
    QPushButton *commandButton(const QUuid &id) const { return m_commands.value(id); }

public slots:
    // User actions the tests and the keyboard reach without the mouse.
    void openFolder(const QUuid &guid);
    void chooseGrade(const QString &code);
    void chooseSubject(const QString &code);
    void chooseBook(const QUuid &guid);
    void chooseFilter(const QUuid &groupId, const QString &code);
    void requestMoreData();
    void openMoveChooser();
    // In the chooser: the kind of tree ("USER" or "CHAPTER") and, for chapters, grade and subject.
    void chooseMoveTree(const QString &type, const QString &gradeCode, const QString &subjectCode);
    void confirmMove(const QUuid &target);
    void askDelete();
    void confirmDelete();
    void startRename();
    void createFolder(const QString &name);

signals:
    void broswerCloseClick();
    void broswerHomeClick();
    void broswerItemOpen(QUuid row, QString name);
    void broswerFolderOpen(QUuid folder, QSet<QUuid> folderSet);
    void broswerQuery(QString text);
    void userDefineFunc(QUuid functionId, GuidVector rows);
    void broswerFilter(QString groupId, QString code);
    void folderCreate(QString name, QUuid parent);
    void broswerDataMove(GuidVector rows, QUuid target, QUuid from);
    void broswerDataDelete(GuidVector rows, QUuid folder);
    void folderRename(QUuid folder, QString name);
    void resourceRename(QUuid row, QString name, QUuid folder);
    void broswerDelFolder(QUuid folder);
    void broswerGradeChoose(QString code);
    void broswerSubjectChoose(QString code);
    void browserBookChoose(QString guid);
    void browserFolderChooseSelectChange(QString type, QString gradeCode, QString subjectCode);
    void broswerNewItem(QUuid folder);
    void browserNeedMoreData();
    void browserNeedRefresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    void buildChooser();
    void updateFunctionButtons();
    void applyScale();
    QSet<QUuid> folderSetOf(QTreeWidgetItem *item) const;
    QTreeWidgetItem *treeItem(const QUuid &guid) const;
    void fillTree(QTreeWidget *tree,
                  const QVector<FolderTreeNodeData> &nodes,
                  QHash<QUuid, QTreeWidgetItem *> *index,
                  QTreeWidgetItem *root);
    void showMessage(const QString &text);

    QToolButton *m_home = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_close = nullptr;
    QComboBox *m_grades = nullptr;
    QComboBox *m_subjects = nullptr;
    QComboBox *m_books = nullptr;
    QTreeWidget *m_tree = nullptr;
    QHash<QUuid, QTreeWidgetItem *> m_treeIndex;
    QTreeWidgetItem *m_treeRoot = nullptr;
    QPushButton *m_newFolder = nullptr;
    QPushButton *m_renameFolder = nullptr;
    QPushButton *m_deleteFolder = nullptr;
    QLineEdit *m_folderName = nullptr;
    QHBoxLayout *m_filterRow = nullptr;
    QHash<QUuid, QComboBox *> m_filters;
    QHash<QUuid, QLabel *> m_filterTitles;
    QHBoxLayout *m_functionRow = nullptr;
    QHash<QUuid, QToolButton *> m_functions;
    QHash<QUuid, QPushButton *> m_commands;
    QPushButton *m_move = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_more = nullptr;
    QLabel *m_count = nullptr;
    QFrame *m_confirm = nullptr;
    QLabel *m_confirmText = nullptr;
    QTableView *m_table = nullptr;
    ResourceListModel *m_model = nullptr;
    QDialog *m_chooser = nullptr;
    QComboBox *m_chooserType = nullptr;
    QComboBox *m_chooserGrade = nullptr;
    QComboBox *m_chooserSubject = nullptr;
    QTreeWidget *m_chooserTree = nullptr;
    QHash<QUuid, QTreeWidgetItem *> m_chooserIndex;
    QUuid m_currentFolder;
    bool m_folderEditable = false;
    bool m_filling = false;
    GuidVector m_pendingDelete;
    int m_lastRowCountAsked = -1;
};
