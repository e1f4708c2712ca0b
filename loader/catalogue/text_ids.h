#pragma once
// The numbers of the texts the program shows, by what they say. The texts
// themselves are rows of NameStringTBL.csv in each language folder; see
// data/src/TEXTS.md for where each row is shown.
namespace vrx::text_id {

// Menu captions.
inline constexpr int kMenuSetup = 2;
inline constexpr int kMenuPrintSetup = 3;
inline constexpr int kMenuExit = 4;
inline constexpr int kMenuModuleStatus = 8;
inline constexpr int kMenuTrendDefinition = 9;  // followed by the trend number
inline constexpr int kMenuUtility = 10;
inline constexpr int kMenuParameterList = 11;
inline constexpr int kMenuUpLoad = 13;
inline constexpr int kMenuDownLoad = 14;
inline constexpr int kMenuOpenFile = 15;
inline constexpr int kMenuSaveFile = 16;
inline constexpr int kMenuAbout = 18;
inline constexpr int kMenuPilcNames = 19;
inline constexpr int kMenuFavoritesOpen = 27;
inline constexpr int kMenuFavoritesSave = 28;
inline constexpr int kMenuStationNoChange = 29;
inline constexpr int kMenuCompareWith = 54;
inline constexpr int kMenuModuleData = 56;
inline constexpr int kMenuInitialData = 57;

// Buttons.
inline constexpr int kOk = 97;
inline constexpr int kCancel = 98;
inline constexpr int kYes = 132;
inline constexpr int kNo = 133;

// The communication settings dialog.
inline constexpr int kComSetCaption = 30;
inline constexpr int kComSetLineGroup = 31;
inline constexpr int kComSetCommandGroup = 32;
inline constexpr int kComSetOnlineGroup = 33;
inline constexpr int kComPortLabel = 34;
inline constexpr int kBaudRateLabel = 35;
inline constexpr int kParityLabel = 36;
inline constexpr int kDataBitsLabel = 37;
inline constexpr int kStopBitsLabel = 38;
inline constexpr int kSettingsNotSaved = 39;  // followed by a line with the file and why
inline constexpr int kParityNone = 40;        // then odd, even
inline constexpr int kOffline = 44;           // then online
inline constexpr int kCommandNormal = 47;     // then special (gateway framing)
inline constexpr int kComSetLanguageGroup = 50;
// Notes beside a COM number's device: why it is this device.
inline constexpr int kPortFromOption = 51;   // --port, for this run
inline constexpr int kPortFromSetting = 52;  // Com_device_<n> in the settings file
inline constexpr int kPortNotFound = 53;     // the system has no such port

// Messages of the link, the store and the transfers.
inline constexpr int kPortOpenFailed = 100;
inline constexpr int kFileFailed = 102;
inline constexpr int kModelMismatch = 111;
inline constexpr int kNoResponse = 114;
inline constexpr int kReadOnly = 115;
inline constexpr int kInvalidSetting = 116;  // also a failed write of the sheet's commands
inline constexpr int kBackupQuestion = 118;
inline constexpr int kBusy = 119;
inline constexpr int kScanCancelled = 120;
inline constexpr int kTransferError = 121;
inline constexpr int kDefinedStationsChanged = 124;
inline constexpr int kUploadQuestion = 126;
inline constexpr int kDownloadQuestion = 127;
inline constexpr int kCheckTheData = 128;       // the end of a paste
inline constexpr int kCannotCopyOrPaste = 129;  // nothing copied, or a value that cannot go there
inline constexpr int kSomeStationsSilent = 134;
// Model code positions 5, 6 and 7 differ: kModelPositionDiffers + 4 .. + 6
// for the bits 4..6 of the comparison.
inline constexpr int kModelPositionDiffers = 172;
inline constexpr int kModelDiffersQuestion = 179;
inline constexpr int kStationNotDefined = 192;
inline constexpr int kNoStationResponded = 193;
inline constexpr int kTransferIncomplete = 194;
inline constexpr int kRegistersRefused = 195;

// The trend definition dialog and the trend log.
inline constexpr int kTrendCaption = 65;  // followed by a blank and the trend number
inline constexpr int kTrendCycle = 66;
inline constexpr int kTrendSeconds = 67;
inline constexpr int kTrendGroupName = 68;
inline constexpr int kTrendPenNo = 69;
inline constexpr int kTrendStationNo = 70;
inline constexpr int kTrendItem = 71;
inline constexpr int kTrendMin = 72;
inline constexpr int kTrendMax = 73;
inline constexpr int kTrendStart = 74;
inline constexpr int kTrendStop = 75;
inline constexpr int kTrendDisp = 76;
inline constexpr int kTrendCsvDisp = 77;
inline constexpr int kTrendChannelNo = 78;
inline constexpr int kTrendSampledElsewhere = 106;
inline constexpr int kTrendLogStations = 107;  // then 108 items, 109 units

// The parameter sheet's context menu (the compare items are the menu's
// texts). Text 111 also tells that a pasted or undone value does not fit.
inline constexpr int kSheetAddStations = 6;
inline constexpr int kSheetRemoveStation = 7;
inline constexpr int kRelatedParameters = 55;
inline constexpr int kSheetEdit = 185;
inline constexpr int kSheetCopy = 186;
inline constexpr int kSheetPaste = 187;
inline constexpr int kSheetInsert = 188;
inline constexpr int kSheetUndo = 189;

// The exit dialog.
inline constexpr int kExitCaption = 130;
inline constexpr int kExitQuestion = 131;

// The station selection dialog.
inline constexpr int kStationDefinition = 145;
inline constexpr int kGroupControl = 146;
inline constexpr int kGroupEvent = 147;
inline constexpr int kStationNumberHeading = 148;
inline constexpr int kSelectHeading = 150;

// The station definition, the model code builder and the code displays.
inline constexpr int kNoStationAdded = 58;
inline constexpr int kPilcNamesCaption = 61;
inline constexpr int kPilcConfirm = 96;
inline constexpr int kPilcClear = 99;
inline constexpr int kRemoveStationQuestion = 144;  // followed by a line "St.nn"
inline constexpr int kPilcNameHeading = 149;
inline constexpr int kPilcSettingCaption = 152;
inline constexpr int kCreateButton = 153;
inline constexpr int kCopySourceHeading = 154;

// The start-up: the module classification dialog and its entries.
inline constexpr int kClassificationCaption = 166;
inline constexpr int kClassControllerSystem = 167;
inline constexpr int kClassCom = 168;
inline constexpr int kClassProfCom = 173;
inline constexpr int kClassEthCom = 190;

// The start-up mode dialog.
inline constexpr int kStartupModeCaption = 20;
inline constexpr int kStartInitialValues = 21;
inline constexpr int kStartFromFile = 22;
inline constexpr int kStartFromModules = 23;
inline constexpr int kConnectionSpecification = 24;
inline constexpr int kStartupModeGroup = 26;

// The station tree and the favorites. Text 111 also refuses a favorites file
// of another classification.
inline constexpr int kTreeRoot = 122;
inline constexpr int kFavoritesFull = 125;
inline constexpr int kTreeFavoritesItem = 156;  // context menu: add to / remove from favorites
inline constexpr int kTreeHideItem = 157;       // context menu: hide / show in the sheet
// Folder and group texts of the favorites' blocks; a folder of the first
// block tells the classification of a favorites file.
inline constexpr int kFavoritesControlFolder = 158;
inline constexpr int kFavoritesEventFolder = 159;
inline constexpr int kFavoritesAnalogFolder = 160;
inline constexpr int kFavoritesControlGroup = 161;
inline constexpr int kFavoritesEventGroup = 162;
inline constexpr int kFavoritesAnalogGroup = 163;
inline constexpr int kFavoritesComFolder = 164;
inline constexpr int kFavoritesComGroup = 165;  // also the EthCom group
inline constexpr int kFavoritesAnalogInputFolder = 169;
inline constexpr int kFavoritesAnalogOutputFolder = 170;
inline constexpr int kFavoritesAnalogInputGroup = 171;
inline constexpr int kFavoritesAnalogOutputGroup = 172;
inline constexpr int kFavoritesProfComFolder = 174;
inline constexpr int kFavoritesProfComGroup = 175;
inline constexpr int kFavoritesEthComFolder = 191;

// The utility dialog: channel and station copy, and the station move.
inline constexpr int kUtilityCaption = 80;
inline constexpr int kChannelCopyTab = 81;
inline constexpr int kChannelCopyFrom = 82;
inline constexpr int kChannelCopyTo = 83;
inline constexpr int kCopyRangeArrow = 84;
inline constexpr int kStationCopyControlTab = 85;
inline constexpr int kStationCopyEventTab = 86;
inline constexpr int kStationCopyFrom = 87;
inline constexpr int kStationCopyTo = 88;
inline constexpr int kStationCopyQuestion = 103;
inline constexpr int kChannelCopyQuestion = 104;
inline constexpr int kMoveStationQuestion = 184;  // followed by a line "St. 3 -> St. 9"

// The parameter list dialog.
inline constexpr int kParameterListCaption = 90;
inline constexpr int kParameterListKind = 91;
inline constexpr int kParameterListComment = 92;
inline constexpr int kParameterListPrint = 93;
inline constexpr int kParameterListCsv = 94;

// The module status screen and the related parameter screen.
inline constexpr int kModuleStatusCaption = 60;
inline constexpr int kManualButton = 198;  // the related screen's "Manual"

}  // namespace vrx::text_id
