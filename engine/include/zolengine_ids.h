// zolengine_ids.h - the numbers of the checking engine's C interface: handle kinds, identifiers, their values and
// flag bits, with one name each for the engine and every caller.
//
// Plain C constants, so the engine, the editor's binding and the Qt-free script library can all include it. An
// identifier names a value of a handle (configuration, job, result) or of the engine itself; the export that
// reads or writes it is named in each group. Bits whose meaning the engine keeps to itself are named after what
// the editor uses them for. zolengine_abi.h describes what each export answers.
#pragma once

// Handle kinds made by ZOLGetNewHandle.
#define ZOLENGINE_KIND_EDITOR_CONFIGURATION 1
#define ZOLENGINE_KIND_JOB 2
#define ZOLENGINE_KIND_BATCH_CONFIGURATION 33

// ZOLFreeHandle(0, ZOLENGINE_FREE_ALL) frees every handle of every kind.
#define ZOLENGINE_FREE_ALL 1

// Configuration options: flag words (ZOLGetFlag, ZOLSetFlag), named by the registry value that keeps them.
#define ZOLENGINE_OPTION_CLASSIC_OPTIONS 1001
#define ZOLENGINE_OPTION_DROP_WINDOW_OPTIONS 1003
#define ZOLENGINE_OPTION_NETWORK_OPTIONS 1004
#define ZOLENGINE_OPTION_LOG_OPTIONS 1006
#define ZOLENGINE_OPTION_PROGRAM_FLAGS 1007 // numbered flags: the mask is a flag number from 1
#define ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS 1021
#define ZOLENGINE_OPTION_CSS_CHECKING 1022
#define ZOLENGINE_OPTION_HTML_CHECKER_MESSAGES 1029
#define ZOLENGINE_OPTION_NSGMLS_MESSAGES 1030
#define ZOLENGINE_OPTION_PHP_MESSAGES 1031
#define ZOLENGINE_OPTION_JAVASCRIPT_LINT_OPTIONS 1032
#define ZOLENGINE_OPTION_LINK_CHECK_OPTIONS 1033
#define ZOLENGINE_OPTION_SPELLING_OPTIONS 1035
#define ZOLENGINE_OPTION_JSLINT_MESSAGES 1037
#define ZOLENGINE_OPTION_SCRIPT_PERMISSIONS 1039 // the whole word: user functions may be destructive
#define ZOLENGINE_OPTION_BATCH_OPTIONS 1041
#define ZOLENGINE_OPTION_JSHINT_MESSAGES 1042

// Bits of those flag words.
#define ZOLENGINE_CLASSIC_OPEN_IN_EDITOR 0x8000000 // 1001: the browser's View Source opens the editor
#define ZOLENGINE_DROP_NO_PAUSE 0x1           // 1003: dropped files follow one another without a pause
#define ZOLENGINE_CHECKER_ON 0x1              // 1022, 1029-1031, 1037, 1042: the checker or its messages
#define ZOLENGINE_ACCESSIBILITY_ON 0x100000   // 1021: accessibility checks
#define ZOLENGINE_JAVASCRIPT_LINT_ON 0x10000  // 1032: JavaScript messages
#define ZOLENGINE_LOG_CHECKS 0x8              // 1006: one line per check in the log file (7008)
#define ZOLENGINE_SPELLING_REPEATED_WORDS 0x20 // 1035: the spell check also looks for repeated words
#define ZOLENGINE_LINK_CHECK_LOCAL_LINKS 0x20 // 1033: the editor's link check covers local links too
#define ZOLENGINE_BATCH_LINK_ROUND_STARTED 0x1 // 1041: a link-check round ran under this configuration since the
                                               // batch last cleared the bit
#define ZOLENGINE_BATCH_NO_MEDIA_TYPE_CHECK 0x2 // 1041: link-check rounds skip the served media type's check

// Configuration options: integers (ZOLGetIntegerEZ, ZOLSetInteger).
#define ZOLENGINE_OPTION_PROXY_OPTIONS 4003
#define ZOLENGINE_OPTION_BATCH_FOLLOWS_LINK_CHECKER 4004
#define ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT 4005 // read-only
#define ZOLENGINE_OPTION_HAS_LINK_CHECK_TYPE 4006   // read-only: 1 when a link-check-only type exists
#define ZOLENGINE_OPTION_MESSAGE_IDS_USABLE 4008    // read-only
#define ZOLENGINE_OPTION_EDITOR_LINK_CHECK_ROUND 4016
#define ZOLENGINE_OPTION_LINK_TIME_FAST 4017   // ms
#define ZOLENGINE_OPTION_LINK_TIME_NORMAL 4018 // ms
#define ZOLENGINE_OPTION_CONVERT_LINE_BREAK 4040 // the line break tool kind 5 writes: a ZOLENGINE_LINE_BREAK_*
#define ZOLENGINE_OPTION_LINK_THREADS 4050         // link-check worker threads, 1-128 (default 4)
#define ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT 4051 // ms a link's connection may take
#define ZOLENGINE_OPTION_LINK_STALL_TIMEOUT 4052   // ms a link's transfer may go without a byte
#define ZOLENGINE_OPTION_LINK_TIME_LIMIT 4053      // ms the whole check of one link may take, every request included

// Bits of ZOLENGINE_OPTION_NETWORK_OPTIONS.
#define ZOLENGINE_NETWORK_OFFLINE 0x20000 // offline: no link is requested

// Bits of ZOLENGINE_OPTION_PROXY_OPTIONS.
#define ZOLENGINE_PROXY_FROM_CONFIGURATION 0x1 // the proxy of 7002-7007
#define ZOLENGINE_PROXY_FROM_SYSTEM 0x4

// Configuration options: texts (ZOLGetStringW, ZOLSetStringW).
#define ZOLENGINE_OPTION_CONFIGURATION_FILE 7000 // read-only: file of the loaded configuration
#define ZOLENGINE_OPTION_CONFIGURATION_NAME 7001 // read-only
#define ZOLENGINE_OPTION_PROXY_HOST 7002
#define ZOLENGINE_OPTION_PROXY_PORT 7003
#define ZOLENGINE_OPTION_PROXY_USER 7006
#define ZOLENGINE_OPTION_PROXY_PASSWORD 7007
#define ZOLENGINE_OPTION_LOG_FILE 7008
#define ZOLENGINE_OPTION_TIME_PICTURE 7013
#define ZOLENGINE_OPTION_DATE_PICTURE 7014
#define ZOLENGINE_OPTION_LINK_CHECKER_CONFIG_FILE 7073
#define ZOLENGINE_OPTION_TIDY_PROFILES_FILE 7080
#define ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE 7090
#define ZOLENGINE_OPTION_CLIENT_NAME 7091 // selects where the options are stored
#define ZOLENGINE_OPTION_TIDY_PROFILE 7092
#define ZOLENGINE_OPTION_IMPORT_OPTIONS_FILE 7114 // setting it imports the file at once
#define ZOLENGINE_OPTION_OPTIONS_FILE 7115        // the file that ZOLENGINE_OPERATION_LOAD loads
#define ZOLENGINE_OPTION_OPTIONS_FILE_ERROR 7116  // read-only: why the last settings file failed or what it skipped
// Path mapping rules: local folder => address pairs, tab-separated (see engine/pathmapping.h). The rules of the
// editor configuration also answer the handle-less 24006 and 24010.
#define ZOLENGINE_OPTION_PATH_MAPPING_RULES 7130
#define ZOLENGINE_OPTION_TIDY_PROFILES_PROBLEMS 7117 // read-only: what the profile file 7080 had refused, by line

// Configuration lists and keyed values: text lists (ZOLGetString2W), per message ID (ZOLGetInteger2EZ,
// ZOLSetInteger2), per message text (ZOLGetInteger4EZW, ZOLSetInteger4W).
#define ZOLENGINE_OPTION_VALIDATION_TYPE_NAMES 11000
#define ZOLENGINE_OPTION_PROGRAM_FLAG_DESCRIPTIONS 11004 // by program flag number (1 and up)
#define ZOLENGINE_OPTION_TIDY_PROFILE_NAMES 11002 // from 0, in the order of the profile file
#define ZOLENGINE_OPTION_TIDY_PROFILE_HINTS 11003 // the one-line hint of each profile; empty when it has none
#define ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE 13000 // a message type, or ZOLENGINE_NO_TYPE_OVERRIDE
#define ZOLENGINE_OPTION_MESSAGE_ID_ENABLED 13001
#define ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED 21004
#define ZOLENGINE_NO_TYPE_OVERRIDE 5

// The editor's knowledge tables by name (ZOLGetInteger4EZW on a configuration; names ignore case; read-only).
#define ZOLENGINE_TABLE_END_TAG_ALLOWED 21003 // 0 for an element that takes no end tag, else 1
#define ZOLENGINE_TABLE_CSS_PROPERTY 21006    // 1 for a CSS property, else 0
#define ZOLENGINE_TABLE_ELEMENT 21007         // 1 for an HTML element, else 0
#define ZOLENGINE_TABLE_OTHER_COLON_NAME 21008 // 1 for another name written before ":" (an at-rule descriptor)
#define ZOLENGINE_TABLE_FUNCTION 21010        // 1 for a JavaScript or DOM function, else 0

// Operations of ZOLHTMLConfiguration.
#define ZOLENGINE_OPERATION_LOAD 1
#define ZOLENGINE_OPERATION_SAVE_AS 0x10   // writes an options file chosen in a file dialog
#define ZOLENGINE_OPERATION_SAVE 0x20      // writes the configuration's file (7000), else as save as
#define ZOLENGINE_OPERATION_CLEAN 0x40     // leaves the options file: the options stay, no file is named
#define ZOLENGINE_OPERATION_LOAD_FILE 0x80 // loads an options file chosen in a file dialog
#define ZOLENGINE_OPERATION_MAY_CLOSE 256 // answers 1 when the editor must not close
#define ZOLENGINE_OPERATION_RESET 0x40004
#define ZOLENGINE_OPERATION_EXPORT_PROGRAM_FLAGS 0x8000
#define ZOLENGINE_OPERATION_IMPORT_PROGRAM_FLAGS 0x10000
#define ZOLENGINE_OPERATION_RELOAD_MESSAGE_IDS 0x100000 // the message-ID configuration file (7090)
#define ZOLENGINE_OPERATION_RELOAD_TIDY_PROFILES 0x200000 // reads the profile file 7080 again

// Job values: flag words (ZOLSetFlag), integers (ZOLSetInteger) and texts (ZOLSetStringW, ZOLGetStringW).
#define ZOLENGINE_JOB_FLAGS 2000
#define ZOLENGINE_JOB_FLAGS2 2002
#define ZOLENGINE_JOB_BOM_FLAGS 2003 // the byte-order mark of lines handed over: ZOLENGINE_BOM_* bits
#define ZOLENGINE_JOB_INPUT_MODE 5000
#define ZOLENGINE_JOB_KIND 5001
#define ZOLENGINE_JOB_FRESH_INPUT 5003 // setting it, whatever the value, drops the lines given so far
#define ZOLENGINE_JOB_VALIDATION_TYPE 5004
#define ZOLENGINE_JOB_CODE_PAGE 5008 // ZOLENGINE_AUTOMATIC_CODE_PAGE: detect it
#define ZOLENGINE_JOB_COMPACT 5009 // set after the run: the job keeps only its source lines (10000)
#define ZOLENGINE_JOB_LINE_BREAK 5011
#define ZOLENGINE_JOB_BOM_KIND 5013 // the byte-order mark the engine found: one ZOLENGINE_BOM_* value
#define ZOLENGINE_JOB_DOCUMENT_NAME 8000
#define ZOLENGINE_JOB_APPEND_LINE 8002 // each text set is one more line of the document
#define ZOLENGINE_JOB_DOCUMENT_ADDRESS 8004
#define ZOLENGINE_JOB_RESPONSE_CHARSET 8006
#define ZOLENGINE_JOB_ERROR_TEXT 8007 // why the last run failed
#define ZOLENGINE_JOB_RESPONSE_CONTENT_TYPE 8008
#define ZOLENGINE_JOB_APPEND_HEADER_LINE 8009
#define ZOLENGINE_JOB_SOURCE_LINES 10000 // ZOLGetString2W: the lines the job holds

// Bits of ZOLENGINE_JOB_FLAGS.
#define ZOLENGINE_JOBFLAG_NOT_FOR_EDITOR 0x2      // file mode and batch runs: no editor tab shows the result
#define ZOLENGINE_JOBFLAG_READ_NAMED_FILE 0x10    // the engine reads the file named by 8000
#define ZOLENGINE_JOBFLAG_TOOL_INPUT_FILE 0x800   // the file is the editor's tool input file
#define ZOLENGINE_JOBFLAG_LINES_GIVEN 0x2000      // the editor's text was handed over as lines
#define ZOLENGINE_JOBFLAG_GATHER_DOCUMENT_DATA 0x4000 // links and outline wanted
#define ZOLENGINE_JOBFLAG_EDITOR_DOCUMENT 0x8000  // the document is open in the editor
#define ZOLENGINE_JOBFLAG_BATCH_RUN 0x10000       // set by the batch engine, link-check runs included; the
                                                  // engine shows no window of its own during the run
#define ZOLENGINE_JOBFLAG_SINGLE_CHECK 0x40000    // cleared when documents are checked in a series
#define ZOLENGINE_JOBFLAG_BATCH_LINK_CHECK 0x80000 // chosen by the batch engine for its link-check runs
#define ZOLENGINE_JOBFLAG_BEGINNER_MODE 0x100000  // the editor's beginner mode is on
#define ZOLENGINE_JOBFLAG_UNICODE_CODE_PAGE 0x800000 // the document's code page is a Unicode one
#define ZOLENGINE_JOBFLAG_MANY_DOCUMENTS 0x40000000  // one of many documents checked in a row

// Bits of ZOLENGINE_JOB_FLAGS2.
#define ZOLENGINE_JOBFLAG2_RESULTS_SHOWN 0x20 // the editor shows the check's messages at once
#define ZOLENGINE_JOBFLAG2_LINK_POSITIONS 0x40 // the batch's link report has its Line:Char column; every run
                                             // gives link positions
#define ZOLENGINE_JOBFLAG2_COMBINE_SIMILAR 0x80 // repeats of a message become one, counted in 15018

// Values of ZOLENGINE_JOB_INPUT_MODE.
#define ZOLENGINE_INPUT_FILE 1  // the engine reads the file named by 8000
#define ZOLENGINE_INPUT_LINES 2 // the lines come through 8002

// Values of ZOLENGINE_JOB_CODE_PAGE and of the result's ZOLENGINE_RESULT_CODE_PAGE.
#define ZOLENGINE_AUTOMATIC_CODE_PAGE (-1)

// Values of ZOLENGINE_JOB_LINE_BREAK: the line break the job's text is saved with.
#define ZOLENGINE_LINE_BREAK_CR 1
#define ZOLENGINE_LINE_BREAK_LF 2
#define ZOLENGINE_LINE_BREAK_CRLF 3

// Byte-order-mark kinds: bits of ZOLENGINE_JOB_BOM_FLAGS and values of ZOLENGINE_JOB_BOM_KIND.
#define ZOLENGINE_BOM_UTF8 1
#define ZOLENGINE_BOM_UTF16BE 2
#define ZOLENGINE_BOM_UTF16LE 4
#define ZOLENGINE_BOM_NONE 8

// Job kinds, values of ZOLENGINE_JOB_KIND: the processing tools (ZOLGetString6W 27002 names them) and the checks.
#define ZOLENGINE_JOBKIND_LOWER_CASE 1
#define ZOLENGINE_JOBKIND_UPPER_CASE 2
#define ZOLENGINE_JOBKIND_EXTRACT_TEXT 3
#define ZOLENGINE_JOBKIND_TEMPLATE 4
#define ZOLENGINE_JOBKIND_CONVERT 5 // the line breaks
#define ZOLENGINE_JOBKIND_CHECK_HTML 6
#define ZOLENGINE_JOBKIND_LINK_CHECK 7
#define ZOLENGINE_JOBKIND_EXTRACT_LINKS 8
#define ZOLENGINE_JOBKIND_SPELLING 9
#define ZOLENGINE_JOBKIND_CHECK_CSS 10
#define ZOLENGINE_JOBKIND_QUOTE 11
#define ZOLENGINE_JOBKIND_TIDY 12
#define ZOLENGINE_JOBKIND_TIDY_QUIETLY 13 // without the tidy dialog
#define ZOLENGINE_JOBKIND_CHECK_JAVASCRIPT 14
#define ZOLENGINE_JOBKIND_MAP_PATHS 16
#define ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT 20

// Mode bits of ZOLRunJob for a link-check job (any other job runs with mode 0), named after the options of the
// editor's link-check start that choose them.
#define ZOLENGINE_LINKRUN_DEFAULT 0x1 // on unless the caller asks it off
#define ZOLENGINE_LINKRUN_FULL 0x2
#define ZOLENGINE_LINKRUN_EXTRA 0x4

// Result flag words (ZOLGetFlag) and their bits.
#define ZOLENGINE_RESULT_TOOL_FLAGS 3000
#define ZOLENGINE_RESULT_RUN_FLAGS 3001
#define ZOLENGINE_RESULT_DOCUMENT_FLAGS 3002 // the whole word is kept by the document
#define ZOLENGINE_TOOL_NO_TEXT 0x1           // 3000: no replacement text
#define ZOLENGINE_TOOL_UNCHANGED 0x10        // 3000: the tool changed nothing
#define ZOLENGINE_RUN_TOOL_FAILED 0x2        // 3001: the tool failed; its text is to be dropped
#define ZOLENGINE_DOCUMENT_PHP_TIP 0x20      // 3002: the PHP checker's tip applies
#define ZOLENGINE_DOCUMENT_NOT_GATHERED 0x40 // 3002: refused unchecked: no links or outline were gathered

// Result integers (ZOLGetIntegerEZ, ZOLSetInteger): counts, requests, the result text's encoding.
#define ZOLENGINE_RESULT_ERRORS 6000
#define ZOLENGINE_RESULT_WARNINGS 6001
#define ZOLENGINE_RESULT_TEXT_LINE_COUNT 6002
#define ZOLENGINE_RESULT_MESSAGES 6003
#define ZOLENGINE_RESULT_STRUCTURE_LINE_COUNT 6004
#define ZOLENGINE_RESULT_WANT_TAG_COUNTS 6005 // written by the caller before it reads the tag rows
#define ZOLENGINE_RESULT_TAG_ROWS 6006
#define ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES 6007 // messages of type ZOLENGINE_MESSAGE_MESSAGE
#define ZOLENGINE_RESULT_COMMENTS 6008
#define ZOLENGINE_RESULT_MISSPELLINGS 6009
#define ZOLENGINE_RESULT_REPEATED_WORDS 6020
#define ZOLENGINE_RESULT_COMPACT 6021 // written by the caller: the result may give up memory it keeps
#define ZOLENGINE_RESULT_EVERY_MESSAGE 6022 // written by the caller: repeats folded by the job listed again
#define ZOLENGINE_RESULT_CODE_PAGE 6023 // the result text's; ZOLENGINE_AUTOMATIC_CODE_PAGE: the document's
#define ZOLENGINE_RESULT_HAS_BOM 6024

// Result texts (ZOLGetStringW, ZOLSetStringW; ZOLGetString8W for the absolute address of a link text).
#define ZOLENGINE_RESULT_BASE_ADDRESS 9004
#define ZOLENGINE_RESULT_NOTE 9005 // read-only: shown under the messages whose 15013 has ZOLENGINE_CODE_NOTE
#define ZOLENGINE_RESULT_WHY_NO_ABSOLUTE_ADDRESS 9006
#define ZOLENGINE_RESULT_ABSOLUTE_ADDRESS 42001

// Result text lists (ZOLGetString2W): by line, row or 1-based message number.
#define ZOLENGINE_RESULT_TEXT_LINES 12000
#define ZOLENGINE_RESULT_MESSAGE_TEXT 12001
#define ZOLENGINE_RESULT_STRUCTURE_TEXT 12002
#define ZOLENGINE_RESULT_TAG_NAME 12003
#define ZOLENGINE_RESULT_CATEGORY 12004
#define ZOLENGINE_RESULT_XML_LINES 12005
#define ZOLENGINE_RESULT_MATCH_TEXT 12006
#define ZOLENGINE_RESULT_CSV_LINES 12007

// Result integers by index (ZOLGetInteger2EZ, ZOLSetInteger2): per message, per tag row, per structure line.
#define ZOLENGINE_RESULT_MESSAGE_TYPE 15000
#define ZOLENGINE_RESULT_MESSAGE_LINE 15001
#define ZOLENGINE_RESULT_MESSAGE_CHARACTER 15002
#define ZOLENGINE_RESULT_MESSAGE_SPAN 15003
#define ZOLENGINE_RESULT_PROGRAM_FLAG 15005
#define ZOLENGINE_RESULT_START_TAGS 15006
#define ZOLENGINE_RESULT_END_TAGS 15007
#define ZOLENGINE_RESULT_ARRAY_LENGTH 15008 // by named-array id
#define ZOLENGINE_RESULT_TAG_USES 15009
#define ZOLENGINE_RESULT_STRUCTURE_LINE 15010
#define ZOLENGINE_RESULT_STRUCTURE_CHARACTER 15011
#define ZOLENGINE_RESULT_MESSAGE_GROUP 15013
#define ZOLENGINE_RESULT_SECOND_PROGRAM_FLAG 15014
#define ZOLENGINE_RESULT_MESSAGE_ID 15015
#define ZOLENGINE_RESULT_QUOTE_COUNT 15016
#define ZOLENGINE_RESULT_MAY_DISABLE 15017
#define ZOLENGINE_RESULT_COMBINED 15018

// Result named arrays: the id of a name (ZOLGetInteger4EZW), then its elements (ZOLGetString4W, ZOLGetInteger7EZ).
#define ZOLENGINE_RESULT_ARRAY_TEXT 20000
#define ZOLENGINE_RESULT_ARRAY_BY_NAME 23000
#define ZOLENGINE_RESULT_ARRAY_INTEGER 45000

// Message types (ZOLENGINE_RESULT_MESSAGE_TYPE), named by ZOLGetString6W 27000.
#define ZOLENGINE_MESSAGE_ERROR 1
#define ZOLENGINE_MESSAGE_WARNING 2
#define ZOLENGINE_MESSAGE_COMMENT 3
#define ZOLENGINE_MESSAGE_MESSAGE 4

// Group bits of a message (ZOLENGINE_RESULT_MESSAGE_GROUP): the result tabs it goes to.
#define ZOLENGINE_GROUP_STYLE 0x1
#define ZOLENGINE_GROUP_ACCESSIBILITY 0x2
#define ZOLENGINE_CODE_NOTE 0x40 // the note 9005 belongs under the message

// Bits of a link's flags (the result array "links_flags").
#define ZOLENGINE_LINK_LOCAL 0x1
#define ZOLENGINE_LINK_KEEP_REFERENCES 0x20 // character references in the link text are meant as written
#define ZOLENGINE_LINK_SCRIPT 0x40
#define ZOLENGINE_LINK_STYLE_SHEET 0x80
#define ZOLENGINE_LINK_NO_ABSOLUTE_ADDRESS 0x100
#define ZOLENGINE_LINK_IMAGE 0x200
#define ZOLENGINE_LINK_AUDIO 0x800
#define ZOLENGINE_LINK_VIDEO 0x1000

// Link statuses: "links_statusint_loc" of a local link, ZOLGetInteger5W 25003 of a checked one.
#define ZOLENGINE_LINK_NOT_CHECKED 1
#define ZOLENGINE_LINK_GOOD 2
#define ZOLENGINE_LINK_BAD 3
#define ZOLENGINE_LINK_WARNING 4 // it works, but needs a look (a permanent redirect: 24001 says where to)

// Engine integers (ZOLGetInteger3EZ, ZOLSetInteger3).
#define ZOLENGINE_VERSION 16000 // read-only: the version x 10000
#define ZOLENGINE_LINKS_TO_CHECK 16001
#define ZOLENGINE_LINK_CHECK_THREADS 16002
#define ZOLENGINE_TLS_USABLE 16003 // read-only: 1 when https can be requested, as 16011
#define ZOLENGINE_APPLICATION_WINDOW 16008 // the one value as wide as a pointer
#define ZOLENGINE_HTTPS_AVAILABLE 16011
#define ZOLENGINE_LINKS_CHECKED 16012
#define ZOLENGINE_LINKS_CHECKED_SINCE_MARK 16031 // links checked since it was last set to 0
#define ZOLENGINE_WITHDRAW_LINKS 16032 // set to a requester: its submissions still waiting are taken back
#define ZOLENGINE_UPDATE_QUESTION 16017
#define ZOLENGINE_EDITOR_IDENTIFICATION 16025
#define ZOLENGINE_LAST_REMINDER_DAY 16027
#define ZOLENGINE_VALIDATE_ALL_ENDED 16006 // set 1: a Validate All or a batch main phase ended
#define ZOLENGINE_HELP_COOKIE 16010 // read-only: always 0 (no help system to release)
#define ZOLENGINE_QUICK_CHECK_DONE 16026 // set 1 after the quick update check, before 16027 is read
#define ZOLENGINE_UPDATE_DECLINED 16           // 16017: the user declined the update question
#define ZOLENGINE_EDITOR_IDENTIFICATION_VALUE 0x5A4F4C45 // 16025: "ZOLE" names this editor to the engine

// Engine texts (ZOLGetString3W, ZOLSetString3W).
#define ZOLENGINE_VERSION_TEXT 17000 // read-only
#define ZOLENGINE_EDITOR_VERSION_TEXT 17006
#define ZOLENGINE_SUBMIT_LINK 17009 // a link to check; answers its link id
#define ZOLENGINE_SUBMIT_REQUESTED_LINK 17011 // ZOLSetString7W, index the requester: as 17009; answers the link id
#define ZOLENGINE_HTML5_TEMPLATE_TIP 17013 // read-only

// Engine flag word (ZOLGetFlag2, ZOLSetFlag2) and its bits.
#define ZOLENGINE_FLAGS 26000
#define ZOLENGINE_FLAG_STOP_LINK_CHECKING 0x1
#define ZOLENGINE_FLAG_EDITOR_STARTED 0x8
#define ZOLENGINE_FLAG_FORCE_SHUTDOWN 0x40
#define ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED 0x200

// Link results by address: texts (ZOLGetString5W) and integers (ZOLGetInteger5W, ZOLGetInteger5EZW).
#define ZOLENGINE_LINK_STATUS_TEXT 24000
#define ZOLENGINE_LINK_CHECK_INFO 24001
#define ZOLENGINE_LINK_CONTENT_TYPE 24004

// Path mapping and one-line descriptions by text (ZOLGetString5W).
#define ZOLENGINE_MAPPED_ADDRESS 24006       // the address a local path maps to; the path itself without a rule
#define ZOLENGINE_CSS_PROPERTY_HELP 24008    // a name written before ":"
#define ZOLENGINE_ELEMENT_HELP 24009
#define ZOLENGINE_MAPPING_ROOT 24010         // the mapped folder a local location lies in, with a final "/"; null
#define ZOLENGINE_FUNCTION_HELP 24011
#define ZOLENGINE_LINK_STATUS 25003 // a ZOLENGINE_LINK_* status
#define ZOLENGINE_LINK_BYTES 25007
#define ZOLENGINE_LINK_RESPONSE_TIME 25017

// Tests of a text (ZOLGetInteger5W, ZOLGetInteger5EZW): 1 when the media type in it is of the class, else 0.
#define ZOLENGINE_IS_JAVASCRIPT_TYPE 25009
#define ZOLENGINE_TEXT_TEST 25012 // 1 when the text is a known element name (ignoring case), else 0
#define ZOLENGINE_IS_BINARY_TYPE 25013 // media the editor cannot open as text
#define ZOLENGINE_IS_IMAGE_TYPE 25014
#define ZOLENGINE_IS_AUDIO_TYPE 25015
#define ZOLENGINE_IS_VIDEO_TYPE 25016
#define ZOLENGINE_IS_JSON_TYPE 25018

// Names by number (ZOLGetString6W).
#define ZOLENGINE_MESSAGE_TYPE_NAMES 27000
#define ZOLENGINE_TOOL_NAMES 27002
#define ZOLENGINE_MESSAGE_CODE_PREFIXES 27003 // by the message code 15013; empty when the code has none

// Per link id: texts (ZOLSetString7W) and a flag word (ZOLSetFlag6).
#define ZOLENGINE_LINK_USER_NAME 28000
#define ZOLENGINE_LINK_PASSWORD 28001
#define ZOLENGINE_LINK_USER_AGENT 28002
#define ZOLENGINE_LINK_ACCEPT_LANGUAGE 28003
#define ZOLENGINE_LINK_TYPE_TEXT 28004
#define ZOLENGINE_LINK_FLAGS 39000
#define ZOLENGINE_LINKFLAG_CLEARED_ON_SUBMIT 0x800 // 39000: the editor clears it when it submits the link

// Callbacks (ZOLSetPointer).
#define ZOLENGINE_SPELL_CALLBACK 30002
#define ZOLENGINE_DICTIONARY_NAMES_CALLBACK 30003
#define ZOLENGINE_WINDOW_MESSAGE_CALLBACK 30004 // ZOLWindowMessageCallback: progress notices to a window id

// Requests of the spell callback (ZOLSpellCallback); ZOLENGINE_SPELL_START_PARSING may carry
// ZOLENGINE_SPELL_COUNT_WHILE_PARSING.
#define ZOLENGINE_SPELL_WORD_ACCEPTABLE 1
#define ZOLENGINE_SPELL_SETUP_DIALOG 2
#define ZOLENGINE_SPELL_IGNORE_AFTER_CHECK 4
#define ZOLENGINE_SPELL_START_PARSING 8
#define ZOLENGINE_SPELL_FREE_PARSER 16
#define ZOLENGINE_SPELL_NEXT_WORD 32 // answers a pointer to the word
#define ZOLENGINE_SPELL_COUNT_WHILE_PARSING 64
#define ZOLENGINE_SPELL_NON_LETTER_COUNT 128
#define ZOLENGINE_SPELL_PREVIOUS_JOINER_COUNT 256
#define ZOLENGINE_SPELL_CLEAR_DICTIONARIES 512
#define ZOLENGINE_SPELL_COUNT_DICTIONARIES 1024
#define ZOLENGINE_SPELL_ADD_DICTIONARY 2048
#define ZOLENGINE_SPELL_REMOVE_DICTIONARY 4096
#define ZOLENGINE_SPELL_HAS_DICTIONARY 8192

// Selector of the dictionary-names callback (ZOLDictionaryNamesCallback).
#define ZOLENGINE_DICTIONARY_NAME 1

// The engine's windows: ZOLSpellCheckW, ZOLDisplayMessage, ZOLDisplayHelp and ZOLDisplayHelpW.
#define ZOLENGINE_SPELLING_OPTIONS 31000
#define ZOLENGINE_SPELLING_BUSY -2 // ZOLSpellCheckW's answer while a spell check holds the spelling callback
#define ZOLENGINE_MESSAGE_QUICK_HELP 34000
#define ZOLENGINE_ABOUT_BOX 34001 // argument 1: answers 1 when the user asked for an update check
#define ZOLENGINE_CONFIRM_TIDY 34003
#define ZOLENGINE_EXPLAIN_PROGRAM_FLAG 35000
#define ZOLENGINE_OPEN_WITH_PROGRAM 35001
#define ZOLENGINE_SHOW_HELP_TOPIC 35002

// Pages of ZOLOpenValidatorOptions (a page mask: 0, 1 and 4 open the general page; 2 opens link checking too).
#define ZOLENGINE_OPTIONS_PAGE_GENERAL 1
#define ZOLENGINE_OPTIONS_PAGE_PROXY 2
#define ZOLENGINE_OPTIONS_PAGE_TOOLS 8
#define ZOLENGINE_OPTIONS_PAGE_LINK_CHECKING 32
#define ZOLENGINE_OPTIONS_PAGE_MESSAGE_IDS 64
#define ZOLENGINE_OPTIONS_PAGE_PATH_MAPPING 128
#define ZOLENGINE_OPTIONS_PAGE_PROGRAM_FLAGS 256
#define ZOLENGINE_OPTIONS_PAGE_STYLE_FLAGS 512
#define ZOLENGINE_OPTIONS_PAGE_SPELLING 1024
#define ZOLENGINE_OPTIONS_PAGE_DROP_WINDOW 4 // asked for by the drag-and-drop window: the general page

// Pages of ZOLOpenConfigurationEditor: the file it opens at.
#define ZOLENGINE_EDITOR_PAGE_MESSAGE_IDS 0 // the message-ID file 7090
#define ZOLENGINE_EDITOR_PAGE_TIDY_PROFILES 1 // the Pretty Print profiles 7080
#define ZOLENGINE_EDITOR_PAGE_LINK_CHECKER 2 // the link-checker settings 7073
#define ZOLENGINE_EDITOR_PAGE_DROP_WINDOW 4 // asked for by the drag-and-drop window
