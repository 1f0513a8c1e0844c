#pragma once

// Names this module shares with the host and its sibling modules (a case's file names are in
// record/casefiles.h). Compared as exact, case-sensitive text: letter case and braces are part of a name.

namespace GuidanceConst {

// Module names registered with the module host.
constexpr char kGuidanceModule[] = "GuidanceInterface";
constexpr char kUserModule[] = "UserInterface";
constexpr char kInteractiveModule[] = "InteractiveModule";
constexpr char kDesktopModule[] = "DesktopInterface";
constexpr char kBookModule[] = "BookInterface";
constexpr char kQuestionStoreModule[] = "QuestionStoreInterface";
constexpr char kImageProcessModule[] = "ImageProcessInterface";

// Notifications received.
constexpr char kNotifyUserSignIn[] = "5e68244b-a7bd-4b1c-6860-88b2468cb528";
constexpr char kNotifyUserSignOut[] = "05747177-009c-9ebf-1f8a-658c9e389787";
constexpr char kNotifyUserSignOut2[] = "c4a9b251-5030-aab6-4510-c88bbc691201";
constexpr char kNotifyClassesChanged[] = "ec5ee1e5-5cac-1028-50ff-6e1fb0b44649";
constexpr char kNotifyModuleToFront[] = "ff479e6a-ee0c-5065-57d0-c994e0e2e7c4";
constexpr char kNotifyModuleToFront2[] = "b15dba84-db4c-3d08-2293-631077b674fc";
constexpr char kNotifyMinimizeAllWindow[] = "global_notify_minimize_all_window";
constexpr char kNotifyRestoreWindowStack[] = "global_notify_restore_window_stack";
constexpr char kNotifyBookQuestionsInserted[] = "49408c8c-70d9-1869-7e3f-9d0d87814aab";
constexpr char kNotifyBookPagesInserted[] = "f3c5733d-2076-26d8-a8e4-8c98e40f0143";
constexpr char kNotifyPersonalInfoChanged[] = "e6236f2b-4c75-d1b4-bde5-f89d3ad03e21";
constexpr char kNotifyBookReaderClosed[] = "81D9E4B5-7041-4CDF-8E55-F580D9C370AA";
constexpr char kNotifyCreateGuidance[] = "{940a2f7e-1370-491e-bbaf-74c2b9520923}";

// Notifications sent.
constexpr char kNotifySaveCurrentActiveWindow[] = "global_notify_save_current_active_window";
constexpr char kNotifyCloseModuleMainWindow[] = "global_notify_close_module_main_window";
constexpr char kCommandHideGlobalToolbar[] = "interactive_command_hide_global_toolbar";
constexpr char kCommandShowGlobalToolbar[] = "interactive_command_show_global_toolbar";
constexpr char kNotifyDesktopVisible[] = "48966DCB-0F45-4438-96EE-6C760F528E06";
constexpr char kNotifyRequestBookPages[] = "5d2f5f15-f3ef-1872-2535-1a47b047833a";
constexpr char kNotifyRequestBookQuestions[] = "7950a538-5839-ab31-d851-a815810a5feb";
constexpr char kGuidancePreviewRequester[] = "GuidancePreview";

// Keys of the textbook reader's closing payload.
constexpr char kBookIdKey[] = "book_id";
constexpr char kBookPageKey[] = "book_page";

// Keys of the description file read on preview.
constexpr char kKeyGuidanceType[] = "guidance_type";
constexpr char kKeyCoverImg[] = "cover_img";
constexpr char kKeyRemark[] = "remark";
constexpr char kKeyFolderGuid[] = "folderguid";
constexpr char kKeyAppendix[] = "appendix";

// Folders and the module log.
constexpr char kTeachingCaseFolder[] = "/resources/teachingcase/";
constexpr char kImageCacheFolder[] = "/image/";
constexpr char kLogFolder[] = "log";
constexpr char kGuidanceLogFolder[] = "guidance";
constexpr char kLogFileName[] = "guidance.log";
constexpr char kLogLineFormat[] = "<%1> %2";
constexpr char kLogTimeFormat[] = "yyyyMMdd hh:mm:ss.zzz";
constexpr char kLogMessageFormat[] = "%1, %2";

// Status words of a download item.
constexpr char kDownloadStatusNone[] = "none";
constexpr char kDownloadStatusPrepare[] = "prepare";
constexpr char kDownloadStatusProcessing[] = "processing";
constexpr char kDownloadStatusComplete[] = "complate";
constexpr char kDownloadStatusError[] = "error";

constexpr char kNullGuid[] = "{00000000-0000-0000-0000-000000000000}";

// Case types and publish modes.
constexpr int kGuidanceTypeRecord = 1;
constexpr int kGuidanceTypeVideo = 2;
constexpr int kPublishModeFree = 0;
constexpr int kPublishModeLevel = 1;

} // namespace GuidanceConst
