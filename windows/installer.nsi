; The Windows installer of Quirefold, made by scripts/package_windows:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DVI_VERSION=1.0.0.0
;            -DSTAGE=<the zip's folder> -DICON=<quirefold.ico>
;            -DOUTFILE=<setup.exe> windows/installer.nsi
; (absolute paths: makensis reads relative ones from this folder). STAGE
; holds what the zip holds: quirefold.exe, README.txt, licenses\, tessdata\.
; For all users in "Program Files\Quirefold", or for the current user in
; "%LOCALAPPDATA%\Programs\Quirefold"; silently with /S, /CurrentUser or
; /AllUsers, and /D=FOLDER (last). The uninstaller takes /S too.
Unicode true
; The program is 64-bit only; a 64-bit installer also sees the 64-bit
; registry and "Program Files" without redirection, and Debian's Wine
; without wine32 (the test's) runs it.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define uninstall_key "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quirefold"
!define verb_key "Software\Classes\Directory\shell\Quirefold"
!define verb_command '"$INSTDIR\quirefold.exe" --window "%1"'

Name "Quirefold"
OutFile "${OUTFILE}"
BrandingText "Quirefold ${VERSION}"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Quirefold"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "Quirefold developers"
VIAddVersionKey /LANG=0 "FileDescription" "Quirefold ${VERSION} Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 Quirefold developers, AGPL-3.0-or-later"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Quirefold"
; A second install goes where the first went.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${uninstall_key}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "$(all_users_not_possible)"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; Both languages offered on every system, the system's own chosen first.
!define MUI_LANGDLL_ALLLANGUAGES
!define MUI_LANGDLL_WINDOWTITLE "Quirefold"
!define MUI_LANGDLL_INFO "请选择安装程序的语言。$\r$\nPlease select the language of Setup."
!define MUI_LANGDLL_REGISTRY_ROOT SHCTX
!define MUI_LANGDLL_REGISTRY_KEY "${uninstall_key}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"

!insertmacro MUI_PAGE_WELCOME
; The AGPL asks nothing of whoever only uses the program: shown, not agreed to.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(licence_bottom)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/licenses/quirefold/COPYING.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE_3LINES
!define MUI_FINISHPAGE_TEXT "$(finish_text)"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: the language of a system that is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString licence_bottom ${LANG_ENGLISH} "Quirefold is free software under the GNU Affero General Public License. You need not accept it to use the program; it sets the terms for passing the program on or changing it."
LangString licence_bottom ${LANG_SIMPCHINESE} "Quirefold 是自由软件，按 GNU Affero 通用公共许可证发布。使用本程序不需要接受它；它规定的是转交或修改本程序时的条件。"
LangString finish_text ${LANG_ENGLISH} "Quirefold is installed in $INSTDIR.$\r$\n$\r$\nStarted from the Start menu, it writes vellumjoin..pdf in your Documents folder.$\r$\n$\r$\nRight-click a folder of pictures in Explorer and choose $\"用 Quirefold 生成 PDF$\" (make a PDF with Quirefold): vellumjoin..pdf is then written beside that folder, in the folder that holds it."
LangString finish_text ${LANG_SIMPCHINESE} "Quirefold 已安装在 $INSTDIR。$\r$\n$\r$\n从“开始”菜单启动时，生成的 vellumjoin..pdf 保存在您的“文档”文件夹中。$\r$\n$\r$\n在资源管理器中右键单击一个图片文件夹，选择“用 Quirefold 生成 PDF”：vellumjoin..pdf 会保存在这个文件夹旁边，即它的上一级文件夹中。"
LangString all_users_not_possible ${LANG_ENGLISH} "Your account may not install Quirefold for all users of this computer. Install it for yourself only (/CurrentUser), or run Setup as an administrator."
LangString all_users_not_possible ${LANG_SIMPCHINESE} "您的账户不能为本机所有用户安装 Quirefold。请只为自己安装（/CurrentUser），或以管理员身份运行安装程序。"
LangString all_users_uninstall ${LANG_ENGLISH} "Quirefold was installed for all users of this computer: only an administrator may remove it."
LangString all_users_uninstall ${LANG_SIMPCHINESE} "Quirefold 是为本机所有用户安装的，只有管理员才能卸载它。"
LangString shortcut_comment ${LANG_ENGLISH} "Binds a folder of numbered images into one PDF"
LangString shortcut_comment ${LANG_SIMPCHINESE} "把一个文件夹里按数字编号的图片装订成一个 PDF"

Var given_folder

Function .onInit
  ; MultiUser.nsh sets the default folder of the mode, over /D=: a folder
  ; given with /D= is kept.
  StrCpy $given_folder $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $given_folder != ""
    StrCpy $INSTDIR $given_folder
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${STAGE}/quirefold.exe"
  File "${STAGE}/README.txt"
  File /r "${STAGE}/licenses"
  File /r "${STAGE}/tessdata"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The window writes vellumjoin..pdf in the folder it starts in: the
  ; Documents of whoever starts it. The shortcut of all users cannot name
  ; one user's folder, and $DOCUMENTS there is the public one: the shell
  ; expands the variable when it starts the link. CreateShortcut takes
  ; $OUTDIR as the working directory, which need not exist for it.
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
  ${Else}
    StrCpy $OUTDIR "$DOCUMENTS"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\Quirefold.lnk" "$INSTDIR\quirefold.exe" "" \
    "$INSTDIR\quirefold.exe" 0 SW_SHOWNORMAL "" "$(shortcut_comment)"
  SetOutPath "$INSTDIR"

  WriteRegStr SHCTX "${uninstall_key}" "DisplayName" "Quirefold"
  WriteRegStr SHCTX "${uninstall_key}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${uninstall_key}" "Publisher" "Quirefold developers"
  WriteRegStr SHCTX "${uninstall_key}" "DisplayIcon" "$INSTDIR\quirefold.exe"
  WriteRegStr SHCTX "${uninstall_key}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${uninstall_key}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${uninstall_key}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${uninstall_key}" "NoModify" 1
  WriteRegDWORD SHCTX "${uninstall_key}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${uninstall_key}" "EstimatedSize" $0

  ; A folder's right-click verb, for the user who installs.
  WriteRegStr HKCU "${verb_key}" "" "用 Quirefold 生成 PDF"
  WriteRegStr HKCU "${verb_key}" "MUIVerb" "用 Quirefold 生成 PDF"
  WriteRegStr HKCU "${verb_key}" "Icon" '"$INSTDIR\quirefold.exe",0'
  WriteRegStr HKCU "${verb_key}\command" "" '${verb_command}'
SectionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ; The uninstaller's own folder says which install it removes, whatever
  ; the rights of whoever runs it.
  ReadRegStr $0 HKCU "${uninstall_key}" "InstallLocation"
  ReadRegStr $1 HKLM "${uninstall_key}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${ElseIf} $1 == $INSTDIR
    ${If} $MultiUser.Privileges != "Admin"
    ${AndIf} $MultiUser.Privileges != "Power"
      MessageBox MB_OK|MB_ICONSTOP "$(all_users_uninstall)" /SD IDOK
      Quit
    ${EndIf}
    Call un.MultiUser.InstallMode.AllUsers
  ${EndIf}
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section Uninstall
  ; The verb only if it is this install's: another may have written it since.
  ReadRegStr $0 HKCU "${verb_key}\command" ""
  ${If} $0 == '${verb_command}'
    DeleteRegKey HKCU "${verb_key}"
  ${EndIf}
  Delete "$SMPROGRAMS\Quirefold.lnk"
  DeleteRegKey SHCTX "${uninstall_key}"
  ; What the installer put there, by name: the folder goes only when it is
  ; then empty, so nothing else a user keeps there is lost.
  Delete "$INSTDIR\quirefold.exe"
  Delete "$INSTDIR\README.txt"
  RMDir /r "$INSTDIR\licenses"
  ; A user may keep other languages' data beside these.
  Delete "$INSTDIR\tessdata\chi_sim.traineddata"
  Delete "$INSTDIR\tessdata\chi_sim_vert.traineddata"
  Delete "$INSTDIR\tessdata\eng.traineddata"
  Delete "$INSTDIR\tessdata\osd.traineddata"
  RMDir "$INSTDIR\tessdata"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
