; The Windows installer of Kovo Card Generator, made by makensis (Debian's nsis package) from the
; files cmake/PackageWindows.cmake gathers. It is given on the command line:
;   VERSION       the project's version (2.0.0), VERSION_QUAD the same in four parts (2.0.0.0)
;   STAGE         the folder of the files to install: kovo-card-generator.exe, cardtool.exe, README.txt
;   ICON          the program's icon (resources/kovo.ico), for the installer and the uninstaller
;   PUBLISHER     who publishes it, as the Debian package names its vendor
;   COPYRIGHT     the program's copyright notice
;   OUTFILE       the installer to make
;
; The installer runs without administrator rights and installs for the user who runs it:
; %LOCALAPPDATA%\Programs\Kovo Card Generator, the user's Start menu, the user's list of
; installed programs (HKCU). With /ALLUSERS it installs for every user of the machine: Program
; Files, the common Start menu and the machine's list (HKLM); that needs administrator rights, and
; without them it stops with a message and exit code 740 (ERROR_ELEVATION_REQUIRED). /S installs
; without a window, /D=FOLDER (last on the command line) chooses the folder. The uninstaller takes
; /S too, and finds for itself whether it removes a per-user or an all-users installation.

Unicode true
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!macro Required name
  !ifndef ${name}
    !error "makensis -D${name}=... is missing (cmake/PackageWindows.cmake gives it)"
  !endif
!macroend
!insertmacro Required VERSION
!insertmacro Required VERSION_QUAD
!insertmacro Required STAGE
!insertmacro Required ICON
!insertmacro Required PUBLISHER
!insertmacro Required COPYRIGHT
!insertmacro Required OUTFILE

!define NAME "Kovo Card Generator"
!define EXE "kovo-card-generator.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kovo-card-generator"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"
!define ERROR_ELEVATION_REQUIRED 740

Name "${NAME}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; A file that cannot be written (the program still running) is retried or the installation
; cancelled, never skipped.
AllowSkipFiles off

; 1 when installing for all users, else empty.
Var AllUsers

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The installer speaks the user's language where it is one of these, else the first.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Italian"

LangString NeedAdmin ${LANG_ENGLISH} "Installing ${NAME} for all users needs administrator rights.$\r$\n$\r$\nRun the installer as administrator, or run it without /ALLUSERS to install ${NAME} for yourself alone."
LangString NeedAdmin ${LANG_ITALIAN} "Per installare ${NAME} per tutti gli utenti servono i diritti di amministratore.$\r$\n$\r$\nAvvia il programma di installazione come amministratore, oppure avvialo senza /ALLUSERS per installare ${NAME} solo per te."
LangString UnNeedAdmin ${LANG_ENGLISH} "${NAME} is installed for all users: removing it needs administrator rights.$\r$\n$\r$\nRun the uninstaller as administrator."
LangString UnNeedAdmin ${LANG_ITALIAN} "${NAME} è installato per tutti gli utenti: per rimuoverlo servono i diritti di amministratore.$\r$\n$\r$\nAvvia il programma di disinstallazione come amministratore."
LangString StillRunning ${LANG_ENGLISH} "${NAME} could not be removed from $INSTDIR: it may still be running. Close it and run the uninstaller again."
LangString StillRunning ${LANG_ITALIAN} "Non è stato possibile rimuovere ${NAME} da $INSTDIR: forse è ancora in esecuzione. Chiudilo e avvia di nuovo il programma di disinstallazione."
LangString Description ${LANG_ENGLISH} "Make a joking identity card"
LangString Description ${LANG_ITALIAN} "Crea una carta d'identità per scherzo"

VIProductVersion ${VERSION_QUAD}
VIFileVersion ${VERSION_QUAD}
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${NAME} ${VERSION} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

; Administrator rights, asked of /ALLUSERS: UserInfo says "Admin" only for a process that holds
; them (an elevated one where User Account Control is on).
!macro RequireAdmin message
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "$(${message})" /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
!macroend

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    !insertmacro RequireAdmin NeedAdmin
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  ; No folder given with /D=: where this mode installed it last, else the mode's own place.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES\${NAME}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${NAME}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${STAGE}/${EXE}"
  File "${STAGE}/cardtool.exe"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 SW_SHOWNORMAL "" "$(Description)"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB, what the installed files take.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  ; $INSTDIR is the uninstaller's folder. It belongs to the all-users installation when the
  ; machine's list names that folder and the user's list does not (or /ALLUSERS says so).
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${Else}
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != $INSTDIR
    ${AndIf} $2 == $INSTDIR
      StrCpy $AllUsers 1
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
    !insertmacro RequireAdmin UnNeedAdmin
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section Uninstall
  ; The program first: a running program keeps its file, and then nothing else is removed.
  ClearErrors
  Delete "$INSTDIR\${EXE}"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP|MB_OK "$(StillRunning)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$INSTDIR\cardtool.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only the folder we made, and only when empty: cards the user saved in it stay.
  RMDir "$INSTDIR"
  ; The entry and the shortcut, unless they belong to another installation in this mode since.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 == $INSTDIR
    Delete "${SHORTCUT}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
