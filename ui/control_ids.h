// Every resource and control ID of the program, shared by the code, assets/vantrel.rc and the tests.
//
// Plain #defines so that the resource compiler can read them. The main
// window's controls use one contiguous range, so the window keeps its
// control handles in a table indexed by ID.
#pragma once

// Resources of the program file.
#define IDI_VANTREL 1           // the icon: the first icon group, so also the file's icon
#define IDR_NO_PREVIEW_JPG 101  // the four pictures, as RCDATA
#define IDR_QR_JPG 102
#define IDR_LOGO_PNG 103
#define IDR_STEPS_PNG 104

// The main window's controls, named as in its layout. 1000 and up keeps them
// clear of IDOK and IDCANCEL, which IsDialogMessage sends for Enter and Esc.
#define IDC_FIRST_CONTROL 1001

// Children of the window.
#define IDC_预览图片框 1001
#define IDC_内核版权声明1 1002
#define IDC_分组框 1003
#define IDC_图片框1 1004
#define IDC_内核版权声明2 1005
#define IDC_logo 1006
#define IDC_内核版权声明 1007

// Children of 分组框.
#define IDC_视频链接编辑框 1010
#define IDC_解析按钮 1011
#define IDC_保存封面按钮 1012
#define IDC_下载视频按钮 1013
#define IDC_步骤 1014
#define IDC_线 1015
#define IDC_分组框1 1016
#define IDC_视频保存位置标签 1017
#define IDC_视频保存路径编辑框 1018
#define IDC_视频保存位置更改目录 1019
#define IDC_封边保存位置标签 1020
#define IDC_封面保存路径编辑框 1021
#define IDC_封面保存位置更改目录 1022

// Children of 分组框1: the quality row.
#define IDC_透明标签1 1030
#define IDC_单选框1 1031
#define IDC_单选框2 1032
#define IDC_单选框3 1033
#define IDC_单选框4 1034

#define IDC_LAST_CONTROL 1034

// The download-started window's controls, named as in its layout.
#define IDC_DOWNLOAD_STARTED_内核版权声明 3501
#define IDC_DOWNLOAD_STARTED_按钮1 3502

#ifndef RC_INVOKED
static_assert(IDC_FIRST_CONTROL > 2, "IDOK and IDCANCEL must not name a control");
static_assert(IDC_LAST_CONTROL - IDC_FIRST_CONTROL < 64, "the control table is small");
#endif
