; The per-user setup program of the Windows build (makensis, called by the package-windows target):
; installs into %LOCALAPPDATA%\<product name> without elevation, registers the pellucora: links
; and the uninstall entry under HKEY_CURRENT_USER.
;
; Defined on the makensis command line:
;   PRODUCT_NAME  "Pellucora Core"      VERSION  0.4.0        APP_ID  com.pellucora.core
;   PROGRAM       the built .exe        ICON     the .ico     OUTFILE the setup .exe to write
;
; Command line, besides NSIS's own /S and /D=<folder>:
;   /P       passive: the progress only, no questions, closes when done
;   /UPDATE  an update of the installation in place: same folder, no questions
;   /R       start the program once installed
;   /ARGS    the rest of the command line, as it is written, is the started program's arguments
; The updater writes <mode> /UPDATE /R /ARGS <launch args> <installer args>
; (src/updates/install/installer_command.cpp).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh

!define PROGRAM_NAME "pellucora-core.exe"
!define SCHEME "pellucora"
!define SCHEME_KEY "Software\Classes\${SCHEME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; A later setup program finds the folder of the earlier one; /D=<folder> still wins.
InstallDir "$LOCALAPPDATA\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${PRODUCT_NAME}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "${PRODUCT_NAME} Setup"
VIAddVersionKey LegalCopyright "Pellucora"

Var Passive    ; 1 with /P
Var Update     ; 1 with /UPDATE
Var Relaunch   ; 1 with /R
Var LaunchArgs ; the text after /ARGS

Page directory SkipWhenNoQuestions
Page instfiles

UninstPage uninstConfirm
UninstPage instfiles

; Position of the first "needle" (on the stack's top) in "haystack" (below it), ignoring case;
; -1 when it is not there.
Function FindText
  Exch $1 ; needle
  Exch
  Exch $0 ; haystack
  Exch
  Push $2
  Push $3
  Push $4
  StrLen $2 $1
  StrCpy $3 0
  ${Do}
    StrCpy $4 $0 $2 $3
    ${If} $4 == ""
      StrCpy $3 -1
      ${Break}
    ${EndIf}
    ${If} $4 == $1
      ${Break}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

!macro HasSwitch options switch result
  Push " ${options} "
  Push " ${switch} "
  Call FindText
  Pop ${result}
  ${If} ${result} < 0
    StrCpy ${result} 0
  ${Else}
    StrCpy ${result} 1
  ${EndIf}
!macroend

Function .onInit
  ; The switches are the words before " /ARGS "; everything after it belongs to the program.
  ${GetParameters} $0
  StrCpy $1 " $0 "
  Push $1
  Push " /ARGS "
  Call FindText
  Pop $2
  ${If} $2 < 0
    StrCpy $3 $0
    StrCpy $LaunchArgs ""
  ${Else}
    StrCpy $3 $1 $2
    IntOp $2 $2 + 7
    StrCpy $LaunchArgs $1 "" $2
    ; Only the padding blank goes at the end: the program gets the rest exactly as written.
    StrCpy $LaunchArgs $LaunchArgs -1
  ${EndIf}
  !insertmacro HasSwitch $3 "/P" $Passive
  !insertmacro HasSwitch $3 "/UPDATE" $Update
  !insertmacro HasSwitch $3 "/R" $Relaunch
FunctionEnd

Function SkipWhenNoQuestions
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; The program being updated may still be ending: wait for its file to be free, up to ~10 s.
Function WaitForProgramFile
  Push $0
  StrCpy $0 0
  ${DoWhile} ${FileExists} "$INSTDIR\${PROGRAM_NAME}"
    ClearErrors
    Delete "$INSTDIR\${PROGRAM_NAME}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 > 50
      ${Break}
    ${EndIf}
    Sleep 200
  ${Loop}
  Pop $0
FunctionEnd

Section "Program" SecProgram
  SectionIn RO
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
  SetOutPath "$INSTDIR"
  Call WaitForProgramFile
  File "/oname=${PROGRAM_NAME}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; pellucora: links open the installed program.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:${SCHEME} protocol"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" "$INSTDIR\${PROGRAM_NAME},0"
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${PROGRAM_NAME}" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_NAME},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Pellucora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function .onInstSuccess
  ${If} $Relaunch == 1
    Exec '"$INSTDIR\${PROGRAM_NAME}" $LaunchArgs'
  ${EndIf}
FunctionEnd

; The engine's data in %LOCALAPPDATA%\<app id> is the user's and stays.
Section "Uninstall"
  Delete "$INSTDIR\${PROGRAM_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; The link record goes only when it still names this copy of the program (the uninstaller may
  ; have been started by another spelling of the folder than the recorded one).
  ReadRegStr $0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == '"$INSTDIR\${PROGRAM_NAME}" "%1"'
  ${OrIf} $0 == '"$1\${PROGRAM_NAME}" "%1"'
    DeleteRegKey HKCU "${SCHEME_KEY}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
