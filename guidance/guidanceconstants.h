#pragma once

#include "latin1.h"

#include <QLatin1String>

// Names this module shares with the host and its sibling modules (a case's file names are in
// casefiles.h). Each converts to QString where one is needed. Compared as exact, case-sensitive text: letter case and braces are part of a name.

namespace GuidanceConst {

// Module names registered with the module host.
constexpr QLatin1String kGuidanceModule = "GuidanceInterface"_l1;
constexpr QLatin1String kUserModule = "UserInterface"_l1;
constexpr QLatin1String kInteractiveModule = "InteractiveModule"_l1;
constexpr QLatin1String kDesktopModule = "DesktopInterface"_l1;
constexpr QLatin1String kBookModule = "BookInterface"_l1;
constexpr QLatin1String kQuestionStoreModule = "QuestionStoreInterface"_l1;
constexpr QLatin1String kImageProcessModule = "ImageProcessInterface"_l1;

// Notifications received.
constexpr QLatin1String kNotifyUserSignIn = "5e68244b-a7bd-4b1c-6860-88b2468cb528"_l1;
constexpr QLatin1String kNotifyUserSignOut = "05747177-009c-9ebf-1f8a-658c9e389787"_l1;
constexpr QLatin1String kNotifyUserSignOut2 = "c4a9b251-5030-aab6-4510-c88bbc691201"_l1;
constexpr QLatin1String kNotifyClassesChanged = "ec5ee1e5-5cac-1028-50ff-6e1fb0b44649"_l1;
constexpr QLatin1String kNotifyModuleToFront = "ff479e6a-ee0c-5065-57d0-c994e0e2e7c4"_l1;
constexpr QLatin1String kNotifyModuleToFront2 = "b15dba84-db4c-3d08-2293-631077b674fc"_l1;
constexpr QLatin1String kNotifyMinimizeAllWindow = "global_notify_minimize_all_window"_l1;
constexpr QLatin1String kNotifyRestoreWindowStack = "global_notify_restore_window_stack"_l1;
constexpr QLatin1String kNotifyBookQuestionsInserted = "49408c8c-70d9-1869-7e3f-9d0d87814aab"_l1;
constexpr QLatin1String kNotifyBookPagesInserted = "f3c5733d-2076-26d8-a8e4-8c98e40f0143"_l1;
constexpr QLatin1String kNotifyPersonalInfoChanged = "e6236f2b-4c75-d1b4-bde5-f89d3ad03e21"_l1;
constexpr QLatin1String kNotifyBookReaderClosed = "81D9E4B5-7041-4CDF-8E55-F580D9C370AA"_l1;
constexpr QLatin1String kNotifyCreateGuidance = "{940a2f7e-1370-491e-bbaf-74c2b9520923}"_l1;

// Notifications sent.
constexpr QLatin1String kNotifySaveCurrentActiveWindow = "global_notify_save_current_active_window"_l1;
constexpr QLatin1String kNotifyCloseModuleMainWindow = "global_notify_close_module_main_window"_l1;
constexpr QLatin1String kCommandHideGlobalToolbar = "interactive_command_hide_global_toolbar"_l1;
constexpr QLatin1String kCommandShowGlobalToolbar = "interactive_command_show_global_toolbar"_l1;
constexpr QLatin1String kNotifyDesktopVisible = "48966DCB-0F45-4438-96EE-6C760F528E06"_l1;
constexpr QLatin1String kNotifyRequestBookPages = "5d2f5f15-f3ef-1872-2535-1a47b047833a"_l1;
constexpr QLatin1String kNotifyRequestBookQuestions = "7950a538-5839-ab31-d851-a815810a5feb"_l1;
constexpr QLatin1String kGuidancePreviewRequester = "GuidancePreview"_l1;

// Keys of the textbook reader's closing payload.
constexpr QLatin1String kBookIdKey = "book_id"_l1;
constexpr QLatin1String kBookPageKey = "book_page"_l1;

// Keys of the description file read on preview.
constexpr QLatin1String kKeyGuidanceType = "guidance_type"_l1;
constexpr QLatin1String kKeyCoverImg = "cover_img"_l1;
constexpr QLatin1String kKeyRemark = "remark"_l1;
constexpr QLatin1String kKeyFolderGuid = "folderguid"_l1;
constexpr QLatin1String kKeyAppendix = "appendix"_l1;

// Folders and the module log.
constexpr QLatin1String kTeachingCaseFolder = "/resources/teachingcase/"_l1;
constexpr QLatin1String kImageCacheFolder = "/image/"_l1;
constexpr QLatin1String kLogFolder = "log"_l1;
constexpr QLatin1String kGuidanceLogFolder = "guidance"_l1;
constexpr QLatin1String kLogFileName = "guidance.log"_l1;
constexpr QLatin1String kLogLineFormat = "<%1> %2"_l1;
constexpr QLatin1String kLogTimeFormat = "yyyyMMdd hh:mm:ss.zzz"_l1;
constexpr QLatin1String kLogMessageFormat = "%1, %2"_l1;

// Status words of a download item.
constexpr QLatin1String kDownloadStatusNone = "none"_l1;
constexpr QLatin1String kDownloadStatusPrepare = "prepare"_l1;
constexpr QLatin1String kDownloadStatusProcessing = "processing"_l1;
constexpr QLatin1String kDownloadStatusComplete = "complate"_l1;
constexpr QLatin1String kDownloadStatusError = "error"_l1;

constexpr QLatin1String kNullGuid = "{00000000-0000-0000-0000-000000000000}"_l1;

// Case types and publish modes.
constexpr int kGuidanceTypeRecord = 1;
constexpr int kGuidanceTypeVideo = 2;
constexpr int kPublishModeFree = 0;
constexpr int kPublishModeLevel = 1;

} // namespace GuidanceConst
