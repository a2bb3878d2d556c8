; The Windows installer of Quirefold, made by scripts/package_windows:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DVI_VERSION=1.0.0.0
;            -DSTAGE=<the zip's folder> -DICON=<quirefold.ico>
;            -DOUTFILE=<setup.exe> windows/installer.nsi
; (absolute paths: makensis reads relative ones from this folder). STAGE
; holds what the zip holds: quirefold.exe, quirefold.com, README.txt,
; licenses\, tessdata\.
; For all users in "Program Files\Quirefold", or for the current user in
; "%LOCALAPPDATA%\Programs\Quirefold"; silently with /S, /CurrentUser or
; /AllUsers, and /D=FOLDER (last). The program's folder goes into the
; installing user's PATH unless that component is left out. The uninstaller
; takes /S too.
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
; The window's fixed title, by which a running Quirefold is found.
!define window_title "QuirefoldV1.0"
; Where the Path of the user's environment is.
!define environment_key "Environment"
; The Path entry this install added, kept to take exactly that away.
!define path_entry_value "PathEntry"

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
!include WordFunc.nsh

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
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE_3LINES
!define MUI_FINISHPAGE_TEXT "$(finish_text)"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(run_text)"
!define MUI_FINISHPAGE_RUN_FUNCTION start_quirefold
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
LangString run_text ${LANG_ENGLISH} "Run Quirefold"
LangString run_text ${LANG_SIMPCHINESE} "运行 Quirefold"
LangString publisher ${LANG_ENGLISH} "Quirefold developers"
LangString publisher ${LANG_SIMPCHINESE} "Quirefold 开发者"
LangString program_section ${LANG_ENGLISH} "Quirefold"
LangString program_section ${LANG_SIMPCHINESE} "Quirefold"
LangString path_section ${LANG_ENGLISH} "Add to PATH (quirefold in Command Prompt)"
LangString path_section ${LANG_SIMPCHINESE} "添加到 PATH（在命令提示符中输入 quirefold）"
LangString path_too_long ${LANG_ENGLISH} "Your PATH is too long for Setup to change it safely: the folder $INSTDIR was not added to it."
LangString path_too_long ${LANG_SIMPCHINESE} "您的 PATH 太长，安装程序无法安全地修改它：没有把文件夹 $INSTDIR 添加进去。"
LangString close_first ${LANG_ENGLISH} "Quirefold is running. Close it, then choose Retry; Cancel leaves Quirefold installed."
LangString close_first ${LANG_SIMPCHINESE} "Quirefold 正在运行。请先关闭它，然后点“重试”；点“取消”则不卸载 Quirefold。"
LangString removed_at_restart ${LANG_ENGLISH} "Some files of Quirefold are still in use: they will be removed when Windows restarts."
LangString removed_at_restart ${LANG_SIMPCHINESE} "Quirefold 的部分文件仍在使用中，将在 Windows 重新启动时删除。"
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

Section "$(program_section)" program
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/quirefold.exe"
  File "${STAGE}/quirefold.com"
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
  WriteRegStr SHCTX "${uninstall_key}" "Publisher" "$(publisher)"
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
  ; The language chosen, for the uninstaller, which then asks no more: a
  ; silent install saves it too, where no page does.
  WriteRegStr SHCTX "${uninstall_key}" "InstallerLanguage" $LANGUAGE
SectionEnd

; "quirefold FOLDER" in cmd and PowerShell: quirefold.com, which they find
; first (PATHEXT), in the installing user's Path.
Section "$(path_section)" path
  ReadRegStr $0 HKCU "${environment_key}" "Path"
  ; An entry already there, this install's or the user's own, stays one.
  ${WordReplace} ";$0;" ";$INSTDIR;" ";" "+1" $1
  ${If} $1 != ";$0;"
    Return
  ${EndIf}
  ; A value longer than NSIS's strings comes back cut: written back, the
  ; rest of the user's Path would be lost.
  StrLen $1 "$0;$INSTDIR"
  IntOp $2 ${NSIS_MAX_STRLEN} - 1
  ${If} $1 >= $2
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(path_too_long)" /SD IDOK
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${ElseIf} $0 == ";"
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $1 $0 1 -1
    ${If} $1 == ";"
      StrCpy $0 "$0$INSTDIR"
    ${Else}
      StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
  ${EndIf}
  WriteRegExpandStr HKCU "${environment_key}" "Path" $0
  WriteRegStr SHCTX "${uninstall_key}" "${path_entry_value}" "$INSTDIR"
  ; Explorer, and what it starts from now on, read the new Path.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${environment_key}" /TIMEOUT=5000
SectionEnd

; The finish page's "Run Quirefold": in the user's own Documents (for all
; users $DOCUMENTS is the public one), where the window writes its PDF when
; started from the Start menu. The finish page is the last to use the
; context.
Function start_quirefold
  SetShellVarContext current
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\quirefold.exe"'
  SetOutPath "$INSTDIR"
FunctionEnd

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
  Call un.close_quirefold
FunctionEnd

; Whether a program file of this install is held open (a run of the
; command line has no window): $R0 1 if so, else 0. Opened to write, as a
; running program cannot be.
!macro file_in_use NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    ClearErrors
    FileOpen $R1 "$INSTDIR\${NAME}" a
    ${If} ${Errors}
      StrCpy $R0 1
    ${Else}
      FileClose $R1
    ${EndIf}
  ${EndIf}
!macroend
Function un.program_in_use
  StrCpy $R0 0
  !insertmacro file_in_use "quirefold.exe"
  !insertmacro file_in_use "quirefold.com"
FunctionEnd

; A running Quirefold holds its files: the user is asked to close it, and
; may keep it installed instead. Uninstalling silently, nobody is asked:
; the window is closed as its close button closes it, and what it still
; holds goes when Windows restarts.
Function un.close_quirefold
  ${Do}
    FindWindow $R2 "" "${window_title}"
    Call un.program_in_use
    ${If} $R2 == 0
    ${AndIf} $R0 == 0
      Return
    ${EndIf}
    ${If} ${Silent}
      ${If} $R2 != 0
        SendMessage $R2 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        ; Until its process has ended, for at most ten seconds.
        ${For} $R3 1 40
          Sleep 250
          FindWindow $R2 "" "${window_title}"
          Call un.program_in_use
          ${If} $R2 == 0
          ${AndIf} $R0 == 0
            ${Break}
          ${EndIf}
        ${Next}
      ${EndIf}
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(close_first)" IDRETRY +2
    Quit
  ${Loop}
FunctionEnd

Section Uninstall
  ; The verb only if it is this install's: another may have written it since.
  ReadRegStr $0 HKCU "${verb_key}\command" ""
  ${If} $0 == '${verb_command}'
    DeleteRegKey HKCU "${verb_key}"
  ${EndIf}
  ; The Path entry this install added, and no other.
  ReadRegStr $0 SHCTX "${uninstall_key}" "${path_entry_value}"
  ${If} $0 != ""
    ReadRegStr $1 HKCU "${environment_key}" "Path"
    ${WordReplace} ";$1;" ";$0;" ";" "+1" $2
    ${If} $2 != ";$1;"
      ; The semicolons put around it above go again.
      StrCpy $2 $2 "" 1
      StrCpy $2 $2 -1
      ${If} $2 == ""
        DeleteRegValue HKCU "${environment_key}" "Path"
      ${Else}
        WriteRegExpandStr HKCU "${environment_key}" "Path" $2
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${environment_key}" /TIMEOUT=5000
    ${EndIf}
  ${EndIf}
  Delete "$SMPROGRAMS\Quirefold.lnk"
  DeleteRegKey SHCTX "${uninstall_key}"
  ; Qt's folder chooser remembers the folder chosen last in it under Qt's
  ; own name: in Quirefold, the folder of pictures last bound.
  DeleteRegKey HKCU "Software\QtProject\OrganizationDefaults\FileDialog"
  DeleteRegKey /ifempty HKCU "Software\QtProject\OrganizationDefaults"
  DeleteRegKey /ifempty HKCU "Software\QtProject"
  ; What the installer put there, by name: the folder goes only when it is
  ; then empty, so nothing else a user keeps there is lost. What a program
  ; still holds open goes when Windows restarts.
  Delete /REBOOTOK "$INSTDIR\quirefold.exe"
  Delete /REBOOTOK "$INSTDIR\quirefold.com"
  Delete /REBOOTOK "$INSTDIR\README.txt"
  RMDir /r /REBOOTOK "$INSTDIR\licenses"
  ; A user may keep other languages' data beside these.
  Delete /REBOOTOK "$INSTDIR\tessdata\chi_sim.traineddata"
  Delete /REBOOTOK "$INSTDIR\tessdata\chi_sim_vert.traineddata"
  Delete /REBOOTOK "$INSTDIR\tessdata\eng.traineddata"
  Delete /REBOOTOK "$INSTDIR\tessdata\osd.traineddata"
  RMDir /REBOOTOK "$INSTDIR\tessdata"
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "$(removed_at_restart)" /SD IDOK
  ${EndIf}
SectionEnd
